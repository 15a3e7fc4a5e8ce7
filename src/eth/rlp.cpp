/*
 * Encodes values as RLP and decodes RLP into a tree of Items. The append overloads reduce
 * integers, addresses and texts to byte strings, and strings and lists share one header writer.
 * Decoding makes one recursive pass in which a position moves forward through the input and each
 * list limits how far its children may read. It accepts only the shortest encoding of an item, so
 * what the encoder would write differently is a ValueError.
 */
#include "eth/rlp.hpp"

#include <fmt/format.h>

#include "support/errors.hpp"

namespace eth::rlp {

namespace {

constexpr std::uint8_t kString = 0x80;
constexpr std::uint8_t kList = 0xc0;
constexpr std::size_t kShortLimit = 56;  // payloads this long or longer use the long form

// A 3-byte string gets the single byte 0x83. A 1024-byte string uses the long form: the size
// 0x0400 takes two bytes, so the lead is 0x80 + 55 + 2 = 0xb9, followed by 04 00.
void append_header(Bytes& out, std::uint8_t base, std::size_t size) {
  if (size < kShortLimit) {
    out.push_back(static_cast<std::uint8_t>(base + size));
    return;
  }
  std::uint8_t length[8];
  std::size_t count = 0;
  // Collects the size with its lowest byte first; the loop below writes it in reverse, as RLP
  // lengths are big-endian.
  for (std::size_t rest = size; rest != 0; rest >>= 8) length[count++] = rest & 0xff;
  out.push_back(static_cast<std::uint8_t>(base + kShortLimit - 1 + count));
  for (std::size_t i = count; i > 0; --i) out.push_back(length[i - 1]);
}

[[noreturn]] void fail(std::size_t offset, std::string_view what) {
  throw support::ValueError(fmt::format("RLP: {} at byte {}", what, offset));
}

class Decoder {
 public:
  Decoder(ByteView input, std::size_t max_depth) : input_(input), max_depth_(max_depth) {}

  // Decodes the item at pos that must end by end; advances pos past it.
  Item item(std::size_t& pos, std::size_t end, std::size_t depth) {
    const std::size_t start = pos;
    if (pos >= end) fail(start, "item expected");
    const std::uint8_t lead = input_[pos++];
    // A byte below 0x80 is its own encoding and has no header.
    if (lead < kString) return Item::string({lead});

    const bool is_list = lead >= kList;
    const std::uint8_t base = is_list ? kList : kString;
    std::size_t size = lead - base;
    // From 56 up, the value counts length bytes instead of payload bytes: lead 0xb9 leaves 57, and
    // 57 - 55 = 2. The largest leads, 0xbf and 0xff, give 8, so the length fits 64 bits.
    if (size >= kShortLimit) size = long_length(pos, end, size - (kShortLimit - 1), start);
    // Comparing with the space left avoids computing pos + size, which could overflow for a huge
    // claimed size.
    if (size > end - pos) fail(start, "item runs past the end of its input");
    const std::size_t payload_end = pos + size;

    if (!is_list) {
      // 81 05 is refused because 05 alone says the same, while 81 80 is the right form for the
      // byte 0x80.
      if (size == 1 && input_[pos] < kString) fail(start, "single byte below 0x80 has a header");
      Item out = Item::string(Bytes(input_.begin() + static_cast<std::ptrdiff_t>(pos),
                                    input_.begin() + static_cast<std::ptrdiff_t>(payload_end)));
      pos = payload_end;
      return out;
    }
    // Bounds the recursion that input can cause. The outermost list counts as level one, so a
    // max_depth of 0 refuses any list.
    if (depth + 1 > max_depth_) {
      fail(start, fmt::format("lists nest deeper than {} levels", max_depth_));
    }
    // Children must end by payload_end, so none can read into what follows the list, and the loop
    // leaves pos exactly at its end.
    Item out = Item::list({});
    while (pos < payload_end) out.items.push_back(item(pos, payload_end, depth + 1));
    return out;
  }

 private:
  // Reads a long-form length of count bytes; it must be canonical.
  std::size_t long_length(std::size_t& pos, std::size_t end, std::size_t count,
                          std::size_t start) const {
    if (count > end - pos) fail(start, "length runs past the end of its input");
    // count is at least 1 here and was just checked against the space left, so this read is in
    // range.
    if (input_[pos] == 0) fail(start, "length has a leading zero byte");
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < count; ++i) size = size << 8 | input_[pos++];
    if (size < kShortLimit) fail(start, "long form used for a short length");
    // Compared while still 64 bits wide, so the cast below cannot cut off a large length where
    // size_t is narrower.
    if (size > end - pos) fail(start, "item runs past the end of its input");
    return static_cast<std::size_t>(size);
  }

  // A view only: the input must outlive the decoder, as it does within decode.
  ByteView input_;
  std::size_t max_depth_;
};

}  // namespace

void append(Bytes& out, ByteView bytes) {
  if (bytes.size() == 1 && bytes[0] < kString) {
    out.push_back(bytes[0]);
    return;
  }
  append_header(out, kString, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append(Bytes& out, std::string_view text) { append(out, as_bytes(text)); }

// Leading zero bytes are dropped, so zero becomes the empty string and is written as 0x80.
void append(Bytes& out, const uint256& value) {
  const Bytes32 word = to_big_endian(value);
  std::size_t first = 0;
  while (first < word.size() && word[first] == 0) ++first;
  append(out, ByteView(word).subspan(first));
}

void append(Bytes& out, std::uint64_t value) {
  std::uint8_t bytes[8];
  std::size_t count = 0;
  // Fills the buffer from its end, which leaves the used bytes in big-endian order: 1024 puts 04
  // in bytes[6] and 00 in bytes[7].
  for (std::uint64_t rest = value; rest != 0; rest >>= 8) bytes[7 - count++] = rest & 0xff;
  append(out, ByteView(bytes + 8 - count, count));
}

void append(Bytes& out, const Address& address) { append(out, ByteView(address.bytes())); }

void append(Bytes& out, const Item& item) {
  if (!item.is_list) {
    append(out, ByteView(item.bytes));
    return;
  }
  // The header states the payload's size, so the children are encoded into a buffer of their own
  // first.
  Bytes payload;
  for (const Item& child : item.items) append(payload, child);
  append_list_header(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
}

void append_list_header(Bytes& out, std::size_t payload_size) {
  append_header(out, kList, payload_size);
}

// Joins items that are already encoded; they are copied unchanged behind the list header.
Bytes encode_list(std::span<const Bytes> encoded_items) {
  std::size_t size = 0;
  for (const Bytes& item : encoded_items) size += item.size();
  Bytes out;
  // A header takes at most 9 bytes: the lead and 8 length bytes.
  out.reserve(size + 9);
  append_list_header(out, size);
  for (const Bytes& item : encoded_items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

Item decode(ByteView input, std::size_t max_depth) {
  Decoder decoder(input, max_depth);
  std::size_t pos = 0;
  Item item = decoder.item(pos, input.size(), 0);
  if (pos != input.size()) fail(pos, "trailing bytes after the item");
  return item;
}

uint256 to_uint256(const Item& item) {
  if (item.is_list) throw support::ValueError("RLP: a list where an integer was expected");
  if (item.bytes.size() > 32) {
    throw support::ValueError(
        fmt::format("RLP: an integer of {} bytes does not fit 256 bits", item.bytes.size()));
  }
  // Refuses even a single zero byte, since zero is the empty string, matching what append writes.
  if (!item.bytes.empty() && item.bytes[0] == 0) {
    throw support::ValueError("RLP: an integer with a leading zero byte");
  }
  return uint256_from_big_endian(item.bytes);
}

}  // namespace eth::rlp
