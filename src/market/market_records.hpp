#pragma once
/// What one item is worth in one realm: an amount per currency for each way of trading it (the
/// DEX trader, the vendor, the bazaar, crafting), with the item's DEX pair and supply.

#include <cstdint>
#include <optional>
#include <string>

#include "common/tokens/tokens.hpp"
#include "market/dex/dex.hpp"

namespace qel {

/// The vendor's side of an item: it buys the item from players for Gold (the fixed prices of
/// fish and plants), or sells it (learnt from the vendor's own price list).
enum class MarketCategory : std::uint8_t { Buy = 0, Sell = 1 };

/// Rounding and text helpers of the records; none stays none.
class MarketUtils {
 public:
  MarketUtils() = delete;

  /// Rounded to `digits` places, halves to even on the exact double.
  [[nodiscard]] static std::optional<double> round_float(std::optional<double> value,
                                                         int digits = 6);
  /// Fixed-point text with trailing zeros of the places removed ("3.0").
  [[nodiscard]] static std::optional<std::string> format_float(std::optional<double> value,
                                                               int digits = 6);
  /// The member's name ("Buy", "Sell").
  [[nodiscard]] static std::optional<std::string> format_enum(
      std::optional<MarketCategory> category);
};

/// The realm a record belongs to.
enum class MarketRealm : std::uint8_t { CV, SD };

/// An amount in each of the four currencies the market prices in; none where no value is known.
struct PriceInfo {
  std::optional<double> jade;
  std::optional<double> crystal;
  std::optional<double> jewel;  ///< also WJewel's
  std::optional<double> gold;

  /// The amount of the currency (WJewel reads Jewel); none for any other token.
  [[nodiscard]] std::optional<double> get(Token token) const noexcept;
  /// Stores the amount of the currency; any other token is ignored.
  void set(Token token, std::optional<double> value) noexcept;
  [[nodiscard]] bool is_none() const noexcept;
  void clear() noexcept { *this = PriceInfo{}; }
  /// "PriceInfo(jade=None, crystal=2.5, jewel=0.1, gold=None)", numbers to 6 places.
  [[nodiscard]] std::string text() const;
};

/// The DEX trader's price.
struct TraderPriceInfo {
  PriceInfo price;

  void reset() noexcept { price.clear(); }
  [[nodiscard]] std::string text() const;
};

/// The vendor's price; its Gold price and category outlive a reset, as the vendor's list is
/// learnt once and only overwritten by a later list.
struct VendorPriceInfo {
  /// The Gold price is kept rounded to one place (halves to even on the exact double).
  VendorPriceInfo(std::optional<MarketCategory> vendor_category,
                  std::optional<double> vendor_price_gold);

  std::optional<MarketCategory> category;
  PriceInfo price;
  std::optional<double> discount;

  /// Clears the Jade, Crystal and Jewel amounts and the discount.
  void reset() noexcept;
  [[nodiscard]] std::string text() const;
};

/// The bazaar's best order prices.
struct BazaarPriceInfo {
  PriceInfo buy_price;
  PriceInfo sell_price;
  std::optional<double> buy_discount;
  std::optional<double> sell_discount;

  void reset() noexcept { *this = BazaarPriceInfo{}; }
  [[nodiscard]] std::string text() const;
};

/// The cost of an item's ingredients.
struct CraftPriceInfo {
  PriceInfo price;
  std::optional<double> discount;

  void reset() noexcept { *this = CraftPriceInfo{}; }
  [[nodiscard]] std::string text() const;
};

/// Every price of one item in one realm, its chosen DEX pair and its supply there.
struct MarketPriceInfo {
  MarketPriceInfo(std::optional<MarketCategory> vendor_category,
                  std::optional<double> vendor_price_gold)
      : vendor(vendor_category, vendor_price_gold) {}

  TraderPriceInfo trader;
  VendorPriceInfo vendor;
  BazaarPriceInfo bazaar;
  CraftPriceInfo craft;
  /// The pair chosen as the item's DEX price; shared with the pair tables, so its market
  /// fields follow the feed.
  DexInfoPtr dex_info;
  /// The token's total supply on the realm's chain, in whole tokens.
  std::optional<double> total_supply;

  /// The pair's fields; none without a pair.
  [[nodiscard]] std::optional<PriceChange> price_change() const;
  [[nodiscard]] std::optional<double> daily_volume() const;
  [[nodiscard]] std::optional<double> liquidity_usd() const;
  [[nodiscard]] std::optional<double> daily_yield() const;
  /// total_supply x the trader's Jewel price x USD per Jewel (which refreshes the market when
  /// no rate is held yet); none when any of them is none.
  [[nodiscard]] std::optional<double> market_cap_usd() const;

  /// Resets the four price kinds and forgets the pair; the supply stays.
  void reset() noexcept;
  [[nodiscard]] std::string text() const;
};

/// A discount in percent of a list price: 0 when the list price is 0, else
/// (list - sale) / list x 100, negative when the sale price is the higher.
[[nodiscard]] double discount(double list_price, double sale_price) noexcept;

}  // namespace qel
