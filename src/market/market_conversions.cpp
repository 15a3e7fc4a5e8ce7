// The conversions of a refresh: every item's trader, vendor and bazaar prices in the realm's
// currency, Jewel and Gold, with the discounts against the trader.

#include <cassert>
#include <string>

#include <fmt/format.h>

#include "market/market.hpp"
#include "market/market_state.hpp"
#include "support/errors.hpp"

namespace qel::market_detail {
namespace {

// The cross-rates a realm's conversions use; none of them is 0 once the cross-rates stand.
struct Rates {
  Token currency;         // R
  // Each rate reads "one of the first in units of the second": this is how much of the realm's
  // currency one Jewel is worth.
  double jewel_in_local;  // J.R
  double jewel_in_gold;   // J.gold
  double gold_in_local;   // G.R
  double gold_in_jewel;   // G.jewel
};

bool non_zero(const std::optional<double>& value) { return value && *value != 0; }

// A missing rate and a rate of 0 are refused alike, because convert_trader divides by these
// values.
double rate(const std::optional<double>& value, std::string_view what, MarketRealm side) {
  if (!non_zero(value)) {
    throw support::ValueError(fmt::format("No {} rate in {}", what, realm_name(side)));
  }
  return *value;
}

// Reads the trader prices of Jewel and Gold in the given realm, so these must be filled in before
// the conversions start.
Rates rates_of(MarketRealm side) {
  const Token currency = currency_of(side);
  const PriceInfo& jewel = MarketData::item_of(Token::Jewel)->record(side).trader.price;
  const PriceInfo& gold = MarketData::item_of(Token::Gold)->record(side).trader.price;
  return {currency, rate(jewel.get(currency), "Jewel-to-currency", side),
          rate(jewel.gold, "Jewel-to-Gold", side),
          rate(gold.get(currency), "Gold-to-currency", side),
          rate(gold.jewel, "Gold-to-Jewel", side)};
}

// The first price present wins, in the order currency, Jewel, Gold, and the other two are
// overwritten from it. With 4 currency per Jewel and 0.01 per Gold, a currency price of 8 gives 8
// / 4 = 2 Jewel and 8 / 0.01 = 800 Gold. A record with none of the three stays without a price.
void convert_trader(PriceInfo& price, const Rates& rates) {
  if (const auto local = price.get(rates.currency)) {
    price.jewel = *local / rates.jewel_in_local;
    price.gold = *local / rates.gold_in_local;
  } else if (price.jewel) {
    price.set(rates.currency, *price.jewel * rates.jewel_in_local);
    price.gold = *price.jewel / rates.gold_in_jewel;
  } else if (price.gold) {
    price.set(rates.currency, *price.gold * rates.gold_in_local);
    price.jewel = *price.gold * rates.gold_in_jewel;
  }
}

void convert_vendor(VendorPriceInfo& vendor, const PriceInfo& trader, const Rates& rates) {
  // Gold is the vendor's source price; without it there is nothing to derive and the record is
  // left alone.
  if (!vendor.price.gold) return;
  vendor.price.set(rates.currency, *vendor.price.gold * rates.gold_in_local);
  vendor.price.jewel = *vendor.price.gold * rates.gold_in_jewel;
  // A trader price that is missing or 0 gives no basis for a comparison, so the discount is then
  // not written.
  if (non_zero(trader.jewel)) vendor.discount = discount(*trader.jewel, *vendor.price.jewel);
}

void convert_bazaar(PriceInfo& side_price, std::optional<double>& side_discount,
                    const PriceInfo& trader, const Rates& rates) {
  // Bazaar prices start from Jewel, so a side without a Jewel price is skipped, its discount
  // included.
  if (!side_price.jewel) return;
  side_price.set(rates.currency, *side_price.jewel * rates.jewel_in_local);
  side_price.gold = *side_price.jewel * rates.jewel_in_gold;
  if (non_zero(trader.jewel)) side_discount = discount(*trader.jewel, *side_price.jewel);
}

void convert_record(const MarketItem& item, MarketPriceInfo& record, MarketRealm side,
                    const Rates& rates) {
  const Token token = *item.token();
  // Gold and the currencies other than WKlay keep their trader and vendor prices as they are:
  // Jewel's and Gold's are the very source of the rates. WKlay is converted like an item.
  if ((token != Token::Gold && item.token_category() != TokenCategory::Currency) ||
      token == Token::WKlay) {
    // A record holds no amount in the other realm's currency.
    assert(!record.trader.price.get(
        currency_of(side == MarketRealm::CV ? MarketRealm::SD : MarketRealm::CV)));
    convert_trader(record.trader.price, rates);
    // Must follow the trader conversion, which may only now have filled the Jewel price the
    // discount is measured against.
    convert_vendor(record.vendor, record.trader.price, rates);
  }
  convert_bazaar(record.bazaar.buy_price, record.bazaar.buy_discount, record.trader.price, rates);
  convert_bazaar(record.bazaar.sell_price, record.bazaar.sell_discount, record.trader.price, rates);
}

}  // namespace

void convert_prices() {
  // Both sets of rates are read before any record is written, so a missing rate in either realm
  // throws while all prices are still untouched.
  const Rates cv = rates_of(MarketRealm::CV);
  const Rates sd = rates_of(MarketRealm::SD);
  for (const MarketItemPtr& item : MarketData::catalog()) {
    convert_record(*item, item->cv, MarketRealm::CV, cv);
    convert_record(*item, item->sd, MarketRealm::SD, sd);
  }
}

}  // namespace qel::market_detail
