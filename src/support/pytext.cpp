#include "support/pytext.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace support::py {
namespace {

// Python writes a float in exponent form when its decimal point would sit before the fourth
// place after it or beyond the sixteenth digit.
constexpr int kSmallestFixedPoint = -4;
constexpr int kLargestFixedPoint = 16;

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

void require_digits(int digits) {
  if (digits < 0) throw ValueError(fmt::format("digits must be at least 0, got {}", digits));
}

}  // namespace

std::string repr(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // Shortest round-trip digits in the form "d[.ddd]e±XX"; the layout is then Python's.
  std::array<char, 32> buffer{};
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                        std::chars_format::scientific)
                              .ptr;
  const char* at = buffer.data();
  const bool negative = *at == '-';
  if (negative) ++at;
  std::array<char, 20> digits{};
  int count = 0;
  for (; *at != 'e'; ++at) {
    if (*at != '.') digits[static_cast<std::size_t>(count++)] = *at;
  }
  ++at;  // 'e'
  const bool exponent_negative = *at++ == '-';
  int exponent = 0;
  std::from_chars(at, end, exponent);
  if (exponent_negative) exponent = -exponent;

  const std::string_view all(digits.data(), static_cast<std::size_t>(count));
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  out.reserve(32);
  if (negative) out += '-';
  if (point <= kSmallestFixedPoint || point > kLargestFixedPoint) {
    out += all.front();
    if (count > 1) (out += '.') += all.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const auto magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += all;
  } else if (point >= count) {
    out += all;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    out += all.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += all.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string repr(std::optional<double> value) {
  return value ? repr(*value) : std::string(none_text);
}

std::string fixed(double value, int digits) {
  require_digits(digits);
  if (!std::isfinite(value)) return non_finite_text(value);
  // std::to_chars rounds on the exact binary value and breaks exact ties to even, like Python.
  const auto write = [&](char* begin, char* end) {
    return std::to_chars(begin, end, value, std::chars_format::fixed, digits);
  };
  std::array<char, 64> small{};
  if (const auto [end, error] = write(small.data(), small.data() + small.size());
      error == std::errc()) {
    return std::string(small.data(), end);
  }
  // Sign, the 309 digits of the largest double, the point and the places.
  std::string out(
      std::numeric_limits<double>::max_exponent10 + 3 + static_cast<std::size_t>(digits), '\0');
  out.resize(static_cast<std::size_t>(write(out.data(), out.data() + out.size()).ptr - out.data()));
  return out;
}

double round(double value, int digits) {
  require_digits(digits);
  if (!std::isfinite(value)) return value;
  // Beyond this many places every double is already exact (Python stops at the same bound).
  constexpr int kExactPlaces = 323;
  if (digits > kExactPlaces) return value;
  const auto text = fixed(value, digits);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  // A negative value that rounds to zero stays -0.0, as in Python.
  return std::copysign(rounded, value);
}

double round(double value) noexcept {
  if (!std::isfinite(value)) return value;
  const double nearest = std::round(value);  // halves away from zero
  if (std::fabs(nearest - value) == 0.5 && std::fmod(nearest, 2.0) != 0.0) {
    return nearest - std::copysign(1.0, value);
  }
  return nearest;
}

}  // namespace support::py
