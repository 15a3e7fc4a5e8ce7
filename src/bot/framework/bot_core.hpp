#pragma once
/// The base of every bot: the endless loop over the configured wallets, their chain contexts
/// and gas states, the chains' gas prices, the loading of the configuration tree and the
/// account file, error processing and webhook messages.

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/framework/bot_config.hpp"
#include "bot/framework/gas_state.hpp"
#include "bot/framework/quest_results.hpp"
#include "bot/framework/wallet_entries.hpp"
#include "common/chain/chain_data.hpp"
#include "common/services/file_io.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {

class SheetsApi;

/// Raised by a configuration loader to skip a pass; a warning, not a failure.
using RuntimePaused = support::RuntimePaused;

/// Thrown at a stop point once a stop was requested: the pass ends there, before its next
/// wallet, step or transaction. It is deliberately not a std::exception: the steps' handlers of
/// failed transactions, which log, report and carry on, must let it pass to the loop, as they
/// let the client's ProgramExit pass.
class PassStopped {};

/// A concrete bot supplies `_run_loop_setup` and `_run_per_wallet_loop`; the console client
/// replaces the loaders, `process_exception` and `_write_quest_rewards`.
class Bot {
 public:
  /// The extra wait after a reply with status 429 (too many requests), in seconds.
  static constexpr double kRateLimitWait = 300.0;
  /// The interval after a pass that ended with an error, in seconds.
  static constexpr double kErrorInterval = 60.0;

  Bot(std::string bot_name, std::filesystem::path account_config_filename,
      std::filesystem::path bot_config_filename,
      std::optional<std::string> bot_config_sheet_id = std::nullopt);
  virtual ~Bot() = default;
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  /// The endless loop; returns after a pass in which no wallet was loaded, or after the wait
  /// that a stop request ended.
  void run();

  /// The wallet addresses of the configuration, in order.
  [[nodiscard]] std::vector<std::string> get_wallet_addresses() const;
  /// The bot's section for the wallet: the base section with the wallet's merged over it.
  [[nodiscard]] BotConfig get_bot_config(std::string_view wallet_address) const;
  /// The wallet's contexts; an empty map for a wallet that is not loaded.
  [[nodiscard]] const std::map<Chain, ChainData>& get_chain_data_dict(
      std::string_view wallet_address) const;
  /// The wallet's context on the chain, or null.
  [[nodiscard]] ChainData* get_chain_data(std::string_view wallet_address, Chain chain);
  [[nodiscard]] const ChainData* get_chain_data(std::string_view wallet_address, Chain chain) const;
  /// The wallet label: the chain's abbreviation, "-" and the first 12 characters of the address.
  [[nodiscard]] static std::string to_wallet_name(const ChainData& chain_data);
  /// The same label from a prefix and an address.
  [[nodiscard]] static std::string build_wallet_name(std::string_view wallet_prefix,
                                                     std::string_view wallet_address);
  /// Sends the text to the webhook; nothing without an address. A failed send is logged as a
  /// warning (without the address, whose path is the webhook's token) and not raised.
  void send_msg(std::string_view msg, const std::optional<std::string>& webhook_url) const;

  /// Refreshes the chain's gas price (forced, or when it has one this pass) from the pending
  /// block's base fee plus the chain's adjustment, and puts it with the transaction time-out
  /// on the context; Harmony's context is left alone. Errors are processed, not raised.
  void update_gas_for_chain(ChainData& chain_data, bool force = false, bool log = false);
  /// True when this pass's gas price of the chain is above its ceiling, or unknown.
  [[nodiscard]] bool is_gas_too_expensive(Chain chain) const;
  /// True when the gas is not too expensive and the wallet's gas state is not EMPTY.
  [[nodiscard]] bool got_gas(std::string_view wallet_address, Chain chain) const;
  /// The wallet's gas state on the chain; a KeyError for a wallet that is not loaded.
  [[nodiscard]] GasState get_gas_state(std::string_view wallet_address, Chain chain) const;
  /// Sleeps `transaction_delay` seconds (cut short by a stop request).
  void do_transaction_delay();

  /// Logs the error; true when it counts as handled (a value error). A value error logs
  /// `indent` tabs, "Error: " and its text, then the trace text; any other error logs the
  /// trace text only.
  virtual bool process_exception(const std::exception& exception, std::string_view traceback_text,
                                 int indent = 1);

  /// Class-wide debug switch: the loop's log threshold and the gateway's node listing.
  static void set_debug(bool value);
  [[nodiscard]] static bool debug() noexcept { return debug_.load(); }

  /// Ends the loop: the pass ends at its next stop point, so that nothing more is signed or
  /// sent (a transaction already sent still has its receipt awaited and its result recorded),
  /// the current or next wait ends at once, and `run` returns after the wait. Safe from any
  /// thread.
  void request_stop() { stop_.request_stop(); }
  [[nodiscard]] bool stop_requested() const noexcept { return stop_.stop_requested(); }
  /// Where a stop request ends the pass: before each wallet, each step of a wallet's pass and
  /// each transaction. Throws PassStopped once a stop was requested while `run` is in the
  /// wallets of a pass; anywhere else there is no pass to end and it does nothing.
  void stop_point() const;

  const std::string bot_name;
  /// Named after the bot; bare message lines on standard output.
  support::Logger logger;
  const std::filesystem::path account_config_filename;
  /// A JSON configuration file; empty where another source replaces the loaders.
  const std::filesystem::path bot_config_filename;
  const std::optional<std::string> bot_config_sheet_id;
  /// The configuration tree; empty until the first load.
  RootConfig root_config;
  /// This pass's gas price of each chain in gwei, none where unknown.
  std::map<Chain, std::optional<double>> gas_prices;
  /// The gwei added to each chain's base fee.
  std::map<Chain, double> gas_adjustments;
  Wallets wallets;
  /// The current wallet's pause after certain reads and sales, in seconds.
  double transaction_delay = 0.0;

 protected:
  /// Loads the tree from the range "BotConfig" of the spreadsheet when a sheet id is set
  /// (signing in on first use), else from the JSON file. Errors are processed; the previous
  /// tree stays.
  virtual void _load_config();
  /// The account file as JSON: {"wallets": {address: private key}}.
  [[nodiscard]] virtual nlohmann::ordered_json _load_data_file();
  /// Writes the tree back to the spreadsheet or the JSON file when it changed since it was
  /// loaded.
  virtual void _save_config();
  /// Once per pass before the wallets; the base raises a not-implemented error.
  virtual void _run_loop_setup();
  /// Sets the transaction delay and checks the wallet's gas balances.
  virtual void _init_per_wallet_loop(const std::string& wallet_address);
  /// One wallet's work in a pass; the base does nothing.
  virtual void _run_per_wallet_loop(const std::string& wallet_address);
  /// Appends one completed quest's rows to the wallet's rewards CSV in one write.
  virtual void _write_quest_rewards(CsvFileWriter& rewards_writer,
                                    const QuestRewardResults& results);

  /// Checks and installs a tree and takes its text snapshot; a bad tree is a ValueError
  /// naming the key and leaves the current tree in place. For loaders of other sources.
  void _set_root_config(nlohmann::ordered_json tree);
  /// Loads new wallets from the account file and drops those it no longer lists.
  void _load_wallets();
  /// Resets the gas prices (Harmony's to its fixed price) and loads the adjustments.
  void _load_gas_settings();
  /// Reads the wallet's gas balance in each realm and sends a message on each change of
  /// state to LOW or EMPTY.
  void _check_gas(const std::string& wallet_address,
                  const std::map<Chain, ChainData>& chain_data_dict,
                  const std::optional<std::string>& webhook_url);
  /// Sleeps through the stop signal; false when a stop request ended the sleep.
  bool _wait(double seconds);
  /// process_exception with the error's trace; an error raised while processing is logged
  /// as a warning, so the loop goes on.
  void _report(const std::exception& error);

  /// The tree's text right after it was loaded.
  std::string _root_config_str_at_start;
  /// The spreadsheet service, made on first use.
  std::shared_ptr<SheetsApi> _sheet;

 private:
  /// One pass before its wait; false when no wallet is loaded.
  bool run_pass();
  /// One wallet of the pass: its gas prices and balances, then its work.
  void run_wallet(const std::string& address);
  [[nodiscard]] double interval_seconds(bool normal) const;
  [[nodiscard]] WalletEntry make_wallet_entry(const std::string& address,
                                              const nlohmann::ordered_json& key) const;

  static std::atomic<bool> debug_;
  support::StopSignal stop_;
  /// `run` is in the wallets of a pass, where PassStopped is caught; the bot's thread only.
  bool in_pass_ = false;
};

}  // namespace qel
