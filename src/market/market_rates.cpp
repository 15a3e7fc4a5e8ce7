// The cross-rates of a realm: Jewel, the realm's currency and Gold priced in one another, from
// the feed where it priced Jewel in the currency, else from router quotes of Gold.

#include <string>

#include <fmt/format.h>

#include "market/market.hpp"
#include "market/market_state.hpp"
#include "realms/realm_buildings.hpp"
#include "support/errors.hpp"

namespace qel::market_detail {
namespace {

bool non_zero_rate(const std::optional<double>& value) { return value && *value != 0; }

PriceInfo& trader_price(Token token, MarketRealm side) {
  return MarketData::item_of(token)->record(side).trader.price;
}

// The gas coin's Jewel price, unless the coin is Jewel itself (WJewel finds the Jewel item).
void price_gas_token(const GameRealm& realm, MarketRealm side) {
  const auto gas = realm.gas_token();
  if (!gas || *gas == Token::Jewel) return;
  const auto item = MarketData::get_item_by_label(gas->label());
  if (!item) return;
  PriceInfo& price = item->record(side).trader.price;
  if (!price.jewel) price.jewel = appraise_one(realm, *gas, Token::Jewel);
}

}  // namespace

void cross_rates(MarketRealm side) {
  const GameRealm& realm = realm_of(side);
  const Token currency = currency_of(side);
  const std::string_view full_name = realm.info().get_full_name();
  PriceInfo& jewel = trader_price(Token::Jewel, side);  // J
  PriceInfo& local = trader_price(currency, side);      // N
  PriceInfo& gold = trader_price(Token::Gold, side);    // G
  jewel.jewel = 1.0;
  local.set(currency, 1.0);
  gold.gold = 1.0;
  price_gas_token(realm, side);

  if (non_zero_rate(jewel.get(currency))) {
    // The feed priced Jewel in the currency: Gold follows from its Jewel or currency price.
    const double jewel_in_local = *jewel.get(currency);
    local.jewel = 1.0 / jewel_in_local;
    if (non_zero_rate(gold.jewel)) {
      gold.set(currency, *gold.jewel / *local.jewel);
    } else if (!gold.get(currency)) {
      gold.set(currency, appraise_one(realm, Token::Gold, currency));
    }
    if (!non_zero_rate(gold.get(currency))) {
      throw support::ValueError(
          fmt::format("No price of Gold in {} in {}", currency.name(), full_name));
    }
    const double gold_in_local = *gold.get(currency);
    gold.jewel = gold_in_local / jewel_in_local;
    local.gold = 1.0 / gold_in_local;
    jewel.gold = jewel_in_local / gold_in_local;
    return;
  }
  // Otherwise everything hangs on Jewel's Gold price.
  if (!jewel.gold) jewel.gold = appraise_one(realm, Token::Jewel, Token::Gold);
  if (!non_zero_rate(jewel.gold)) throw support::ValueError(std::string(full_name));
  gold.jewel = 1.0 / *jewel.gold;
  if (non_zero_rate(local.jewel)) {
    local.gold = *local.jewel * *jewel.gold;
  } else if (!local.gold) {
    local.gold = appraise_one(realm, currency, Token::Gold);
  }
  if (!non_zero_rate(local.gold)) {
    throw support::ValueError(
        fmt::format("No price of {} in Gold in {}", currency.name(), full_name));
  }
  local.jewel = *local.gold * *gold.jewel;
  gold.set(currency, 1.0 / *local.gold);
  jewel.set(currency, *jewel.gold / *local.gold);
}

}  // namespace qel::market_detail
