#include "qel_ambrel/templatetags/qel_ambrel_extras.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qel::format_float;

TEST(FormatFloat, WritesShortFixedPointText) {
  struct Case {
    std::optional<double> value;
    int digits;
    std::string text;
  };
  // Expected texts from Python: '%.*f' % (digits, round(value, digits)), trimmed.
  const std::vector<Case> cases = {
      {1.23456, 3, "1.235"},
      {2.5, 3, "2.5"},
      {3, 2, "3.0"},  // a whole number keeps one decimal zero
      {5, 6, "5.0"},
      {0.0000001, 6, "0.0"},  // below half the last place
      {1e-05, 4, "0.0"},
      {1e-05, 6, "0.00001"},  // no exponent form
      {1e-07, 20, "0.0000001"},
      {100, 0, "100"},  // no places: nothing is trimmed
      {0.0, 0, "0"},
      {100.0, 2, "100.0"},
      {2000.0, 1, "2000.0"},  // zeros before the point stay
      {1234567.891, 2, "1234567.89"},
      {1e16, 2, "10000000000000000.0"},
      {1e22, 3, "10000000000000000000000.0"},
      {12345678901234567891.0, 2, "12345678901234567168.0"},  // the double of a large integer
      {0.1 + 0.2, 6, "0.3"},
      {0.000123456789, 10, "0.0001234568"},
      {0.125, 2, "0.12"},  // exact tie: halves to even
      {2.675, 2, "2.67"},  // the double lies below the half
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {-1.5, 0, "-2"},
      {-2.5, 1, "-2.5"},
      {-7.0, 3, "-7.0"},
      {-0.0001, 2, "-0.0"},  // a negative value rounding to zero keeps its sign
      {-0.4, 0, "-0"},
      {std::nullopt, 2, ""},  // no value: empty text, not "0.0"
  };
  for (const auto& [value, digits, text] : cases) {
    EXPECT_EQ(format_float(value, digits), text)
        << (value ? std::to_string(*value) : "none") << " to " << digits;
  }
}

TEST(FormatFloat, NegativeDigitsAreRefused) {
  try {
    (void)format_float(1.0, -1);
    ADD_FAILURE() << "negative digits accepted";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "digits must be at least 0, got -1");
  }
}

}  // namespace
