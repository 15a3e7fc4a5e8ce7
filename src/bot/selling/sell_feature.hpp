#pragma once
/// Selling a wallet's inventory: in each automated realm, every item the selling settings
/// allow and that is held above its reserve goes to the DEX trader for the configured currency
/// (best route, slippage floor), or to the vendor for Gold when the vendor pays enough more.
/// One report block per item, one webhook line per sale, one profits row per DEX sale.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/selling/sell_config.hpp"
#include "common/chain/chain_data.hpp"
#include "common/services/file_io.hpp"
#include "market/market_inventory.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

namespace qel {

class Bot;
class BotConfig;
class GameRealm;

class TokenContract;

/// One DEX sale as the profits CSV records it.
struct ProfitRecord {
  support::Clock::WallTime time;
  std::string item;  ///< the item's member name
  double quantity = 0.0;
  double received = 0.0;  ///< whole units of the currency
  std::string currency;   ///< the currency's member name
};

/// The local time in ISO 8601 extended form with microseconds and no zone
/// ("2024-05-01T13:45:07.123456"); the fraction is left out when the microseconds are 0.
[[nodiscard]] std::string iso_local_time(support::Clock::WallTime time);

class SellFeature {
 public:
  /// The profits CSV's header row.
  [[nodiscard]] static const CsvRow& profits_header();
  /// The profits CSV row of a sale: time, item, quantity, empty buy price, amount received,
  /// empty profit, currency.
  [[nodiscard]] static CsvRow profit_row(const ProfitRecord& record);

  /// Without a profits file name no profits are written; without a bot nothing is fetched,
  /// and transaction delays, error processing and gas refreshes do nothing.
  explicit SellFeature(std::optional<std::filesystem::path> profits_filename = std::nullopt,
                       Bot* bot = nullptr);
  SellFeature(const SellFeature&) = delete;
  SellFeature& operator=(const SellFeature&) = delete;

  [[nodiscard]] const SellConfig& get_sell_config() const noexcept { return sell_config_; }
  void set_sell_config(SellConfig config) { sell_config_ = std::move(config); }

  /// The selling step of a wallet pass: takes the section's selling settings, then sells in
  /// each configured realm whose gas gate is open.
  void check_for_inventory_to_sell(const BotConfig& bot_config, const std::string& wallet_address,
                                   const std::optional<std::string>& webhook_url);

  /// The wallet's basic inventory in the realm at market prices; none after an error (which
  /// is processed). The transaction delay follows in every case.
  [[nodiscard]] std::optional<InventoryMarketInfo> get_inventory(const std::string& wallet_name,
                                                                 const std::string& wallet_address,
                                                                 const GameRealm& realm);

  /// Sells from one valued inventory in the realm; gives the amount of the realm's currency
  /// that DEX sales received. No inventory sells nothing.
  double sell_inventory(const GameRealm& realm, ChainData& chain_data,
                        const InventoryMarketInfo* inventory,
                        const std::optional<std::string>& webhook_url = std::nullopt);

  /// Appends the rows to the wallet's profits CSV, made (and headed) on first use.
  void write_profits(const std::string& wallet_address, const std::vector<ProfitRecord>& rows);

 private:
  /// The lines of one item's report, logged as one message.
  struct Report {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
  };
  struct Outcome {
    double received = 0.0;
    std::optional<double> fee_gold;
    /// The quantity actually sold.
    double sold = 0.0;
  };
  /// What one item's sale needs to know.
  struct Sale {
    const GameRealm& realm;
    ChainData& chain_data;
    Token item;
    double quantity;
    double value;
  };

  [[nodiscard]] const support::Logger& logger() const noexcept;
  void log_report(const Report& report) const;
  void process_exception(const std::exception& error);
  void transaction_delay();
  /// The bot's stop point, before each sale's transaction.
  void stop_point() const;

  Outcome sell_to_vendor(const Sale& sale, Report& report);
  Outcome sell_to_trader(const Sale& sale, const TokenContract& currency_contract, Report& report);
  /// The receipt's fee in Gold, logging it in the gas token, Jewel and Gold.
  std::optional<double> log_gas_fee(const GameRealm& realm, double fee, Report& report) const;

  /// The configured form of the address whose profits file a sale goes to.
  [[nodiscard]] std::string profits_wallet(const eth::Address& address) const;

  std::optional<std::filesystem::path> profits_filename_;
  std::map<std::string, std::unique_ptr<CsvFileWriter>> profits_writers_;
  Bot* bot_;
  SellConfig sell_config_;
  /// The wallet of the step being run, as the configuration writes it.
  std::string current_wallet_;
  support::Logger fallback_logger_{"SellFeature"};
};

}  // namespace qel
