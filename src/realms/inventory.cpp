/*
 * Adds and compares quantities, keeping whole counts only when both sides have one; a mixed pair
 * goes through double, where very large counts can lose their last digits.
 */
#include "realms/inventory.hpp"

namespace qel {

Quantity add_quantities(const Quantity& a, const Quantity& b) {
  if (a.whole() != nullptr && b.whole() != nullptr) {
    return Quantity(
        eth::checked_add(*a.whole(), *b.whole()));  // a wrapped total would approve too little
  }
  return Quantity(a.to_double() + b.to_double());
}

bool quantity_less(const Quantity& a, const Quantity& b) noexcept {
  if (a.whole() != nullptr && b.whole() != nullptr) {
    return *a.whole() < *b.whole();
  }
  return a.to_double() < b.to_double();
}

}  // namespace qel
