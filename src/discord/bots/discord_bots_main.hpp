#pragma once
/// The bots' program: its environment, and both bots on threads of their own.

#include <functional>
#include <optional>
#include <string>

#include "discord/bots/bot_seams.hpp"
#include "support/secret.hpp"

namespace qel::discord::bots {

/// The environment the bots read.
struct BotEnvironment {
  std::string site_url;                      ///< SITE_URL
  std::string primary_user;                  ///< PRIMARY_USER
  support::Secret primary_password;          ///< PRIMARY_USER_PWD
  support::Secret alert_token;               ///< DISCORD_CLIENT_TOKEN
  std::string channel_name;                  ///< DISCORD_BOT_CHANNEL_NAME
  support::Secret raffle_token;              ///< DISCORD_RAFFLE_BOT_TOKEN
  std::optional<std::string> raffle_wallet;  ///< GOLD_RAFFLE_WALLET_ADDRESS
  std::string mail_recipient;                ///< EMAIL_HOST_USER
};

/// Reads the environment through `lookup` (getenv by default). A missing variable that a bot
/// needs is a ValueError naming it; a raffle wallet that is no address is one too.
[[nodiscard]] BotEnvironment read_bot_environment(
    const std::function<std::optional<std::string>(const char*)>& lookup = {});

/// Runs the alert bot and the raffle bot, each on its own thread with its own event loop, and
/// returns when both have ended: 0 when both stopped cleanly, 1 when either ended with an
/// error (printed to standard error). Without a raffle wallet only the alert bot runs.
int run_discord_bots(const BotEnvironment& environment, const CardBuilder& build_card,
                     const MailSender& send_mail);

}  // namespace qel::discord::bots
