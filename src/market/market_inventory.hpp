#pragma once
/// A wallet's holdings in market terms: quantities of market items, their value in each
/// currency and the Jewel value per token category.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "market/market_item.hpp"

namespace qel {

class InventoryMarketInfo {
 public:
  /// Items with their quantities, in order; an item stands once.
  using Holdings = std::vector<std::pair<MarketItemPtr, double>>;

  InventoryMarketInfo(std::string address, Holdings items);

  [[nodiscard]] const std::string& address() const noexcept { return address_; }
  [[nodiscard]] const Holdings& items() const noexcept { return items_; }

  /// The quantity held of the item, or none when it is not held.
  [[nodiscard]] std::optional<double> quantity_of(const MarketItem& item) const noexcept;
  /// Stores the quantity of the item, appending an item not held yet.
  void set_quantity(const MarketItemPtr& item, double quantity);

  /// The value of a quantity of the item in a currency: at its Crystalvale trader price when
  /// known, else at its Serendale one, else 0.0 (WJewel reads Jewel; other tokens give 0.0).
  [[nodiscard]] static double value_of(const MarketItem& item, double quantity, Token currency);
  /// The holdings' values added up.
  [[nodiscard]] double get_total(Token currency) const;
  [[nodiscard]] double total_jade() const { return get_total(Token::Jade); }
  [[nodiscard]] double total_crystal() const { return get_total(Token::Crystal); }
  [[nodiscard]] double total_jewel() const { return get_total(Token::Jewel); }
  [[nodiscard]] double total_gold() const { return get_total(Token::Gold); }

  /// The names of the token categories, in the enumeration's order, whose Jewel value is
  /// above 0.
  [[nodiscard]] std::vector<std::string> category_subtotal_labels() const;
  /// Those categories' Jewel values rounded to 6 places, in the same order.
  [[nodiscard]] std::vector<double> category_subtotal_values() const;

  /// Adds the other's quantities item by item (an item not held yet starts at 0) and forgets
  /// the subtotals worked out so far.
  InventoryMarketInfo& operator+=(const InventoryMarketInfo& other);

  /// "InventoryMarketInfo(address=0x…, total_jewel=12.5, items={Gold: 3.0, …})".
  [[nodiscard]] std::string text() const;

 private:
  static constexpr std::size_t kCategories = 13;  // the members of TokenCategory
  using Subtotals = std::array<double, kCategories>;

  /// The Jewel value per category, worked out on first use.
  [[nodiscard]] const Subtotals& subtotals() const;

  std::string address_;
  Holdings items_;
  mutable std::optional<Subtotals> subtotals_;
};

}  // namespace qel
