/*
 * Implements the per-realm price records: rounding and text helpers, the currency lookup of
 * PriceInfo, and the text and reset functions of the records built on it. The text functions nest,
 * with MarketPriceInfo::text calling those of its parts, and amounts pass through
 * record_number_text, so a missing one prints the same in each record. Figures of the DEX pair are
 * read through dex_info when asked for, not copied, and market_cap_usd also needs a rate from
 * MarketData.
 */
#include "market/market_records.hpp"

#include <fmt/format.h>

#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

std::string record_number_text(const std::optional<double>& value) {
  return MarketUtils::format_float(value).value_or(std::string(support::py::none_text));
}

}  // namespace

std::optional<double> MarketUtils::round_float(std::optional<double> value, int digits) {
  if (!value) return std::nullopt;
  // A tie goes to the even neighbour: 0.125, which is exact in binary, gives 0.12 at two places.
  return support::py::round(*value, digits);
}

std::optional<std::string> MarketUtils::format_float(std::optional<double> value, int digits) {
  if (!value) return std::nullopt;
  return qel::format_float(value, digits);
}

std::optional<std::string> MarketUtils::format_enum(std::optional<MarketCategory> category) {
  if (!category) return std::nullopt;
  // Whatever is not Buy prints as "Sell", so a further category would need its own case here.
  return std::string(*category == MarketCategory::Buy ? "Buy" : "Sell");
}

// The token tests must match those in set, or an amount stored for a token would not be read back
// for it. Jewel and WJewel share one field, so storing either replaces the other.
std::optional<double> PriceInfo::get(Token token) const noexcept {
  if (token == Token::Jade) return jade;
  if (token == Token::Crystal) return crystal;
  if (token == Token::Jewel || token == Token::WJewel) return jewel;
  if (token == Token::Gold) return gold;
  return std::nullopt;
}

// Passing none erases the amount held for that currency.
void PriceInfo::set(Token token, std::optional<double> value) noexcept {
  if (token == Token::Jade) {
    jade = value;
  } else if (token == Token::Crystal) {
    crystal = value;
  } else if (token == Token::Jewel || token == Token::WJewel) {
    jewel = value;
  } else if (token == Token::Gold) {
    gold = value;
  }
}

// An amount of 0 counts as known here: the tests ask whether a value is held, not whether it is
// non-zero.
bool PriceInfo::is_none() const noexcept { return !jade && !crystal && !jewel && !gold; }

std::string PriceInfo::text() const {
  return fmt::format("PriceInfo(jade={}, crystal={}, jewel={}, gold={})", record_number_text(jade),
                     record_number_text(crystal), record_number_text(jewel),
                     record_number_text(gold));
}

std::string TraderPriceInfo::text() const {
  return fmt::format("TraderPriceInfo(price={})", price.text());
}

VendorPriceInfo::VendorPriceInfo(std::optional<MarketCategory> vendor_category,
                                 std::optional<double> vendor_price_gold)
    : category(vendor_category) {
  price.gold = MarketUtils::round_float(vendor_price_gold, 1);
}

void VendorPriceInfo::reset() noexcept {
  price.jade.reset();
  price.crystal.reset();
  price.jewel.reset();
  discount.reset();
}

std::string VendorPriceInfo::text() const {
  return fmt::format("VendorPriceInfo(category={}, price={}, discount={})",
                     MarketUtils::format_enum(category).value_or("None"), price.text(),
                     record_number_text(discount));
}

std::string BazaarPriceInfo::text() const {
  return fmt::format(
      "BazaarPriceInfo(buy_price={}, sell_price={}, buy_discount={}, sell_discount={})",
      buy_price.text(), sell_price.text(), record_number_text(buy_discount),
      record_number_text(sell_discount));
}

std::string CraftPriceInfo::text() const {
  return fmt::format("CraftPriceInfo(price={}, discount={})", price.text(),
                     record_number_text(discount));
}

std::optional<PriceChange> MarketPriceInfo::price_change() const {
  return dex_info ? dex_info->price_change : std::nullopt;
}

std::optional<double> MarketPriceInfo::daily_volume() const {
  return dex_info ? dex_info->daily_volume : std::nullopt;
}

std::optional<double> MarketPriceInfo::liquidity_usd() const {
  return dex_info ? dex_info->liquidity_usd : std::nullopt;
}

std::optional<double> MarketPriceInfo::daily_yield() const {
  return dex_info ? dex_info->daily_yield() : std::nullopt;
}

std::optional<double> MarketPriceInfo::market_cap_usd() const {
  if (!total_supply || !trader.price.jewel) return std::nullopt;
  // Asked for last, because this lookup may run a whole refresh, which would be wasted when the
  // supply or the Jewel price is missing.
  const auto usd_per_jewel = MarketData::get_usd_per_jewel();
  if (!usd_per_jewel) return std::nullopt;
  // A supply of 1,000,000 at 0.05 Jewel and 0.2 USD per Jewel gives 10,000 USD.
  return *total_supply * *trader.price.jewel * *usd_per_jewel;
}

void MarketPriceInfo::reset() noexcept {
  trader.reset();
  vendor.reset();
  bazaar.reset();
  craft.reset();
  // From here price_change, daily_volume, liquidity_usd and daily_yield give none until a pair is
  // set again.
  dex_info.reset();
}

std::string MarketPriceInfo::text() const {
  return fmt::format(
      "MarketPriceInfo(trader={}, vendor={}, bazaar={}, craft={}, dex_info={}, total_supply={})",
      trader.text(), vendor.text(), bazaar.text(), craft.text(),
      dex_info ? dex_info->text() : std::string(support::py::none_text),
      record_number_text(total_supply));
}

double discount(double list_price, double sale_price) noexcept {
  // Dividing by a list price of 0 would give infinity or NaN.
  if (list_price == 0) return 0.0;
  // A list price of 4 gives 25 for a sale price of 3, and -25 for a sale price of 5.
  return (list_price - sale_price) / list_price * 100.0;
}

}  // namespace qel
