// The run loop: one pass over the configured wallets, then a wait of the interval less the
// time the pass took.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "bot/framework/bot_core.hpp"
#include "common/chain/blockchain.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

// Marks the wallets of a pass, where a stop point may end it, however they end.
class WalletsOfPass {
 public:
  explicit WalletsOfPass(bool& in_pass) noexcept : in_pass_(in_pass) { in_pass_ = true; }
  ~WalletsOfPass() { in_pass_ = false; }
  WalletsOfPass(const WalletsOfPass&) = delete;
  WalletsOfPass& operator=(const WalletsOfPass&) = delete;

 private:
  bool& in_pass_;
};

}  // namespace

void Bot::run() {
  logger.set_threshold(debug() ? support::LogLevel::debug : support::LogLevel::info);
  auto& clock = support::current_clock();
  while (true) {
    const auto start = clock.monotonic();
    bool normal = true;
    bool wallets_loaded = true;
    logger.info("\n### START LOOP ###");
    try {
      wallets_loaded = run_pass();
    } catch (const RuntimePaused&) {
      logger.info("PAUSED by User");
    } catch (const support::HttpError& error) {
      // Outside a wallet's work a refused request is a warning, not a fault to report.
      logger.warning("HTTPError: {}\n\tcode: {}", error.what(), error.status());
      if (error.status() == 429) {
        logger.info("EXTRA {}s delay due to 429 error...", static_cast<int>(kRateLimitWait));
        (void)_wait(kRateLimitWait);
      } else {
        normal = false;
      }
    } catch (const std::exception& error) {
      _report(error);
      normal = false;
    }
    const double took = std::chrono::duration<double>(clock.monotonic() - start).count();
    const double wait = std::max(0.0, interval_seconds(normal) - took);
    logger.info("### END LOOP ### sleeping={}", support::py::repr(support::py::round(wait, 3)));
    (void)_wait(wait);
    if (!wallets_loaded || stop_requested()) return;
  }
}

bool Bot::run_pass() {
  Blockchain::nodes().update_rpc_selections();
  _load_config();
  _load_gas_settings();
  _load_wallets();
  if (wallets.empty()) return false;
  _run_loop_setup();
  try {
    const WalletsOfPass scope(in_pass_);
    // Also between the transactions of one call that sends several (approvals, then the act).
    const TransactionGate gate([this] { stop_point(); });
    for (const auto& address : get_wallet_addresses()) {
      stop_point();
      run_wallet(address);
    }
  } catch (const PassStopped&) {
    // Asked for by the user, not a failure: nothing to report, and what was done is saved.
    logger.info("Stop requested: the pass ends before its next step");
  }
  _save_config();
  return true;
}

void Bot::run_wallet(const std::string& address) {
  logger.info("\n=== START INNER WALLET LOOP ===");
  logger.info("User Address: {}", address);
  WalletEntry* entry = wallets.find(address);
  if (entry == nullptr) {
    throw support::KeyError(
        fmt::format("Wallet {} of the configuration is not loaded from the account file", address));
  }
  for (const Chain chain : Chain::all()) {
    update_gas_for_chain(entry->chain_data.at(chain), /*force=*/true, /*log=*/true);
  }
  _init_per_wallet_loop(address);
  try {
    _run_per_wallet_loop(address);
  } catch (const std::exception& error) {
    _report(error);
  }
  logger.info("=== END INNER WALLET LOOP ===");
}

void Bot::stop_point() const {
  if (in_pass_ && stop_requested()) throw PassStopped{};
}

double Bot::interval_seconds(bool normal) const {
  if (!normal) return kErrorInterval;
  try {
    return root_config.get_sleep_seconds();
  } catch (const std::exception&) {
    return kErrorInterval;  // the loaders refuse such a tree; a hook may have changed it
  }
}

}  // namespace qel
