/*
 * Shows a gold balance as the bot's Discord status and keeps it current on the gateway's timer.
 * Each turn calls the configured reader, formats the amount, prints it and sends it as a
 * "watching" presence, then books the next turn. The first READY starts this chain, and
 * loop_started_ keeps later ones from starting another.
 */
#include "discord/bots/raffle_bot.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <utility>

#include "realms/cv.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel::discord::bots {
namespace {

constexpr std::chrono::minutes kRefresh{5};

// Puts a comma wherever the number of digits still to come is a multiple of three. For 1234567
// that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567; the i > 0 test keeps
// 123456 from starting with a comma.
std::string grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace

std::string pot_status(double gold) {
  // Must run before the cast below, since converting a double that does not fit into uint64_t is
  // undefined. The bound lies just under 2^64, about 1.845e19. The cast drops the fraction, so
  // 1234.9 shows as 1,234.
  if (!std::isfinite(gold) || gold < 0 || gold >= 1.8e19) {
    throw support::ValueError(fmt::format("Gold pot {} is not a balance", gold));
  }
  return fmt::format("Gold Pot {}{}", grouped(static_cast<std::uint64_t>(gold)), "💰");
}

PotReader gold_balance_reader(std::string wallet_address) {
  // The closure owns the address, so the reader can outlive the caller's string. The Cv is created
  // anew for each reading and stays in scope while gold, a reference obtained through it, is in
  // use.
  return [wallet = std::move(wallet_address)] {
    const Cv crystalvale;
    const auto& gold = crystalvale.info().require_contract(Token::Gold);
    return UserInterface::get_balance(gold, Chain::QelChain, wallet).to_double();
  };
}

RaffleBot::RaffleBot(RaffleBotConfig config, support::Clock& clock)
    : config_(std::move(config)),
      rest_(config_.endpoints.api_base, config_.token, config_.endpoints.timeout, clock) {
  gateway::GatewayConfig session;
  session.url = config_.endpoints.gateway_url;
  session.token = config_.token;
  session.intents = gateway::intents::default_intents;
  session.ca_file = config_.endpoints.ca_file;
  session.timeout = config_.endpoints.timeout;
  gateway::GatewayHandlers handlers;
  handlers.on_ready = [this](const gateway::ReadyInfo& ready) { on_ready(ready); };
  gateway_ =
      std::make_unique<gateway::GatewayClient>(std::move(session), std::move(handlers), clock);
  // Syncing replaces the registered commands, so the empty array leaves this application with
  // none.
  announcement_.emplace(rest_, *gateway_, clock, nlohmann::json::array(), kRaffleBotName);
}

RaffleBot::~RaffleBot() = default;

void RaffleBot::run() { gateway_->run(); }

void RaffleBot::stop() { gateway_->stop(); }

void RaffleBot::on_ready(const gateway::ReadyInfo& ready) {
  announcement_->begin(ready);  // a step still to be tried again does not hold back the pot
  // A new session after a lost one brings READY again; one loop is enough.
  if (loop_started_) return;
  loop_started_ = true;
  update_status();
}

void RaffleBot::update_status() {
  try {
    const std::string status = pot_status(config_.read_pot());
    support::out_line(status);
    gateway_->update_presence({gateway::ActivityType::watching, status});
  } catch (const std::exception& error) {
    support::out_line(fmt::format("{}: An error occurred while updating status: {} {}",
                                  kRaffleBotName, error.what(), support::trace_text(error)));
  }
  // Booked outside the try block, so a failed reading costs one turn and not the whole chain. The
  // five minutes count from the end of this turn, so a slow reading delays the next one and cannot
  // overlap it.
  gateway_->schedule(kRefresh, [this] { update_status(); });
}

}  // namespace qel::discord::bots
