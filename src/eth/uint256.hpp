#pragma once
/// 256-bit integers of the EVM and their decimal, hexadecimal and big-endian forms.

#include <fmt/core.h>

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "eth/bytes.hpp"

namespace eth {

namespace detail {
/// The built-in integer types, bool aside.
template <typename T>
concept BuiltInInteger = std::integral<T> && !std::same_as<T, bool>;
}  // namespace detail

/// Unsigned 256-bit integer; arithmetic wraps modulo 2^256 like the EVM's. Division and
/// remainder by zero throw std::overflow_error.
class uint256 {
 public:
  /// Four 64-bit limbs, least significant first. Every bit pattern is a value, so the word
  /// codecs read and write them directly.
  std::uint64_t limbs[4] = {};

  constexpr uint256() noexcept = default;
  /// From any built-in integer, implicitly as between built-in integers; a negative value
  /// wraps to its two's complement (-1 is 2^256 - 1).
  template <detail::BuiltInInteger T>
  constexpr uint256(T value) noexcept  // NOLINT(google-explicit-constructor)
      : limbs{static_cast<std::uint64_t>(value), sign_fill(value), sign_fill(value),
              sign_fill(value)} {}
  /// Decimal digits, or hexadecimal after "0x"; a ValueError naming the text otherwise.
  explicit uint256(std::string_view text);
  /// The whole part of a double; a ValueError when it is not a number or outside [0, 2^256).
  explicit uint256(double value);

  [[nodiscard]] constexpr bool is_zero() const noexcept {
    return (limbs[0] | limbs[1] | limbs[2] | limbs[3]) == 0;
  }
  constexpr explicit operator bool() const noexcept { return !is_zero(); }
  /// The low bits, as in a narrowing conversion between built-in integers.
  template <detail::BuiltInInteger T>
  constexpr explicit operator T() const noexcept {
    return static_cast<T>(limbs[0]);
  }
  /// The nearest double (ties to even), as a correctly rounded conversion gives.
  explicit operator double() const noexcept;

  friend constexpr bool operator==(const uint256& a, const uint256& b) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(const uint256& a, const uint256& b) noexcept {
    for (int i = 3; i >= 0; --i) {
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] <=> b.limbs[i];
    }
    return std::strong_ordering::equal;
  }

  friend constexpr uint256 operator+(const uint256& a, const uint256& b) noexcept {
    uint256 sum;
    bool carry = false;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t partial = a.limbs[i] + b.limbs[i];
      sum.limbs[i] = partial + (carry ? 1 : 0);
      carry = partial < a.limbs[i] || sum.limbs[i] < partial;
    }
    return sum;
  }
  friend constexpr uint256 operator-(const uint256& a, const uint256& b) noexcept {
    uint256 difference;
    bool borrow = false;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t partial = a.limbs[i] - b.limbs[i];
      difference.limbs[i] = partial - (borrow ? 1 : 0);
      borrow = a.limbs[i] < b.limbs[i] || partial < (borrow ? 1U : 0U);
    }
    return difference;
  }
  friend uint256 operator*(const uint256& a, const uint256& b) noexcept;
  friend uint256 operator/(const uint256& a, const uint256& b);
  friend uint256 operator%(const uint256& a, const uint256& b);

  friend uint256 operator<<(const uint256& a, unsigned shift) noexcept;
  friend uint256 operator>>(const uint256& a, unsigned shift) noexcept;

  friend constexpr uint256 operator&(const uint256& a, const uint256& b) noexcept {
    return from_limbs(a.limbs[0] & b.limbs[0], a.limbs[1] & b.limbs[1], a.limbs[2] & b.limbs[2],
                      a.limbs[3] & b.limbs[3]);
  }
  friend constexpr uint256 operator|(const uint256& a, const uint256& b) noexcept {
    return from_limbs(a.limbs[0] | b.limbs[0], a.limbs[1] | b.limbs[1], a.limbs[2] | b.limbs[2],
                      a.limbs[3] | b.limbs[3]);
  }
  friend constexpr uint256 operator^(const uint256& a, const uint256& b) noexcept {
    return from_limbs(a.limbs[0] ^ b.limbs[0], a.limbs[1] ^ b.limbs[1], a.limbs[2] ^ b.limbs[2],
                      a.limbs[3] ^ b.limbs[3]);
  }
  friend constexpr uint256 operator~(const uint256& a) noexcept {
    return from_limbs(~a.limbs[0], ~a.limbs[1], ~a.limbs[2], ~a.limbs[3]);
  }

  constexpr uint256& operator+=(const uint256& b) noexcept { return *this = *this + b; }
  constexpr uint256& operator-=(const uint256& b) noexcept { return *this = *this - b; }
  uint256& operator*=(const uint256& b) noexcept { return *this = *this * b; }
  uint256& operator/=(const uint256& b) { return *this = *this / b; }
  uint256& operator%=(const uint256& b) { return *this = *this % b; }
  uint256& operator<<=(unsigned shift) noexcept { return *this = *this << shift; }
  uint256& operator>>=(unsigned shift) noexcept { return *this = *this >> shift; }
  constexpr uint256& operator&=(const uint256& b) noexcept { return *this = *this & b; }
  constexpr uint256& operator|=(const uint256& b) noexcept { return *this = *this | b; }
  constexpr uint256& operator^=(const uint256& b) noexcept { return *this = *this ^ b; }
  constexpr uint256& operator++() noexcept { return *this += 1; }
  constexpr uint256& operator--() noexcept { return *this -= 1; }
  constexpr uint256 operator++(int) noexcept {
    const uint256 old = *this;
    ++*this;
    return old;
  }
  constexpr uint256 operator--(int) noexcept {
    const uint256 old = *this;
    --*this;
    return old;
  }

 private:
  template <std::integral T>
  static constexpr std::uint64_t sign_fill(T value) noexcept {
    if constexpr (std::signed_integral<T>) {
      return value < 0 ? ~std::uint64_t{0} : 0;
    } else {
      return 0;
    }
  }
  static constexpr uint256 from_limbs(std::uint64_t l0, std::uint64_t l1, std::uint64_t l2,
                                      std::uint64_t l3) noexcept {
    uint256 value;
    value.limbs[0] = l0;
    value.limbs[1] = l1;
    value.limbs[2] = l2;
    value.limbs[3] = l3;
    return value;
  }
};

/// Signed 256-bit integer held as sign and magnitude, from -(2^256 - 1) to 2^256 - 1; two's
/// complement only in the byte forms. A magnitude beyond 256 bits wraps modulo 2^256.
class int256 {
 public:
  constexpr int256() noexcept = default;
  template <detail::BuiltInInteger T>
  constexpr int256(T value) noexcept  // NOLINT(google-explicit-constructor)
      : int256(magnitude_of(value), is_below_zero(value)) {}
  /// The non-negative value of that magnitude.
  constexpr explicit int256(const uint256& magnitude) noexcept : magnitude_(magnitude) {}
  /// Decimal digits, or hexadecimal after "0x", with an optional leading '-'; a ValueError
  /// naming the text otherwise.
  explicit int256(std::string_view text);

  [[nodiscard]] constexpr bool is_negative() const noexcept { return negative_; }
  [[nodiscard]] constexpr const uint256& magnitude() const noexcept { return magnitude_; }
  /// The value modulo 2^256 (a negative value gives its two's complement word).
  constexpr explicit operator uint256() const noexcept {
    return negative_ ? uint256(0) - magnitude_ : magnitude_;
  }
  /// The low bits of the two's complement word, as in a narrowing conversion between
  /// built-in integers.
  template <detail::BuiltInInteger T>
  constexpr explicit operator T() const noexcept {
    return static_cast<T>(static_cast<uint256>(*this).limbs[0]);
  }

  friend constexpr bool operator==(const int256& a, const int256& b) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(const int256& a, const int256& b) noexcept {
    if (a.negative_ != b.negative_) {
      return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.negative_ ? b.magnitude_ <=> a.magnitude_ : a.magnitude_ <=> b.magnitude_;
  }

  friend constexpr int256 operator-(const int256& a) noexcept {
    return int256(a.magnitude_, !a.negative_);
  }
  friend constexpr int256 operator+(const int256& a, const int256& b) noexcept {
    if (a.negative_ == b.negative_) return int256(a.magnitude_ + b.magnitude_, a.negative_);
    if (a.magnitude_ >= b.magnitude_) return int256(a.magnitude_ - b.magnitude_, a.negative_);
    return int256(b.magnitude_ - a.magnitude_, b.negative_);
  }
  friend constexpr int256 operator-(const int256& a, const int256& b) noexcept { return a + -b; }
  /// The magnitude shifted, the sign kept.
  friend int256 operator<<(const int256& a, unsigned shift) noexcept {
    return int256(a.magnitude_ << shift, a.negative_);
  }

 private:
  // Zero is never negative, so that the defaulted == compares values.
  constexpr int256(const uint256& magnitude, bool negative) noexcept
      : magnitude_(magnitude), negative_(negative && !magnitude.is_zero()) {}

  template <std::integral T>
  static constexpr bool is_below_zero(T value) noexcept {
    if constexpr (std::signed_integral<T>) {
      return value < 0;
    } else {
      return false;
    }
  }
  template <std::integral T>
  static constexpr uint256 magnitude_of(T value) noexcept {
    const auto bits = static_cast<std::uint64_t>(value);
    return is_below_zero(value) ? uint256(0 - bits) : uint256(bits);  // no overflow at the minimum
  }

  uint256 magnitude_;
  bool negative_ = false;
};

/// A decimal text of digits only (no sign, no spaces); a ValueError naming the text when it
/// is anything else or above 2^256 - 1.
[[nodiscard]] uint256 uint256_from_decimal(std::string_view text);
/// Exact decimal text.
[[nodiscard]] std::string to_decimal(const uint256& value);
/// Exact decimal text, with a leading '-' when negative.
[[nodiscard]] std::string to_decimal(const int256& value);

/// Hexadecimal text, "0x" optional, at least one digit, leading zeros allowed; a ValueError
/// naming the text when it is anything else or above 2^256 - 1.
[[nodiscard]] uint256 uint256_from_hex(std::string_view text);
/// Shortest "0x" hexadecimal text ("0x0" for zero), the form of JSON-RPC quantities.
[[nodiscard]] std::string to_hex(const uint256& value);

/// Big-endian bytes, at most 32 of them (fewer are left-padded with zeros); more than 32
/// is a ValueError.
[[nodiscard]] uint256 uint256_from_big_endian(ByteView bytes);
/// The 32-byte big-endian word.
[[nodiscard]] Bytes32 to_big_endian(const uint256& value) noexcept;
/// Writes the 32-byte big-endian word to out (which must have room for 32 bytes).
void write_big_endian(const uint256& value, std::uint8_t* out) noexcept;
/// Shortest big-endian bytes: none for zero, no leading zero byte otherwise.
[[nodiscard]] Bytes to_minimal_big_endian(const uint256& value);

/// a + b for amounts, where wrapping would be a wrong balance: a ValueError naming both when
/// the sum does not fit 256 bits (plain `+` wraps modulo 2^256).
[[nodiscard]] uint256 checked_add(const uint256& a, const uint256& b);

/// The 256-bit two's complement word of a signed value, and back.
[[nodiscard]] uint256 to_twos_complement(const int256& value) noexcept;
[[nodiscard]] int256 from_twos_complement(const uint256& word) noexcept;

/// Decimal text on streams (test failure messages, readable dumps).
std::ostream& operator<<(std::ostream& out, const uint256& value);
std::ostream& operator<<(std::ostream& out, const int256& value);

namespace literals {

/// 1000_u256, 0xff_u256: a 256-bit constant, decimal or "0x" hexadecimal.
[[nodiscard]] uint256 operator""_u256(const char* text);

}  // namespace literals
}  // namespace eth

/// 256-bit integers format as exact decimal text.
template <>
struct fmt::formatter<eth::uint256> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const eth::uint256& value, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(eth::to_decimal(value), ctx);
  }
};

template <>
struct fmt::formatter<eth::int256> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const eth::int256& value, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(eth::to_decimal(value), ctx);
  }
};
