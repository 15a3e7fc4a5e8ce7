#pragma once
/// The market's class-level state beside the catalog, and the steps of a refresh, shared by
/// the files that make up MarketData.

#include <mutex>
#include <optional>

#include "market/market.hpp"

namespace qel {

class GameRealm;

namespace market_detail {

/// What the last refresh left besides the records.
struct MarketState {
  std::mutex refresh_mutex;  // one refresh at a time
  std::mutex mutex;          // guards the members below
  RecipeList recipes;
  std::optional<double> usd_per_jewel;
  /// Set by a refresh that ended without error, cleared when one starts.
  bool refreshed = false;
};

[[nodiscard]] MarketState& market_state();

/// The USD rate held, or none.
[[nodiscard]] std::optional<double> held_usd_rate();

/// The registry's realm object of the side.
[[nodiscard]] const GameRealm& realm_of(MarketRealm realm);
/// The realm's display name ("Crystalvale"), without making its realm object.
[[nodiscard]] std::string_view realm_name(MarketRealm realm) noexcept;
/// The side's currency: Crystal in Crystalvale, Jade in Serendale.
[[nodiscard]] Token currency_of(MarketRealm realm) noexcept;
/// What one unit of `from` fetches of `to` at the realm's trader; 0.0 on any failure (also
/// when the realm has no contract of either).
[[nodiscard]] double appraise_one(const GameRealm& realm, Token from, Token to);

/// Steps of a refresh, in the order they run.
void update_realm(MarketRealm realm);        // a worker: supplies, vendor and bazaar prices
void price_from_feed();                      // Crystalvale's trader prices from the DEX feed
void price_by_appraisal(MarketRealm realm);  // the rest in one batch of router quotes
void cross_rates(MarketRealm realm);         // the four currencies in one another
void convert_prices();                       // every price into all currencies, discounts
[[nodiscard]] RecipeList price_recipes();    // craft prices and the recipe list

}  // namespace market_detail
}  // namespace qel
