#pragma once
/// Byte strings of chain data and their "0x" hexadecimal text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eth {

using Bytes = std::vector<std::uint8_t>;
using Bytes32 = std::array<std::uint8_t, 32>;
/// Read-only view of any contiguous bytes (Bytes, Bytes32, Address bytes, a slice).
using ByteView = std::span<const std::uint8_t>;

/// Lower-case hexadecimal text with a "0x" prefix; "0x" for no bytes.
[[nodiscard]] std::string to_hex(ByteView bytes);

/// Bytes of a hexadecimal text, "0x" optional, digits of either case. An odd number of
/// digits or a non-hex character is a ValueError naming the text.
[[nodiscard]] Bytes from_hex(std::string_view text);

/// Exactly 32 bytes of hexadecimal text ("0x" optional); any other length is a ValueError.
[[nodiscard]] Bytes32 bytes32_from_hex(std::string_view text);

/// The bytes of a text, as they are (for hashing a signature text and the like).
[[nodiscard]] inline ByteView as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

namespace detail {

/// Value of one hexadecimal digit, or -1 when the character is none.
[[nodiscard]] constexpr int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Decodes pairs of hex digits (an even count) into out; false on a non-hex character.
[[nodiscard]] constexpr bool decode_hex_digits(std::string_view digits,
                                               std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]);
    const int low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

/// The text without a leading "0x" or "0X".
[[nodiscard]] constexpr std::string_view strip_0x(std::string_view text) noexcept {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return text.substr(2);
  }
  return text;
}

/// A bad input as it goes into an error text: quoted, long inputs shortened so that a
/// hostile reply cannot blow up a log line.
[[nodiscard]] std::string quoted(std::string_view text);

void invalid_bytes32_literal();  // not constexpr: reaching it stops compilation

}  // namespace detail

namespace literals {

/// "0x…"_bytes32: exactly 32 bytes of hex ("0x" optional), checked at compile time.
[[nodiscard]] consteval Bytes32 operator""_bytes32(const char* text, std::size_t size) {
  const std::string_view digits = detail::strip_0x({text, size});
  Bytes32 bytes{};
  if (digits.size() != 64 || !detail::decode_hex_digits(digits, bytes.data())) {
    detail::invalid_bytes32_literal();
  }
  return bytes;
}

/// "0x0102"_hex: the bytes of a hexadecimal text (a ValueError when it is not one).
[[nodiscard]] inline Bytes operator""_hex(const char* text, std::size_t size) {
  return from_hex({text, size});
}

}  // namespace literals
}  // namespace eth
