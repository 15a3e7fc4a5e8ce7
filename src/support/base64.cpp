/*
 * Converts between bytes and URL-safe Base64 text. Encoding packs three bytes into a 24-bit group
 * and cuts it into four 6-bit indexes into the alphabet. Decoding looks each character up in a
 * reverse table, computed at compile time from that same alphabet, so the two directions cannot
 * disagree. It finishes every check before producing the first byte.
 */
#include "support/base64.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "support/errors.hpp"

namespace support::base64url {
namespace {

// A character's position is its 6-bit value. "=" is not in it, so padding anywhere but at the end
// is rejected as a bad character.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr int kNotBase64 = -1;

constexpr std::array<int, 256> make_values() {
  std::array<int, 256> values{};
  values.fill(kNotBase64);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    // Indexed through unsigned char, since a plain char may be negative for bytes from 0x80 up.
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return values;
}

constexpr std::array<int, 256> kValues = make_values();

}  // namespace

std::string encode(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as an addition because `bytes.size() - 3` would wrap around for inputs shorter than
  // three bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
        static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The absent bytes count as zero bits. "M" (0x4D) gives the indexes 19 and 16, hence "TQ==";
    // "Ma" gives "TWE=".
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) {
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

std::string decode(std::string_view text) {
  // Up to two "=" may close the text; without them the length tells how many are missing.
  std::size_t padding = 0;
  // A third "=" stays among the digits and fails the character check below.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::string_view digits = text.substr(0, text.size() - padding);
  // "TQ" and "TQ==" are both accepted, but the half-padded "TQ=" is not.
  if (padding > 0 && text.size() % 4 != 0) {
    throw ValueError(
        fmt::format("padded Base64 text has {} characters, not a multiple of 4", text.size()));
  }
  // A single leftover character carries 6 bits, too few for a byte.
  if (digits.size() % 4 == 1) {
    throw ValueError(fmt::format("Base64 text cannot have {} characters", digits.size()));
  }
  // Check everything before decoding, so a rejected key leaves no decoded bytes behind.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (kValues[static_cast<unsigned char>(digits[i])] == kNotBase64) {
      throw ValueError(fmt::format("Base64 text has a bad character at position {}", i));
    }
  }
  // The bits of the last character past the last byte must be zero, so that each byte
  // string has exactly one text.
  const std::size_t tail = digits.size() % 4;
  // Two characters hold 12 bits, one byte and 4 spare; three hold 18 bits, two bytes and 2 spare.
  // So "TQ" passes, as Q is 16 with its low four bits clear, while "TR" fails, as R is 17.
  const int spare_bits = tail == 2 ? 4 : tail == 3 ? 2 : 0;
  if (spare_bits > 0 &&
      (kValues[static_cast<unsigned char>(digits.back())] & ((1 << spare_bits) - 1)) != 0) {
    throw ValueError("Base64 text has set bits past its last byte");
  }
  std::string bytes;
  bytes.reserve(digits.size() * 3 / 4);
  std::uint32_t group = 0;
  int bits = 0;
  for (const char digit : digits) {
    group = (group << 6 | static_cast<std::uint32_t>(kValues[static_cast<unsigned char>(digit)])) &
            0xFFFFFF;
    bits += 6;
    // `bits` counts the bits not yet written out. For "TQ" the first character gives 6, too few;
    // the second makes 12, so 0x4D is written and 4 bits remain, which were checked to be zero.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 0xFF);
    }
  }
  return bytes;
}

}  // namespace support::base64url
