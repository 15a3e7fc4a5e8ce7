#pragma once
/// 32-byte big-endian words to and from 256-bit integers, limb by limb (hot paths inline).

#include <bit>
#include <cstdint>
#include <cstring>

#include "eth/uint256.hpp"

namespace eth {

using Limb = std::uint64_t;
static_assert(std::endian::native == std::endian::little,
              "words are converted as four byte-swapped 64-bit limbs");

/// Reads the word at p into value (the codec's hot path; no temporaries).
[[gnu::always_inline]] inline void load_word(const std::uint8_t* p, uint256& value) noexcept {
  for (std::size_t i = 0; i < 4; ++i) {
    Limb limb;
    std::memcpy(&limb, p + 24 - 8 * i, sizeof(limb));
    value.limbs[i] = __builtin_bswap64(limb);
  }
}

[[nodiscard]] inline uint256 load_word(const std::uint8_t* p) noexcept {
  uint256 value;
  load_word(p, value);
  return value;
}

/// True when value < 2^bits.
[[nodiscard]] inline bool fits_bits(const uint256& value, unsigned bits) noexcept {
  for (std::size_t i = bits / 64; i < 4; ++i) {
    const unsigned low = i == bits / 64 ? bits % 64 : 0;  // bits of this limb that may be set
    if ((value.limbs[i] >> low) != 0) return false;
  }
  return true;
}

/// Writes value as the word at out (32 bytes).
[[gnu::always_inline]] inline void store_word(const uint256& value, std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < 4; ++i) {
    const Limb limb = __builtin_bswap64(value.limbs[i]);
    std::memcpy(out + 24 - 8 * i, &limb, sizeof(limb));
  }
}

/// Reads the word at p as a two's complement signed integer.
[[gnu::always_inline]] inline void load_signed_word(const std::uint8_t* p, int256& value) noexcept {
  const uint256 word = load_word(p);
  if ((word.limbs[3] >> 63) == 0) {
    value = int256(word);
  } else {
    value = -int256(uint256(0) - word);  // the magnitude; -2^255 is its own
  }
}

/// Writes value as a two's complement word at out; the caller has checked that it fits.
[[gnu::always_inline]] inline void store_signed_word(const int256& value,
                                                     std::uint8_t* out) noexcept {
  store_word(static_cast<uint256>(value), out);
}

}  // namespace eth
