#include "eth/uint256.hpp"

#include "eth/word.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "support/errors.hpp"

namespace eth {

namespace {

constexpr std::size_t kLimbs = 4;  // eth::Limb is 64 bits (word.hpp)

// Builds a value from four little-endian-ordered 64-bit limbs.
uint256 from_limbs(const Limb (&limbs)[kLimbs]) noexcept {
  uint256 value;
  auto& backend = value.backend();
  backend.resize(kLimbs, kLimbs);
  std::memcpy(backend.limbs(), limbs, sizeof(limbs));
  backend.normalize();
  return value;
}

}  // namespace

uint256 uint256_from_decimal(std::string_view text) {
  if (text.empty()) throw support::ValueError("empty text is not a decimal number");
  // Digits are taken 19 at a time: 10^19 still fits one 64-bit limb.
  uint256 value = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t count = std::min<std::size_t>(19, text.size() - pos);
    std::uint64_t chunk = 0;
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') {
        throw support::ValueError(fmt::format("{} is not a decimal number", detail::quoted(text)));
      }
      chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
      scale *= 10;
    }
    // value * scale + chunk must stay below 2^256: check on a wider type.
    using Wide = boost::multiprecision::number<
        boost::multiprecision::cpp_int_backend<320, 320, boost::multiprecision::unsigned_magnitude,
                                               boost::multiprecision::unchecked, void>>;
    const Wide wide = Wide(value) * scale + chunk;
    if (wide > Wide(std::numeric_limits<uint256>::max())) {
      throw support::ValueError(
          fmt::format("decimal number {} does not fit 256 bits", detail::quoted(text)));
    }
    value = static_cast<uint256>(wide);
    pos += count;
  }
  return value;
}

std::string to_decimal(const uint256& value) { return value.str(); }

uint256 uint256_from_hex(std::string_view text) {
  std::string_view digits = detail::strip_0x(text);
  if (digits.empty()) {
    throw support::ValueError(fmt::format("{} is not a hex number", detail::quoted(text)));
  }
  const auto first = digits.find_first_not_of('0');
  const std::string_view significant =
      first == std::string_view::npos ? std::string_view{} : digits.substr(first);
  for (const char c : digits) {
    if (detail::hex_digit(c) < 0) {
      throw support::ValueError(fmt::format("{} is not a hex number", detail::quoted(text)));
    }
  }
  if (significant.size() > 64) {
    throw support::ValueError(
        fmt::format("hex number {} does not fit 256 bits", detail::quoted(text)));
  }
  Limb limbs[kLimbs] = {};
  for (std::size_t i = 0; i < significant.size(); ++i) {
    const std::size_t nibble = significant.size() - 1 - i;  // position from the low end
    limbs[nibble / 16] |= static_cast<Limb>(detail::hex_digit(significant[i]))
                          << (4 * (nibble % 16));
  }
  return from_limbs(limbs);
}

std::string to_hex(const uint256& value) {
  std::string text = to_hex(to_minimal_big_endian(value));  // "0x" and whole bytes
  if (text.size() == 2) return "0x0";
  if (text[2] == '0') text.erase(2, 1);  // quantities have no leading zero digit
  return text;
}

uint256 uint256_from_big_endian(ByteView bytes) {
  if (bytes.size() > 32) {
    throw support::ValueError(fmt::format("{} bytes do not fit a 256-bit integer", bytes.size()));
  }
  if (bytes.size() == 32) return load_word(bytes.data());
  std::uint8_t word[32] = {};
  std::copy(bytes.begin(), bytes.end(), word + 32 - bytes.size());  // empty views may be null
  return load_word(word);
}

void write_big_endian(const uint256& value, std::uint8_t* out) noexcept { store_word(value, out); }

Bytes32 to_big_endian(const uint256& value) noexcept {
  Bytes32 word;
  write_big_endian(value, word.data());
  return word;
}

Bytes to_minimal_big_endian(const uint256& value) {
  const Bytes32 word = to_big_endian(value);
  std::size_t first = 0;
  while (first < word.size() && word[first] == 0) ++first;
  return Bytes(word.begin() + static_cast<std::ptrdiff_t>(first), word.end());
}

uint256 to_twos_complement(const int256& value) noexcept {
  const uint256 magnitude = static_cast<uint256>(abs(value));
  return value < 0 ? static_cast<uint256>(~magnitude + 1) : magnitude;
}

int256 from_twos_complement(const uint256& word) noexcept {
  if (!bit_test(word, 255)) return static_cast<int256>(word);
  const uint256 magnitude = ~word + 1;  // -2^255 maps to itself and is still the magnitude
  return -static_cast<int256>(magnitude);
}

namespace literals {

uint256 operator""_u256(const char* text) {
  std::string view(text);
  std::erase(view, '\'');  // digit separators: 1'000'000_u256
  if (view.size() > 2 && view[0] == '0' && (view[1] == 'x' || view[1] == 'X')) {
    return uint256_from_hex(view);
  }
  return uint256_from_decimal(view);
}

}  // namespace literals
uint256 checked_add(const uint256& a, const uint256& b) {
  const uint256 sum = a + b;
  if (sum < a) {
    throw support::ValueError(
        fmt::format("{} + {} does not fit 256 bits", to_decimal(a), to_decimal(b)));
  }
  return sum;
}

}  // namespace eth
