// The JSON export of every catalog item's prices.

#include "market/market_json.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "market/market.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;

// json.dumps would write NaN and infinities as bare words that no JSON reader accepts.
ordered_json json_number(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

// A supply is a whole number of tokens, written without a fraction as an integer is; its
// digits are those of the double, however large.
ordered_json whole_number(const std::optional<double>& value) {
  // This has to come before the formatting, which would turn an infinity into "inf" rather than
  // digits.
  if (!value || !std::isfinite(*value)) return nullptr;
  // The format rounds, so the fraction is cut first: 1234.9 gives "1234", not "1235". Truncating
  // -0.4 leaves -0.0, which adding 0.0 turns into plain 0. Going through text avoids the range
  // limit of a 64-bit integer.
  return support::make_integer(fmt::format("{:.0f}", std::trunc(*value) + 0.0));  // no "-0"
}

ordered_json text_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

ordered_json price_object(const PriceInfo& price, const std::optional<double>& usd_per_jewel) {
  std::optional<double> usdc;
  // Needs both the Jewel price and the rate: 4.0 Jewel at 0.5 gives 2.0. A product that overflows
  // to infinity is written as null below.
  if (price.jewel && usd_per_jewel) usdc = *price.jewel * *usd_per_jewel;
  // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
  // keeps the members in the order written here.
  return {{"Jade", json_number(price.jade)},
          {"Crystal", json_number(price.crystal)},
          {"Jewel", json_number(price.jewel)},
          {"Gold", json_number(price.gold)},
          {"USDC", json_number(usdc)}};
}

ordered_json change_map(const std::optional<PriceChange>& change) {
  // No change data at all gives null, whereas data without any windows gives an empty object.
  if (!change) return nullptr;
  ordered_json windows = ordered_json::object();
  for (const auto& [window, percent] : *change) {
    // Integers and doubles are kept apart so that a whole percentage held as an integer is written
    // without a fraction. A double that is not finite becomes null.
    windows[window] = std::holds_alternative<std::int64_t>(percent)
                          ? ordered_json(std::get<std::int64_t>(percent))
                          : json_number(std::get<double>(percent));
  }
  return windows;
}

// The blocks of one realm's record.
struct RecordBlocks {
  // Both members are references, so a RecordBlocks must not outlive the item or the rate it was
  // made from; item_object() uses its two only while building the result.
  const MarketPriceInfo& record;
  const std::optional<double>& usd;

  [[nodiscard]] ordered_json trader() const {
    return {{"total_supply", whole_number(record.total_supply)},
            {"price_change", change_map(record.price_change())},
            {"price", price_object(record.trader.price, usd)}};
  }
  [[nodiscard]] ordered_json vendor() const {
    return {{"price", price_object(record.vendor.price, usd)},
            {"discount", json_number(record.vendor.discount)}};
  }
  [[nodiscard]] ordered_json bazaar() const {
    const BazaarPriceInfo& bazaar = record.bazaar;
    return {{"buy",
             {{"price", price_object(bazaar.buy_price, usd)},
              {"discount", json_number(bazaar.buy_discount)}}},
            {"sell",
             {{"price", price_object(bazaar.sell_price, usd)},
              {"discount", json_number(bazaar.sell_discount)}}}};
  }
  [[nodiscard]] ordered_json craft() const {
    return {{"price", price_object(record.craft.price, usd)},
            {"discount", json_number(record.craft.discount)}};
  }
};

ordered_json item_object(const MarketItem& item, const std::optional<double>& usd) {
  const RecordBlocks sd{item.sd, usd};
  const RecordBlocks cv{item.cv, usd};
  return {{"image_url", text_or_null(item.token_image_url())},
          {"category", std::string(name(item.token_category()))},
          {"trader", {{"SD", sd.trader()}, {"CV", cv.trader()}}},
          {"vendor",
           {{"category", text_or_null(MarketUtils::format_enum(item.sd.vendor.category))},
            {"SD", sd.vendor()},
            {"CV", cv.vendor()}}},
          {"bazaar", {{"SD", sd.bazaar()}, {"CV", cv.bazaar()}}},
          {"craft", {{"SD", sd.craft()}, {"CV", cv.craft()}}}};
}

}  // namespace

std::string market_prices_json(std::span<const MarketItemPtr> items,
                               std::optional<double> usd_per_jewel) {
  ordered_json exported = ordered_json::object();
  for (const MarketItemPtr& item : items) {
    // Labels act as keys: a second item with the same label replaces the first one's object but
    // keeps its position. The pointers are dereferenced unchecked, so none may be null.
    exported[item->token_label()] = item_object(*item, usd_per_jewel);
  }
  return support::py::dumps(exported, {.indent = 2});
}

std::string MarketData::to_json() {
  // Holding the items in a local finishes their fetch before the rate is asked for, and keeps the
  // vector alive while the span views it.
  const std::vector<MarketItemPtr> items = get_item_market_data();
  return market_prices_json(items, get_usd_per_jewel());
}

}  // namespace qel
