/*
 * Turns bytes into hex text and back, and prepares bad input for error messages. Both parsers
 * strip an optional prefix, check the digit count and then decode; a failure throws a ValueError
 * that shows the text through quoted.
 */
#include "eth/bytes.hpp"

#include <fmt/format.h>

#include "support/errors.hpp"

namespace eth {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::string to_hex(ByteView bytes) {
  std::string text(2 + bytes.size() * 2, '0');
  text[1] = 'x';
  char* out = text.data() + 2;
  for (const std::uint8_t byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0f];
  }
  return text;
}

Bytes from_hex(std::string_view text) {
  const std::string_view digits = detail::strip_0x(text);
  // decode_hex_digits steps by pairs and would skip an unpaired last digit, so "0xabc" has to be
  // refused before it.
  if (digits.size() % 2 != 0) {
    throw support::ValueError(
        fmt::format("hex text {} has an odd number of digits", detail::quoted(text)));
  }
  Bytes bytes(digits.size() / 2);
  if (!detail::decode_hex_digits(digits, bytes.data())) {
    throw support::ValueError(
        fmt::format("hex text {} has a non-hex character", detail::quoted(text)));
  }
  return bytes;
}

Bytes32 bytes32_from_hex(std::string_view text) {
  const std::string_view digits = detail::strip_0x(text);
  Bytes32 bytes{};
  // The size test runs first, so the decoder cannot write past the 32 bytes.
  if (digits.size() != 64 || !detail::decode_hex_digits(digits, bytes.data())) {
    throw support::ValueError(
        fmt::format("{} is not 32 bytes of hex (expected 64 hex digits)", detail::quoted(text)));
  }
  return bytes;
}

namespace detail {

void invalid_bytes32_literal() {}

std::string quoted(std::string_view text) {
  // Counts input bytes before escaping; one byte can become four characters, as a newline becomes
  // \x0a.
  constexpr std::size_t kShown = 80;
  std::string out = "\"";
  for (const char c : text.substr(0, kShown)) {
    // Plain char may be signed, and byte 0xc3 would then be formatted as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      out += fmt::format("\\x{:02x}", byte);  // control and non-ASCII bytes stay visible
    } else {
      out += c;
    }
  }
  out += '"';
  if (text.size() > kShown) out += fmt::format("... ({} characters)", text.size());
  return out;
}

}  // namespace detail
}  // namespace eth
