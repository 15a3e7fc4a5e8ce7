/*
 * Checks the conversion of gas prices from floating-point gwei to whole 256-bit wei, and their
 * scaling by a multiplier. Each test walks a table of inputs and expected results, with large wei
 * amounts kept as decimal text so that no expectation passes through a double. The refusal tests
 * also compare the whole error message, so rewording one of those messages breaks them.
 */
#include "common/chain/gas_units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "eth/uint256.hpp"
#include "support/errors.hpp"

namespace {

using eth::uint256;
using eth::uint256_from_decimal;

TEST(GasUnits, GweiBecomeWeiByTheirShortestDecimalText) {
  const struct {
    double gwei;
    const char* wei;
  } rows[] = {
      {25.5, "25500000000"},
      {0.0, "0"},
      {1.0, "1000000000"},
      {0.1, "100000000"},             // 0.1 is not exact in binary; its text is
      {1e-05, "10000"},               // exponent form of the text
      {1.5e-10, "0"},                 // below one wei: truncated
      {1.23456789012, "1234567890"},  // digits past wei are cut, not rounded
      {1e16, "10000000000000000000000000"},
      {33.000000001, "33000000001"},
      {0.12, "120000000"},     // digits after "0." are decimal, not octal
      {0.45993, "459930000"},  // nor refused for holding an 8 or 9
      {100.0, "100000000000"},
  };
  for (const auto& [gwei, wei] : rows) {
    EXPECT_EQ(qel::gwei_to_wei(gwei), uint256_from_decimal(wei)) << gwei;
  }
}

TEST(GasUnits, AMultiplierScalesTheWeiAmountExactlyAndTruncates) {
  const struct {
    const char* wei;
    double multiplier;
    const char* scaled;
  } rows[] = {
      {"25500000000", 1.2, "30600000000"},
      {"25500000000", 1.0, "25500000000"},
      {"3", 0.5, "1"},  // 1.5 truncated
      {"10", 1e-05, "0"},
      {"100000000000000000000000", 1.1, "110000000000000000000000"},  // far above 64 bits
  };
  // 25500000000 x 1.2 must give exactly 30600000000, and the last row has more digits than a
  // double can hold, so multiplying in floating point would not do.
  for (const auto& [wei, multiplier, scaled] : rows) {
    EXPECT_EQ(qel::scale_wei(uint256_from_decimal(wei), multiplier), uint256_from_decimal(scaled))
        << wei << " x " << multiplier;
  }
}

TEST(GasUnits, UnusableAmountsAreValueErrorsNamingThem) {
  const struct {
    double value;
    const char* message;
  } rows[] = {
      {-1.0, "Gas price must be a non-negative number of gwei, not -1.0"},
      {std::nan(""), "Gas price must be a non-negative number of gwei, not nan"},
      {std::numeric_limits<double>::infinity(),
       "Gas price must be a non-negative number of gwei, not inf"},
      {1e300, "Number too large for 256 bits: '1e+300'"},
  };
  for (const auto& [value, message] : rows) {
    try {
      (void)qel::gwei_to_wei(value);
      // Without this a call that returns normally would skip the catch and the row would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << value;
    } catch (const support::ValueError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
  EXPECT_THROW((void)qel::scale_wei(1, -2.0), support::ValueError);
}

TEST(GasUnits, DecimalTextsOtherThanPlainNumbersAreRefused) {
  // 1e999 has the form of a number, yet it gets this same refusal, not the "too large" message
  // that 1e300 gets above.
  for (const char* text : {"", ".", "-1", "1e", "1e+", "0x10", "1.2.3", " 1", "1e999"}) {
    try {
      (void)qel::scaled_decimal(text, 9);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const support::ValueError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("Not a non-negative decimal number: '") + text + "'");
    }
  }
  // The second argument is a power of ten: "12." times 1 is 12, and ".5" times 10 is 5. A digit is
  // needed on one side of the point only.
  EXPECT_EQ(qel::scaled_decimal("12.", 0), uint256(12));
  EXPECT_EQ(qel::scaled_decimal(".5", 1), uint256(5));
}

}  // namespace
