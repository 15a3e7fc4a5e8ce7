/*
 * Reads the bots' settings from the environment and runs the two bots side by side until both have
 * ended. The settings travel as one BotEnvironment in which only the raffle wallet may be absent.
 * Each thread builds its own bot and runs it, so an error that ends one bot's run() leaves the
 * other working. A shared flag collects such failures and decides the exit code.
 */
#include "discord/bots/discord_bots_main.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "discord/bots/alert_bot.hpp"
#include "discord/bots/raffle_bot.hpp"
#include "discord/gateway/discord_settings.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel::discord::bots {
namespace {

// The length 42 is "0x" plus 40 digits. The search starts at index 2 because the x of the prefix
// is not a hex digit; both letter cases pass.
bool is_address(const std::string& text) {
  return text.size() == 42 && text.starts_with("0x") &&
         text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

/// Runs one bot to its end; false when it ended with an error.
template <class Bot>
bool run_bot(Bot& bot, std::string_view name) {
  // An exception that escaped a thread's function would terminate the whole process and take the
  // other bot with it, so it becomes a printed line and false.
  try {
    bot.run();
    return true;
  } catch (const std::exception& error) {
    support::err_line(fmt::format("{} stopped: {}", name, error.what()));
    return false;
  }
}

}  // namespace

BotEnvironment read_bot_environment(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
  const auto get = [&](const char* name) -> std::optional<std::string> {
    if (lookup) return lookup(name);
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto require = [&](const char* name) {
    auto value = get(name);
    // A variable that is set but empty counts as missing, so it is reported by name here and not
    // later as a failed sign-in.
    if (!value || value->empty()) {
      throw support::ValueError(fmt::format("The environment variable {} is not set", name));
    }
    return *value;
  };
  BotEnvironment environment;
  environment.site_url = require("SITE_URL");
  environment.primary_user = require("PRIMARY_USER");
  environment.primary_password = support::Secret(require("PRIMARY_USER_PWD"));
  environment.alert_token = support::Secret(require("DISCORD_CLIENT_TOKEN"));
  environment.channel_name = require("DISCORD_BOT_CHANNEL_NAME");
  environment.raffle_token = support::Secret(require("DISCORD_RAFFLE_BOT_TOKEN"));
  environment.mail_recipient = require("EMAIL_HOST_USER");
  // An unset or empty wallet leaves raffle_wallet without a value, which run_discord_bots checks;
  // only a malformed one throws.
  if (auto wallet = get("GOLD_RAFFLE_WALLET_ADDRESS"); wallet && !wallet->empty()) {
    if (!is_address(*wallet)) {
      throw support::ValueError(
          "GOLD_RAFFLE_WALLET_ADDRESS is not an address (0x and 40 hex digits)");
    }
    environment.raffle_wallet = std::move(*wallet);
  }
  return environment;
}

int run_discord_bots(const BotEnvironment& environment, const CardBuilder& build_card,
                     const MailSender& send_mail) {
  const auto endpoints = gateway::discord_endpoints();
  // Both threads may write this flag, hence the atomic; it is read only after both joins.
  std::atomic<bool> failed{false};

  // Both lambdas capture this frame by reference, so the joins below must happen before the
  // function returns.
  std::thread alert([&] {
    AlertBot bot(AlertBotConfig{environment.alert_token, environment.channel_name,
                                environment.site_url, environment.primary_user,
                                environment.primary_password, environment.mail_recipient,
                                build_card, send_mail, endpoints});
    if (!run_bot(bot, kAlertBotName)) failed = true;
  });
  std::thread raffle([&] {
    if (!environment.raffle_wallet) {
      // No wallet of our own to fall back on: the pot cannot be read without one.
      support::err_line(
          fmt::format("{} not started: GOLD_RAFFLE_WALLET_ADDRESS is not set", kRaffleBotName));
      // A missing wallet counts as a failure: the result is 1 even if the alert bot later stops
      // normally.
      failed = true;
      return;
    }
    RaffleBot bot(RaffleBotConfig{environment.raffle_token,
                                  gold_balance_reader(*environment.raffle_wallet), endpoints});
    if (!run_bot(bot, kRaffleBotName)) failed = true;
  });
  alert.join();
  raffle.join();
  return failed ? 1 : 0;
}

}  // namespace qel::discord::bots
