#pragma once
/// Developer reports on the market model, written to a stream: what a developer prints to see
/// the prices of a refresh, and an arbitrage study between the two realms.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "market/market_inventory.hpp"
#include "market/market_item.hpp"

namespace qel {

/// Report writers; those that read prices refresh the market when it is stale. Numbers are
/// written as format_float with 6 places unless a report says otherwise.
class MarketReports {
 public:
  MarketReports() = delete;

  /// The setting holding the wallet address whose holdings the inventory report values.
  static constexpr std::string_view kInventoryWalletSetting = "market_reports.inventory_wallet";

  /// The market, USD and inventory reports in that order, an empty line between them; the
  /// inventory's wallet from the setting, checked before anything is asked or written (a
  /// SettingError naming the setting when it is not set, a ValueError when it is no address).
  static void write_all(std::ostream& out);

  /// Every catalog item's text form in catalog order; an item priced neither in Serendale's
  /// Jade nor in Crystalvale's Crystal is flagged "*** Warning: item not found for trade, ".
  static void write_market(std::ostream& out);
  /// The text form of each recipe of the last refresh.
  static void write_recipes(std::ostream& out);
  /// "USD: jewel=… crystal=… jade=… klay=…".
  static void write_usd(std::ostream& out);
  /// "Gas Prices:", then each realm's base fee in gwei and its cost in Jewel (Crystalvale
  /// first); reads the pending blocks, so a node's error reaches the caller.
  static void write_gas(std::ostream& out);
  /// "Pet Treats:", the two cheapest and the two dearest candidates of each realm, and the
  /// two recipes the refresh chose.
  static void write_pet_treats(std::ostream& out);
  /// The wallet's holdings in both realms at market prices, with the Jewel value of each
  /// token category; a ValueError naming the address when it is not one.
  static void write_inventory(std::ostream& out, const std::string& address);
  /// The valued holdings' text form, then one "\t<category>: <Jewel value>" line per category
  /// that holds value.
  static void write_inventory(std::ostream& out, const InventoryMarketInfo& inventory);
  /// The items cheaper in one realm than in the other, largest margin first, then the round
  /// trips of 4000 Gold that would make at least 3000 Gold (trader quotes only, no trade).
  static void write_cross_market(std::ostream& out);

  /// One item's trader Gold prices where it is bought (the cheaper realm, Serendale on equal
  /// prices) and where it is sold.
  struct CrossMarketRow {
    MarketItemPtr item;
    MarketRealm buy_realm;
    MarketRealm sell_realm;
    double buy_price;
    double sell_price;
    double delta;   ///< sell - buy, in Gold
    double margin;  ///< sell / buy x 100 - 100
  };
  /// The rows of the items other than the currencies and Gold that have a Gold price above 0
  /// in both realms (a price of 0 is no price to trade at), largest margin first, equal
  /// margins in the items' order.
  [[nodiscard]] static std::vector<CrossMarketRow> cross_market_rows(
      std::span<const MarketItemPtr> items);
  /// "<name padded to 25> <buy>-><sell>  <delta padded to 12> <margin% padded to 10> (<buy
  /// price>, <sell price>)", with " <<<<<" from a margin of 7.5.
  [[nodiscard]] static std::string cross_market_line(const CrossMarketRow& row);

  /// The Gold a round trip starts with.
  static constexpr double kRoundTripGold = 4000.0;
  /// What one round trip buys: whole units for the Gold (at least one), at the buy price
  /// raised 3% for slippage but never above the sell price, and the Gold that costs (the
  /// price rounded to 3 places, the total rounded up).
  struct RoundTripPlan {
    double units;
    double adjusted_price;
    double gold_to_spend;
  };
  /// `buy_price` must be above 0.
  [[nodiscard]] static RoundTripPlan plan_round_trip(double buy_price, double sell_price);
};

}  // namespace qel
