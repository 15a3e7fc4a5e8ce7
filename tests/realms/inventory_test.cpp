#include "realms/inventory.hpp"

#include <gtest/gtest.h>

#include "support/errors.hpp"

namespace {

using eth::uint256;
using qel::Quantity;

TEST(InventoryQuantities, WholeCountsAddExactlyAndNeverWrap) {
  const uint256 big = (uint256(1) << 200) + 7;
  EXPECT_EQ(*qel::add_quantities(Quantity(big), Quantity(uint256(3))).whole(), big + 3);
  // A wrapped sum would be a tiny total: it must be an error instead.
  const uint256 top = ~uint256(0);
  EXPECT_THROW((void)qel::add_quantities(Quantity(top), Quantity(uint256(1))), support::ValueError);
}

TEST(InventoryQuantities, FractionsAddAsNumbers) {
  EXPECT_DOUBLE_EQ(qel::add_quantities(Quantity(2.5), Quantity(uint256(10))).to_double(), 12.5);
}

}  // namespace
