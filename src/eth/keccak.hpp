#pragma once
/// Keccak-256 (the pre-standard SHA-3 of Ethereum), function selectors and event topics.

#include <array>
#include <cstdint>
#include <string_view>

#include "eth/bytes.hpp"

namespace eth {

/// The first four bytes of the Keccak-256 of a function's signature.
using Selector = std::array<std::uint8_t, 4>;

/// Keccak-256 with the original padding (not NIST SHA3-256, which pads differently).
[[nodiscard]] Bytes32 keccak256(ByteView data) noexcept;
/// Keccak-256 of a text's bytes.
[[nodiscard]] inline Bytes32 keccak256(std::string_view text) noexcept {
  return keccak256(as_bytes(text));
}

/// Selector of a canonical function signature, e.g. "transfer(address,uint256)".
[[nodiscard]] Selector selector(std::string_view signature) noexcept;
/// Topic 0 of an event with a canonical signature, e.g. "Transfer(address,address,uint256)".
[[nodiscard]] inline Bytes32 event_topic(std::string_view signature) noexcept {
  return keccak256(signature);
}

}  // namespace eth
