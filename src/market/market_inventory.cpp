/*
 * Values a list of held items by reading the trader prices stored in the items themselves, so no
 * price is copied here. Currency totals are summed afresh on each call. The Jewel sums per
 * category are worked out once, kept in subtotals_ and shared by the label and value lists until a
 * quantity is set or another inventory is added.
 */
#include "market/market_inventory.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "market/market_records.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

// subtotals() indexes a 13-slot array by category value, so LP has to stay the last category and
// the array size has to grow with the enumeration.
static_assert(static_cast<std::size_t>(TokenCategory::LP) + 1 == 13);

}  // namespace

InventoryMarketInfo::InventoryMarketInfo(std::string address, Holdings items)
    : address_(std::move(address)), items_(std::move(items)) {}

std::optional<double> InventoryMarketInfo::quantity_of(const MarketItem& item) const noexcept {
  // Matches by address, as items are compared by identity; two items with the same label are
  // separate holdings.
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const auto& entry) { return entry.first.get() == &item; });
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

void InventoryMarketInfo::set_quantity(const MarketItemPtr& item, double quantity) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const auto& entry) { return entry.first == item; });
  if (found == items_.end()) {
    items_.emplace_back(item, quantity);
  } else {
    found->second = quantity;
  }
  subtotals_.reset();
}

double InventoryMarketInfo::value_of(const MarketItem& item, double quantity, Token currency) {
  // Presence decides, not size: a Crystalvale price of 0.0 still wins over Serendale's. With
  // prices 2.0 and 5.0, 3 units give 6.0.
  if (const auto price = item.cv.trader.price.get(currency)) return quantity * *price;
  if (const auto price = item.sd.trader.price.get(currency)) return quantity * *price;
  return 0.0;
}

double InventoryMarketInfo::get_total(Token currency) const {
  double total = 0.0;
  for (const auto& [item, quantity] : items_) total += value_of(*item, quantity, currency);
  return total;
}

const InventoryMarketInfo::Subtotals& InventoryMarketInfo::subtotals() const {
  if (!subtotals_) {
    Subtotals sums{};
    for (const auto& [item, quantity] : items_) {
      sums[static_cast<std::size_t>(item->token_category())] +=
          value_of(*item, quantity, Token::Jewel);
    }
    subtotals_ = sums;
  }
  return *subtotals_;
}

std::vector<std::string> InventoryMarketInfo::category_subtotal_labels() const {
  std::vector<std::string> labels;
  const Subtotals& sums = subtotals();
  for (std::size_t i = 0; i < sums.size(); ++i) {
    // The same test on the unrounded sum as in category_subtotal_values() keeps both lists paired
    // by index; a sum of 0.0000001 keeps its label and shows as 0.0.
    if (sums[i] > 0.0) labels.emplace_back(name(static_cast<TokenCategory>(i)));
  }
  return labels;
}

std::vector<double> InventoryMarketInfo::category_subtotal_values() const {
  std::vector<double> values;
  for (const double sum : subtotals()) {
    if (sum > 0.0) values.push_back(support::py::round(sum, 6));
  }
  return values;
}

InventoryMarketInfo& InventoryMarketInfo::operator+=(const InventoryMarketInfo& other) {
  // A copy first: adding an inventory to itself doubles it.
  const Holdings added = other.items_;
  for (const auto& [item, quantity] : added) {
    // Held 2.0 plus 3.0 stores 5.0, while an item not held yet is appended with 3.0.
    set_quantity(item, quantity_of(*item).value_or(0.0) + quantity);
  }
  subtotals_.reset();
  return *this;
}

std::string InventoryMarketInfo::text() const {
  std::string holdings;
  for (const auto& [item, quantity] : items_) {
    if (!holdings.empty()) holdings += ", ";
    holdings += fmt::format("{}: {}", item->name(), support::py::repr(quantity));
  }
  return fmt::format("InventoryMarketInfo(address={}, total_jewel={}, items={{{}}})", address_,
                     support::py::repr(total_jewel()), holdings);
}

}  // namespace qel
