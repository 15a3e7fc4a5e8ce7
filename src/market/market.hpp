#pragma once
/// The process-wide market model: a fixed catalog of the game's tradeable items, priced in both
/// realms in Jade, Crystal, Jewel and Gold by a refresh that runs at most once a minute, and the
/// questions other parts of the system ask of it.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/tokens/tokens.hpp"
#include "market/market_inventory.hpp"
#include "market/market_item.hpp"
#include "realms/inventory.hpp"

namespace qel {

class GameRealm;

/// The recipes of the last refresh; null before the first.
using RecipeList = std::shared_ptr<const std::vector<RecipeMarketInfo>>;

/// What `MarketData::get` gives: the catalog in order and the recipe list.
struct MarketSnapshot {
  std::vector<MarketItemPtr> items;
  RecipeList recipes;
};

/// Base items to obtain for a product, by token member name, in the order first added.
using ShoppingList = std::vector<std::pair<std::string, double>>;

/// Receives the lines of find_best_dex_path.
using LogLine = std::function<void(const std::string& line)>;

/// Class-level operations over the catalog. A refresh (`get` and the operations that say they
/// refresh) runs when the shared 60-second stamp of the DEX feed is stale or when the market has
/// no refresh that ended without error (a feed fetch alone never makes the market fresh).
/// Refreshes are serialised; look-ups by name and label never refresh. The catalog's records
/// are written by the refresh and meant to be read between refreshes, on one thread.
class MarketData {
 public:
  MarketData() = delete;

  /// The 107 catalog items in order: every catalog token but WJewel, oUSDT and USDC, the four
  /// currencies WKlay, Jade, Crystal, Jewel first, then Gold and the items.
  [[nodiscard]] static std::span<const MarketItemPtr> catalog();
  /// The catalog tokens in catalog order.
  [[nodiscard]] static std::span<const Token> catalog_tokens() noexcept;

  /// The catalog item of the token's member name, "WJewel" read as "Jewel"; null when absent.
  [[nodiscard]] static MarketItemPtr get_item_by_name(std::string_view name);
  /// The catalog item of the token label, "wJewel" read as "Jewel"; null when absent.
  [[nodiscard]] static MarketItemPtr get_item_by_label(std::string_view label);
  /// The catalog item of a catalog token (WJewel gives Jewel's); null for oUSDT and USDC.
  [[nodiscard]] static MarketItemPtr item_of(Token token);

  /// Refreshes when stale, then gives the catalog and the recipe list. The errors of a refresh
  /// that stops (a cross-rate that cannot be had, a failed batch of quotes) reach the caller;
  /// an error inside a realm's worker ends only that worker and is reported on standard error.
  [[nodiscard]] static MarketSnapshot get();
  [[nodiscard]] static std::vector<MarketItemPtr> get_item_market_data();
  [[nodiscard]] static RecipeList get_recipe_market_data();

  /// Every catalog item's prices as JSON text for the service's pages (refreshing when stale),
  /// at the USD rate of get_usd_per_jewel; see market_prices_json.
  [[nodiscard]] static std::string to_json();

  /// USD per Jewel of the last refresh (refreshing first when none is held); none when the
  /// feed had no price for the WJewel/USDC pair.
  [[nodiscard]] static std::optional<double> get_usd_per_jewel();
  /// USD per WKlay (Serendale's WKlay in Jewel), per Jade (Serendale's Jewel in Jade) and per
  /// Crystal (Crystalvale's Jewel in Crystal); each refreshes when no USD rate is held, and
  /// gives 0.0 when its price or the USD rate is none.
  [[nodiscard]] static double get_usd_per_klay();
  [[nodiscard]] static double get_usd_per_jade();
  [[nodiscard]] static double get_usd_per_crystal();

  /// The holdings of an inventory at market prices (refreshing when stale): entries below
  /// 1e-18 dropped, each entry under its label's catalog item ("wJewel" as Jewel), entries of
  /// the same item added, a pool token outside the catalog as an item of its own without
  /// prices, any other token outside the catalog dropped; in the inventory's order.
  [[nodiscard]] static InventoryMarketInfo get_inventory_market_info(const InventoryMap& inventory,
                                                                     std::string address);
  /// The inventory of both realms summed (or of one realm when given), valued as above.
  [[nodiscard]] static InventoryMarketInfo get_inventory_by_address(
      const std::string& address, const GameRealm* realm = nullptr);

  /// No refresh: the pending block's base fee in gwei on the realm's chain, and that many
  /// gwei of the realm's gas token in Jewel (none when the gas token has no Jewel price).
  [[nodiscard]] static std::pair<double, std::optional<double>> get_gas_fee(const GameRealm& realm);

  /// The base items `quantity` products take, expanding ingredients that have recipes
  /// themselves (recipe list of get_recipe_market_data). With an inventory, held ingredients
  /// are used first and taken out of it (an ingredient it lacked is entered with 0).
  [[nodiscard]] static ShoppingList build_shopping_list(Token token, double quantity,
                                                        InventoryMarketInfo* inventory = nullptr);

  /// The middle hops of the route that fetches the most of `buy` for `quantity` of `sell` at
  /// the realm's trader: the direct swap, or one of `dex_routes` (lists of token member names)
  /// when it appraises strictly higher; empty for the direct swap. Logs one estimate line per
  /// path appraised through `log` (standard output when none); trades nothing.
  [[nodiscard]] static std::vector<TokenContractPtr> find_best_dex_path(
      const GameRealm& realm, const TokenContractPtr& sell_contract,
      const TokenContractPtr& buy_contract, double quantity,
      const std::vector<std::vector<std::string>>& dex_routes, const LogLine& log = {});

  /// Forgets everything learnt: every record back to the catalog's start (fixed vendor prices,
  /// no supplies), no recipe list, no USD rate, no refresh (a new data pack, a test's start).
  static void clear();
};

}  // namespace qel
