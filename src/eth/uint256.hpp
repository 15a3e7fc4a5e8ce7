#pragma once
/// 256-bit integers of the EVM and their decimal, hexadecimal and big-endian forms.

#include <fmt/core.h>
#include <boost/multiprecision/cpp_int.hpp>

#include <string>
#include <string_view>

#include "eth/bytes.hpp"

namespace eth {

/// Unsigned 256-bit integer; arithmetic wraps modulo 2^256 like the EVM's.
using uint256 = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
    256, 256, boost::multiprecision::unsigned_magnitude, boost::multiprecision::unchecked, void>>;
/// Signed 256-bit integer (sign and magnitude; two's complement only in the byte forms).
using int256 = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
    256, 256, boost::multiprecision::signed_magnitude, boost::multiprecision::unchecked, void>>;

/// A decimal text of digits only (no sign, no spaces); a ValueError naming the text when it
/// is anything else or above 2^256 - 1.
[[nodiscard]] uint256 uint256_from_decimal(std::string_view text);
/// Exact decimal text.
[[nodiscard]] std::string to_decimal(const uint256& value);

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
    return fmt::formatter<std::string_view>::format(value.str(), ctx);
  }
};
