#pragma once
/// 32-byte big-endian words to and from 256-bit integers, limb by limb (hot paths inline).

#include <bit>
#include <cstdint>
#include <cstring>

#include "eth/uint256.hpp"

namespace eth {

using Limb = boost::multiprecision::limb_type;
static_assert(sizeof(Limb) == 8 && std::endian::native == std::endian::little,
              "words are converted as four byte-swapped 64-bit limbs");

/// Two's complement negation of four little-endian limbs, in place.
inline void negate_limbs(Limb (&limbs)[4]) noexcept {
  Limb carry = 1;
  for (auto& limb : limbs) {
    limb = ~limb + carry;
    carry = carry != 0 && limb == 0 ? 1 : 0;
  }
}

/// Reads the word at p into value (the codec's hot path; no temporaries).
[[gnu::always_inline]] inline void load_word(const std::uint8_t* p, uint256& value) noexcept {
  auto& backend = value.backend();
  backend.resize(4, 4);
  Limb* limbs = backend.limbs();
  for (std::size_t i = 0; i < 4; ++i) {
    Limb limb;
    std::memcpy(&limb, p + 24 - 8 * i, sizeof(limb));
    limbs[i] = __builtin_bswap64(limb);
  }
  backend.normalize();
}

[[nodiscard]] inline uint256 load_word(const std::uint8_t* p) noexcept {
  uint256 value;
  load_word(p, value);
  return value;
}

/// True when value < 2^bits.
[[nodiscard]] inline bool fits_bits(const uint256& value, unsigned bits) noexcept {
  const auto& backend = value.backend();
  const Limb* limbs = backend.limbs();
  for (std::size_t i = bits / 64; i < backend.size(); ++i) {
    const unsigned low = i == bits / 64 ? bits % 64 : 0;  // bits of this limb that may be set
    if ((limbs[i] >> low) != 0) return false;
  }
  return true;
}

/// Writes value as the word at out (32 bytes).
[[gnu::always_inline]] inline void store_word(const uint256& value, std::uint8_t* out) noexcept {
  const auto& backend = value.backend();
  const Limb* limbs = backend.limbs();
  const std::size_t size = backend.size();
  for (std::size_t i = 0; i < 4; ++i) {
    const Limb limb = __builtin_bswap64(i < size ? limbs[i] : 0);
    std::memcpy(out + 24 - 8 * i, &limb, sizeof(limb));
  }
}

/// Reads the word at p as a two's complement signed integer.
[[gnu::always_inline]] inline void load_signed_word(const std::uint8_t* p, int256& value) noexcept {
  Limb limbs[4];
  for (std::size_t i = 0; i < 4; ++i) {
    std::memcpy(&limbs[i], p + 24 - 8 * i, sizeof(Limb));
    limbs[i] = __builtin_bswap64(limbs[i]);
  }
  const bool negative = (limbs[3] >> 63) != 0;
  if (negative) negate_limbs(limbs);  // the magnitude
  auto& backend = value.backend();
  backend.resize(4, 4);
  std::memcpy(backend.limbs(), limbs, sizeof(limbs));
  backend.normalize();
  if (negative) backend.negate();
}

/// Writes value as a two's complement word at out; the caller has checked that it fits.
[[gnu::always_inline]] inline void store_signed_word(const int256& value,
                                                     std::uint8_t* out) noexcept {
  const auto& backend = value.backend();
  Limb limbs[4] = {};
  std::memcpy(limbs, backend.limbs(), backend.size() * sizeof(Limb));
  if (backend.isneg()) negate_limbs(limbs);
  for (std::size_t i = 0; i < 4; ++i) {
    const Limb limb = __builtin_bswap64(limbs[i]);
    std::memcpy(out + 24 - 8 * i, &limb, sizeof(limb));
  }
}

}  // namespace eth
