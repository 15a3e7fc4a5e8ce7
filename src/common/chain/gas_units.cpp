/*
 * Turns decimal text and doubles into 256-bit integers without binary rounding. parse_decimal
 * reduces a text to whole digits and a power of ten; truncated_product then works in unbounded
 * integers, drops the fraction once and checks the 256-bit limit. Doubles enter as their repr
 * text, so they follow the same path as text passed in directly.
 */
#include "common/chain/gas_units.hpp"

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <string>

#include <fmt/core.h>

#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using boost::multiprecision::cpp_int;

// Far above any exponent a double's text can carry (about 308), far below what would make
// the power of ten costly.
constexpr long kMaxExponent = 400;

[[noreturn]] void not_a_decimal(std::string_view text) {
  throw support::ValueError(fmt::format("Not a non-negative decimal number: '{}'", text));
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// A decimal text as digits x 10^exponent.
struct Decimal {
  cpp_int digits;
  long exponent = 0;
};

Decimal parse_decimal(std::string_view text) {
  std::size_t pos = 0;
  std::string digits;
  long exponent = 0;
  while (pos < text.size() && is_digit(text[pos])) digits += text[pos++];
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) {
      // Each fractional digit joins the whole ones and lowers the exponent by one, so "25.5"
      // becomes digits "255" with exponent -1.
      digits += text[pos++];
      --exponent;
    }
  }
  if (digits.empty() || static_cast<long>(digits.size()) > kMaxExponent) not_a_decimal(text);
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    long written = 0;
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos])) {
      written = written * 10 + (text[pos++] - '0');
      // Checked after every digit, so `written` is at most 400 before the next multiplication and
      // a long exponent cannot overflow it.
      if (written > kMaxExponent) not_a_decimal(text);
    }
    // Rejects an exponent mark with no digits after it, such as "1e" or "1e+".
    if (pos == start) not_a_decimal(text);
    exponent += negative ? -written : written;
  }
  if (pos != text.size()) not_a_decimal(text);
  // A leading zero would make the integer parser read the digits as octal ("012" as 10).
  const auto first = digits.find_first_not_of('0');
  return {first == std::string::npos ? cpp_int(0) : cpp_int(digits.substr(first)), exponent};
}

// factor x digits x 10^exponent, truncated; a ValueError naming `text` above 256 bits.
eth::uint256 truncated_product(const cpp_int& factor, const Decimal& decimal,
                               std::string_view text) {
  // The full product is formed before any division, so only the final result is truncated:
  // 25500000000 x 1.2 is 25500000000 x 12 = 306000000000, then divided by 10.
  cpp_int value = factor * decimal.digits;
  if (decimal.exponent >= 0) {
    if (decimal.exponent > kMaxExponent) not_a_decimal(text);
    value *= boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(decimal.exponent));
  } else if (-decimal.exponent > 2 * kMaxExponent) {
    value = 0;  // far smaller than one unit
  } else {
    value /= boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(-decimal.exponent));
  }
  // Must come before the conversion below, while the value is still an unbounded integer and can
  // be compared with 2^256.
  if (value >= (cpp_int(1) << 256)) {
    throw support::ValueError(fmt::format("Number too large for 256 bits: '{}'", text));
  }
  return eth::uint256_from_decimal(value.str());
}

}  // namespace

eth::uint256 scaled_decimal(std::string_view text, unsigned shift) {
  Decimal decimal = parse_decimal(text);
  // Adding the shift to the exponent avoids a separate scaling step that could truncate early:
  // "1e-05" with shift 9 becomes 1 x 10^4 = 10000.
  decimal.exponent += static_cast<long>(shift);
  return truncated_product(1, decimal, text);
}

eth::uint256 gwei_to_wei(double gwei) {
  if (!std::isfinite(gwei) || gwei < 0) {
    throw support::ValueError(fmt::format("Gas price must be a non-negative number of gwei, not {}",
                                          support::py::repr(gwei)));
  }
  return scaled_decimal(support::py::repr(gwei), 9);
}

eth::uint256 scale_wei(const eth::uint256& wei, double multiplier) {
  if (!std::isfinite(multiplier) || multiplier < 0) {
    throw support::ValueError(fmt::format("Gas multiplier must be a non-negative number, not {}",
                                          support::py::repr(multiplier)));
  }
  const std::string text = support::py::repr(multiplier);
  return truncated_product(cpp_int(eth::to_decimal(wei)), parse_decimal(text), text);
}

}  // namespace qel
