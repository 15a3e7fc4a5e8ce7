#pragma once
/// Recursive Length Prefix: Ethereum's serialisation of byte strings and nested lists.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/uint256.hpp"

namespace eth::rlp {

/// A decoded item: a byte string, or a list of items.
struct Item {
  bool is_list = false;
  Bytes bytes;              // the string's bytes; empty for a list
  std::vector<Item> items;  // the list's items; empty for a string

  [[nodiscard]] static Item string(Bytes bytes) { return {false, std::move(bytes), {}}; }
  [[nodiscard]] static Item list(std::vector<Item> items) { return {true, {}, std::move(items)}; }

  friend bool operator==(const Item&, const Item&) = default;
};

// Encoders append one item to out; encode() returns it on its own.
void append(Bytes& out, ByteView bytes);
void append(Bytes& out, std::string_view text);
/// Integers are their shortest big-endian bytes (zero is the empty string).
void append(Bytes& out, const uint256& value);
void append(Bytes& out, std::uint64_t value);
void append(Bytes& out, const Address& address);
void append(Bytes& out, const Item& item);
/// The header of a list whose items' encodings, payload_size bytes in all, follow it.
void append_list_header(Bytes& out, std::size_t payload_size);

template <typename T>
[[nodiscard]] Bytes encode(const T& value) {
  Bytes out;
  append(out, value);
  return out;
}

/// The list of the already encoded items, in order.
[[nodiscard]] Bytes encode_list(std::span<const Bytes> encoded_items);

/// Lists nested deeper than this are refused by decode().
inline constexpr std::size_t kMaxDepth = 32;

/// Decodes exactly one item filling the whole input, treating the input as hostile: every
/// length is checked against the bytes present, non-canonical forms (a long form for a
/// short length, leading zeros in a length, a single byte below 0x80 wrapped in a header)
/// and trailing bytes are refused, and lists may nest at most max_depth deep. Any fault
/// is a ValueError naming it and its byte offset.
[[nodiscard]] Item decode(ByteView input, std::size_t max_depth = kMaxDepth);

/// A decoded string read as an integer; a ValueError for a list, more than 32 bytes or a
/// leading zero byte (integers are always shortest).
[[nodiscard]] uint256 to_uint256(const Item& item);

}  // namespace eth::rlp
