#include "eth/uint256.hpp"

#include "eth/word.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "support/errors.hpp"

namespace eth {

namespace {

__extension__ typedef unsigned __int128 Wide;  // products and carries of two limbs

constexpr std::size_t kLimbs = 4;

// Number of limbs up to the most significant non-zero one (0 for zero).
std::size_t used_limbs(const uint256& value) noexcept {
  std::size_t count = kLimbs;
  while (count > 0 && value.limbs[count - 1] == 0) --count;
  return count;
}

// value = value * factor + addend; false when the result does not fit 256 bits.
bool multiply_add(uint256& value, std::uint64_t factor, std::uint64_t addend) noexcept {
  std::uint64_t carry = addend;
  for (auto& limb : value.limbs) {
    const Wide product = static_cast<Wide>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  return carry == 0;
}

// Divides value by a one-limb divisor in place; returns the remainder.
std::uint64_t divide_by_limb(uint256& value, std::uint64_t divisor) noexcept {
  std::uint64_t remainder = 0;
  for (std::size_t i = used_limbs(value); i-- > 0;) {
    const std::uint64_t limb = value.limbs[i];
    if (remainder == 0) {  // a 64-bit division is enough, or none for a leading small limb
      value.limbs[i] = limb < divisor ? 0 : limb / divisor;
      remainder = limb < divisor ? limb : limb % divisor;
      continue;
    }
    // remainder < divisor, so the quotient fits one limb; the remainder follows from it
    // without a second 128-bit division.
    const auto quotient =
        static_cast<std::uint64_t>(((static_cast<Wide>(remainder) << 64) | limb) / divisor);
    value.limbs[i] = quotient;
    remainder = limb - quotient * divisor;
  }
  return remainder;
}

struct QuotientAndRemainder {
  uint256 quotient;
  uint256 remainder;
};

// Long division of limbs (Knuth, TAOCP vol. 2, 4.3.1, algorithm D) for divisors of two or
// more limbs: both are shifted so the divisor's top bit is set, which keeps each estimated
// quotient limb at most two above the true one.
QuotientAndRemainder divide_long(const uint256& a, const uint256& b, std::size_t n) noexcept {
  const std::size_t m = used_limbs(a);
  const int shift = std::countl_zero(b.limbs[n - 1]);
  const auto shifted_limb = [shift](const std::uint64_t* limbs, std::size_t i) {
    // Limb i of the shifted number; limbs[i - 1] supplies the bits shifted in.
    if (shift == 0) return limbs[i];
    return (limbs[i] << shift) | (i > 0 ? limbs[i - 1] >> (64 - shift) : 0);
  };
  std::uint64_t v[kLimbs] = {};
  for (std::size_t i = 0; i < n; ++i) v[i] = shifted_limb(b.limbs, i);
  std::uint64_t u[kLimbs + 1] = {};
  for (std::size_t i = 0; i < m; ++i) u[i] = shifted_limb(a.limbs, i);
  u[m] = shift == 0 ? 0 : a.limbs[m - 1] >> (64 - shift);

  QuotientAndRemainder result;
  const Wide kBase = Wide{1} << 64;
  for (std::size_t j = m - n + 1; j-- > 0;) {
    const Wide top = (static_cast<Wide>(u[j + n]) << 64) | u[j + n - 1];
    Wide estimate = top / v[n - 1];
    Wide rest = top % v[n - 1];
    while (estimate >= kBase || estimate * v[n - 2] > ((rest << 64) | u[j + n - 2])) {
      --estimate;
      rest += v[n - 1];
      if (rest >= kBase) break;
    }
    // u[j .. j+n] -= estimate * v, limb by limb.
    std::uint64_t carry = 0;
    bool borrow = false;
    for (std::size_t i = 0; i < n; ++i) {
      const Wide product = estimate * v[i] + carry;
      carry = static_cast<std::uint64_t>(product >> 64);
      const auto low = static_cast<std::uint64_t>(product);
      const std::uint64_t difference = u[i + j] - low;
      const bool under = u[i + j] < low;
      u[i + j] = difference - (borrow ? 1 : 0);
      borrow = under || difference < (borrow ? 1U : 0U);
    }
    const Wide owed = static_cast<Wide>(carry) + (borrow ? 1 : 0);
    const bool negative = u[j + n] < owed;
    u[j + n] = static_cast<std::uint64_t>(u[j + n] - owed);
    auto digit = static_cast<std::uint64_t>(estimate);
    if (negative) {  // one too many, rarely: add the divisor back
      --digit;
      bool add_carry = false;
      for (std::size_t i = 0; i < n; ++i) {
        const Wide sum = static_cast<Wide>(u[i + j]) + v[i] + (add_carry ? 1 : 0);
        u[i + j] = static_cast<std::uint64_t>(sum);
        add_carry = (sum >> 64) != 0;
      }
      u[j + n] += add_carry ? 1 : 0;
    }
    result.quotient.limbs[j] = digit;
  }
  for (std::size_t i = 0; i < n; ++i) {
    result.remainder.limbs[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (64 - shift));
  }
  return result;
}

// Number of limbs of a divisor; dividing by zero is a caller's bug, reported as an exception.
std::size_t divisor_limbs(const uint256& divisor) {
  const std::size_t count = used_limbs(divisor);
  if (count == 0) throw std::overflow_error("uint256 division by zero");
  return count;
}

}  // namespace

uint256::uint256(std::string_view text)
    : uint256(text.starts_with("0x") || text.starts_with("0X") ? uint256_from_hex(text)
                                                               : uint256_from_decimal(text)) {}

uint256::uint256(double value) {
  if (!(value >= 0 && value < 0x1p256)) {
    throw support::ValueError(fmt::format("{} does not fit a 256-bit integer", value));
  }
  if (value < 0x1p64) {
    limbs[0] = static_cast<std::uint64_t>(value);
    return;
  }
  int exponent = 0;
  const double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent
  // 53 significant bits, exactly, and then into place: no bits below them are set.
  *this = uint256(static_cast<std::uint64_t>(std::ldexp(mantissa, 53)))
          << static_cast<unsigned>(exponent - 53);
}

uint256::operator double() const noexcept {
  const std::size_t count = used_limbs(*this);
  if (count <= 1) return static_cast<double>(limbs[0]);
  // The top 64 bits, with any set bit below them folded into the lowest: that keeps the
  // rounding of the 64-to-53-bit conversion exact, ties included.
  const std::uint64_t high = limbs[count - 1];
  const std::uint64_t next = limbs[count - 2];
  const int lead = std::countl_zero(high);
  std::uint64_t top = lead == 0 ? high : (high << lead) | (next >> (64 - lead));
  bool dropped = (next << lead) != 0;
  for (std::size_t i = 0; i + 2 < count; ++i) dropped = dropped || limbs[i] != 0;
  if (dropped) top |= 1;
  // Scaling by a power of two is exact; 2^exponent is built from its bits (exponent <= 192).
  const auto exponent = static_cast<std::uint64_t>(64 * (count - 1) - static_cast<unsigned>(lead));
  return static_cast<double>(top) * std::bit_cast<double>((1023 + exponent) << 52);
}

uint256 operator*(const uint256& a, const uint256& b) noexcept {
  uint256 product;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; i + j < kLimbs; ++j) {
      const Wide partial =
          static_cast<Wide>(a.limbs[i]) * b.limbs[j] + product.limbs[i + j] + carry;
      product.limbs[i + j] = static_cast<std::uint64_t>(partial);
      carry = static_cast<std::uint64_t>(partial >> 64);
    }
  }
  return product;
}

// Division and remainder build their result in place: returning both through one struct
// costs more than the one-limb division itself.
uint256 operator/(const uint256& a, const uint256& b) {
  const std::size_t n = divisor_limbs(b);
  if (a < b) return 0;
  if (n > 1) return divide_long(a, b, n).quotient;
  uint256 quotient = a;
  divide_by_limb(quotient, b.limbs[0]);
  return quotient;
}

uint256 operator%(const uint256& a, const uint256& b) {
  const std::size_t n = divisor_limbs(b);
  if (a < b) return a;
  if (n > 1) return divide_long(a, b, n).remainder;
  uint256 quotient = a;
  return divide_by_limb(quotient, b.limbs[0]);
}

uint256 operator<<(const uint256& a, unsigned shift) noexcept {
  uint256 result;
  if (shift >= 256) return result;
  const unsigned limb_shift = shift / 64;
  const unsigned bit_shift = shift % 64;
  for (unsigned i = limb_shift; i < kLimbs; ++i) {
    std::uint64_t limb = a.limbs[i - limb_shift] << bit_shift;
    if (bit_shift != 0 && i > limb_shift) limb |= a.limbs[i - limb_shift - 1] >> (64 - bit_shift);
    result.limbs[i] = limb;
  }
  return result;
}

uint256 operator>>(const uint256& a, unsigned shift) noexcept {
  uint256 result;
  if (shift >= 256) return result;
  const unsigned limb_shift = shift / 64;
  const unsigned bit_shift = shift % 64;
  for (unsigned i = 0; i + limb_shift < kLimbs; ++i) {
    std::uint64_t limb = a.limbs[i + limb_shift] >> bit_shift;
    if (bit_shift != 0 && i + limb_shift + 1 < kLimbs) {
      limb |= a.limbs[i + limb_shift + 1] << (64 - bit_shift);
    }
    result.limbs[i] = limb;
  }
  return result;
}

int256::int256(std::string_view text) {
  const bool negative = text.starts_with('-');
  const uint256 magnitude(negative ? text.substr(1) : text);
  *this = negative ? -int256(magnitude) : int256(magnitude);
}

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
    if (!multiply_add(value, scale, chunk)) {
      throw support::ValueError(
          fmt::format("decimal number {} does not fit 256 bits", detail::quoted(text)));
    }
    pos += count;
  }
  return value;
}

std::string to_decimal(const uint256& value) {
  // 19 digits at a time, least significant first, each group zero-padded but the last.
  constexpr std::uint64_t kGroup = 10'000'000'000'000'000'000ULL;
  char digits[80];  // 2^256 - 1 has 78 digits
  char* end = digits + sizeof(digits);
  char* first = end;
  uint256 rest = value;
  do {
    std::uint64_t group = divide_by_limb(rest, kGroup);
    const bool last = rest.is_zero();
    for (int i = 0; i < 19 && (group != 0 || !last || first == end); ++i) {
      *--first = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  } while (!rest.is_zero());
  return std::string(first, end);
}

std::string to_decimal(const int256& value) {
  std::string text = to_decimal(value.magnitude());
  if (value.is_negative()) text.insert(text.begin(), '-');
  return text;
}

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
  uint256 value;
  for (std::size_t i = 0; i < significant.size(); ++i) {
    const std::size_t nibble = significant.size() - 1 - i;  // position from the low end
    value.limbs[nibble / 16] |= static_cast<std::uint64_t>(detail::hex_digit(significant[i]))
                                << (4 * (nibble % 16));
  }
  return value;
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

uint256 to_twos_complement(const int256& value) noexcept { return static_cast<uint256>(value); }

int256 from_twos_complement(const uint256& word) noexcept {
  if ((word.limbs[3] >> 63) == 0) return int256(word);
  return -int256(uint256(0) - word);  // -2^255 maps to itself and is still the magnitude
}

std::ostream& operator<<(std::ostream& out, const uint256& value) {
  return out << to_decimal(value);
}

std::ostream& operator<<(std::ostream& out, const int256& value) {
  return out << to_decimal(value);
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
