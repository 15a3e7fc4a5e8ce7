// A realm worker of the refresh: the realm's token supplies, the vendor's Gold prices and the
// bazaar's Jewel prices. It writes only those fields of its own realm's records.

#include <cmath>

#include "market/market.hpp"
#include "market/market_state.hpp"
#include "realms/realm_buildings.hpp"

namespace qel::market_detail {

void update_realm(MarketRealm side) {
  const GameRealm& realm = realm_of(side);
  for (const auto& [info, supply] : realm.get_token_supply()) {
    if (const auto item = MarketData::get_item_by_label(info->label())) {
      item->record(side).total_supply = std::trunc(supply.to_double());
    }
  }
  for (const auto& [token, gold] : realm.vendor().get_prices()) {
    // The vendor buys fish and foraged plants at their fixed prices; garden plants and the
    // rest it sells at the prices it lists.
    if (token.category() == TokenCategory::Fishing || token.category() == TokenCategory::Foraging) {
      continue;
    }
    if (const auto item = MarketData::get_item_by_label(token.label())) {
      VendorPriceInfo& vendor = item->record(side).vendor;
      vendor.price.gold = gold;
      vendor.category = MarketCategory::Sell;
    }
  }
  for (const auto& [token, prices] : realm.bazaar().get_prices()) {
    if (const auto item = MarketData::get_item_by_label(token.label())) {
      BazaarPriceInfo& bazaar = item->record(side).bazaar;
      bazaar.buy_price.jewel = prices.first;
      bazaar.sell_price.jewel = prices.second;
    }
  }
}

}  // namespace qel::market_detail
