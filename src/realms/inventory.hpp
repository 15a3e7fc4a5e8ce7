#pragma once
/// Inventory and supply maps: decoded quantities keyed by token description identity.

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/tokens/tokens.hpp"

namespace qel {

/// A map from token description to a quantity in whole tokens. Keys compare by identity (the
/// catalog's descriptions are single instances; one made at run time is a key of its own), and
/// entries keep the order in which they were first stored.
class InventoryMap {
 public:
  using Entry = std::pair<TokenInfoPtr, Quantity>;

  /// Stores the quantity under the description, in place when the key is already present.
  void set(const TokenInfoPtr& token, const Quantity& quantity) {
    const auto [found, added] = index_.try_emplace(token.get(), entries_.size());
    if (added) {
      entries_.emplace_back(token, quantity);
    } else {
      entries_[found->second].second = quantity;
    }
  }

  /// The quantity stored under the description, or null.
  [[nodiscard]] const Quantity* find(const TokenInfo& token) const noexcept {
    const auto found = index_.find(&token);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  [[nodiscard]] const Quantity* find(const TokenInfoPtr& token) const noexcept {
    return token ? find(*token) : nullptr;
  }
  [[nodiscard]] bool contains(const TokenInfoPtr& token) const noexcept {
    return find(token) != nullptr;
  }

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() const noexcept { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<const TokenInfo*, std::size_t> index_;
};

/// Sum of two quantities: exact when both are whole counts, a fraction otherwise.
[[nodiscard]] Quantity add_quantities(const Quantity& a, const Quantity& b);

/// True when `a` is strictly below `b`: exact for whole counts, by value otherwise.
[[nodiscard]] bool quantity_less(const Quantity& a, const Quantity& b) noexcept;

}  // namespace qel
