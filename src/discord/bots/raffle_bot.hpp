#pragma once
/// The raffle bot: shows the Gold raffle pot as its presence, refreshed every 5 minutes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discord/bots/bot_start.hpp"
#include "discord/gateway/discord_settings.hpp"
#include "discord/gateway/gateway_client.hpp"
#include "discord/gateway/rest_client.hpp"
#include "support/clock.hpp"
#include "support/secret.hpp"

namespace qel::discord::bots {

inline constexpr std::string_view kRaffleBotName = "PELK Raffle Bot";

/// Reads the pot: the raffle wallet's Gold, in whole and fractional tokens.
using PotReader = std::function<double()>;

struct RaffleBotConfig {
  support::Secret token;
  PotReader read_pot;
  gateway::DiscordEndpoints endpoints;
};

/// "Gold Pot 1,234,567💰": the pot cut to a whole number, in groups of three digits.
[[nodiscard]] std::string pot_status(double gold);

/// The Crystalvale Gold balance of the wallet on QelChain, through the realm's token table.
[[nodiscard]] PotReader gold_balance_reader(std::string wallet_address);

class RaffleBot {
 public:
  explicit RaffleBot(RaffleBotConfig config, support::Clock& clock = support::current_clock());
  ~RaffleBot();
  RaffleBot(const RaffleBot&) = delete;
  RaffleBot& operator=(const RaffleBot&) = delete;

  /// Runs until stop() or until the gateway ends the session for good (its error is raised).
  void run();
  void stop();
  /// What the bot's loop waits for on its clock (see GatewayClient::waiting).
  [[nodiscard]] gateway::GatewayClient::LoopWait waiting() const { return gateway_->waiting(); }
  /// When a start-up step that failed is tried again (see ReadyAnnouncement::next_try).
  [[nodiscard]] std::optional<support::Clock::Monotonic> start_up_retry() const {
    return announcement_->next_try();
  }

 private:
  void on_ready(const gateway::ReadyInfo& ready);
  void update_status();

  RaffleBotConfig config_;
  gateway::RestClient rest_;
  std::unique_ptr<gateway::GatewayClient> gateway_;
  std::optional<ReadyAnnouncement> announcement_;
  bool loop_started_ = false;
};

}  // namespace qel::discord::bots
