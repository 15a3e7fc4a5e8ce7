/*
 * Turns ABI-encoded bytes into values and refuses data that does not fit the types. The public
 * functions all end in decode_list, which reads the data as one tuple starting at byte 0. Its
 * Decoder walks the types recursively: sequence goes through the heads of a tuple or array, value
 * reads a single item and calls sequence again for nested ones. All levels draw on one budget of
 * output bytes derived from the data size. A fault anywhere is thrown as Malformed and leaves
 * decode_list as a ValueError that names the parameter types.
 */
#include "eth/abi/decode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "eth/word.hpp"
#include "support/errors.hpp"

namespace eth::abi {
namespace {

// A fault in the data; turned into a ValueError naming the types at the top.
struct Malformed {
  std::string why;
};

[[noreturn]] void malformed(std::string why) { throw Malformed{std::move(why)}; }

// Charged by sequence for each item whatever its type; blob adds the length of bytes and strings
// on top.
constexpr std::size_t kValueCost = 32;

// Meant for a single decoding: the budget only shrinks, so a second one would start with what the
// first has left.
class Decoder {
 public:
  // For 100 bytes of data the budget is 8 * 100 + 65536 = 66336 bytes.
  explicit Decoder(ByteView data)
      : data_(data), budget_(kDecodeFactor * data.size() + kDecodeSlack) {}

  // Components of a tuple, or elements of an array, whose heads start at base.
  [[nodiscard]] List sequence(const Type& type, std::size_t count, std::size_t base) {
    const bool is_tuple = type.kind() == Kind::tuple;
    const std::size_t head_bytes =
        is_tuple ? type.inner_head_size() : count * type.element().head_size();
    // This one check covers all heads, which is why unsigned_words can read its words without
    // checking again.
    need(base, head_bytes, "heads");
    // Charged before the reserve below, so a count beyond the budget is refused without
    // allocating.
    charge(count * kValueCost);
    List list;
    list.items.reserve(count);
    if (is_tuple) list.names = type.shared_names();
    if (!is_tuple && type.element().kind() == Kind::unsigned_integer) {
      unsigned_words(type.element(), count, base, list.items);
      return list;
    }
    std::size_t head = base;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& child = is_tuple ? type.components()[i] : type.element();
      if (child.is_dynamic()) {
        // Offsets count from the start of this sequence's heads, not from the start of the data.
        // For an array whose length word is at byte 32, base is 64, and an offset of 64 leads to
        // byte 128.
        const auto offset = word_as_size(head, "offset");
        // Cannot wrap around, because the check of the heads has shown that base lies within the
        // data.
        if (offset > data_.size() - base) {
          malformed(fmt::format("offset {} at byte {} points past the end of the data ({} bytes)",
                                offset, head, data_.size()));
        }
        list.items.push_back(value(child, base + offset));
      } else if (child.kind() == Kind::unsigned_integer) {
        // The commonest values, built in place: no temporary to copy.
        check_unsigned(child, head);
        load_word(data_.data() + head,
                  std::get<uint256>(list.items.emplace_back(uint256()).storage()));
      } else if (child.kind() == Kind::signed_integer) {
        check_signed(child, head);
        load_signed_word(data_.data() + head,
                         std::get<int256>(list.items.emplace_back(int256()).storage()));
      } else {
        list.items.push_back(value(child, head));
      }
      // A dynamic child takes one offset word here, a static one its whole size. In (uint256[2],
      // bytes) the head of the second component is therefore at base + 64.
      head += child.head_size();
    }
    return list;
  }

 private:
  // For a static type the position is that of the head itself; for a dynamic one it is the place
  // its offset points to.
  [[nodiscard]] Value value(const Type& type, std::size_t at) {
    switch (type.kind()) {
      case Kind::unsigned_integer:
        return unsigned_integer(type, at);
      case Kind::signed_integer:
        return signed_integer(type, at);
      case Kind::address:
        need(at, 32, "address");
        // An address fills the low 20 bytes of its word, so the 12 before it must be zero.
        if (!zero(at, 12)) malformed(fmt::format("address at byte {} has dirty high bytes", at));
        {
          Address::Raw raw;
          std::memcpy(raw.data(), data_.data() + at + 12, raw.size());
          return Address(raw);
        }
      case Kind::boolean:
        need(at, 32, "bool");
        if (!zero(at, 31) || data_[at + 31] > 1) {
          malformed(fmt::format("bool at byte {} is neither 0 nor 1", at));
        }
        return data_[at + 31] == 1;
      case Kind::fixed_bytes:
        need(at, 32, type);
        // Fixed bytes stand at the front of the word, unlike numbers: a bytes4 takes the first 4
        // bytes and the other 28 must be zero.
        if (!zero(at + type.size(), 32 - type.size())) {
          malformed(fmt::format("{} at byte {} has dirty padding", type.canonical(), at));
        }
        return Bytes(data_.begin() + static_cast<std::ptrdiff_t>(at),
                     data_.begin() + static_cast<std::ptrdiff_t>(at + type.size()));
      case Kind::bytes: {
        const auto [begin, size] = blob(at);
        return Bytes(data_.begin() + static_cast<std::ptrdiff_t>(begin),
                     data_.begin() + static_cast<std::ptrdiff_t>(begin + size));
      }
      case Kind::string: {
        const auto [begin, size] = blob(at);
        return std::string(reinterpret_cast<const char*>(data_.data()) + begin, size);
      }
      case Kind::fixed_array:
      case Kind::tuple:
        // The items stand in place from here on, without a length word, so the count comes from
        // the type.
        return Value(sequence(type, type.length(), at));
      case Kind::dynamic_array: {
        const auto count = word_as_size(at, "array length");
        // Lies within the data, because word_as_size has checked the whole word before it; the
        // subtraction below relies on this.
        const auto start = at + 32;
        const auto element_size = type.element().head_size();
        // Each element needs its head in the data; zero-size elements are bounded by the
        // output limit, charged before anything is allocated.
        if (element_size > 0 && count > (data_.size() - start) / element_size) {
          malformed(fmt::format("array length {} at byte {} exceeds the data ({} bytes)", count, at,
                                data_.size()));
        }
        // Only compared here; sequence takes the amount off the budget. Dividing the budget avoids
        // a product that could overflow.
        if (count > budget_ / kValueCost) {
          malformed(fmt::format("array length {} at byte {} exceeds the output limit", count, at));
        }
        return Value(sequence(type, count, start));
      }
    }
    return {};
  }

  // Arrays of uintN, the commonest results, decoded in one tight loop; the caller has checked
  // that the words lie in the data.
  void unsigned_words(const Type& type, std::size_t count, std::size_t base,
                      std::vector<Value>& out) {
    // The bytes above the value's width: 31 for uint8 and 0 for uint256, where there is nothing to
    // test.
    const auto high_bytes = (256 - type.bits()) / 8;
    for (std::size_t i = 0; i < count; ++i) {
      const auto at = base + 32 * i;
      if (high_bytes > 0 && !zero(at, high_bytes)) {
        malformed(fmt::format("{} at byte {} is out of range", type.canonical(), at));
      }
      load_word(data_.data() + at, std::get<uint256>(out.emplace_back(uint256()).storage()));
    }
  }

  [[nodiscard]] Value unsigned_integer(const Type& type, std::size_t at) {
    check_unsigned(type, at);
    return load_word(data_.data() + at);
  }

  [[gnu::always_inline]] void check_unsigned(const Type& type, std::size_t at) const {
    need(at, 32, type);
    const auto high_bytes = (256 - type.bits()) / 8;
    if (!zero(at, high_bytes)) {
      malformed(fmt::format("{} at byte {} is out of range", type.canonical(), at));
    }
  }

  [[nodiscard]] Value signed_integer(const Type& type, std::size_t at) {
    check_signed(type, at);
    int256 value;
    load_signed_word(data_.data() + at, value);
    return value;
  }

  void check_signed(const Type& type, std::size_t at) const {
    need(at, 32, type);
    // Two's complement: the bytes above the width must all repeat the sign bit.
    const auto high_bytes = (256 - type.bits()) / 8;
    // The sign is the top bit of the value's own highest byte. For int8 that is byte 31 of the
    // word: a word holding 128 has 0x80 there, so the 31 bytes before it would have to be 0xff,
    // and as they are 0 the word is refused. A word holding -128 has them and passes.
    const std::uint8_t sign = (data_[at + high_bytes] & 0x80) != 0 ? 0xff : 0x00;
    for (std::size_t i = 0; i < high_bytes; ++i) {
      if (data_[at + i] != sign) {
        malformed(fmt::format("{} at byte {} is out of range", type.canonical(), at));
      }
    }
  }

  // Start and size of the bytes of a length-prefixed blob at `at`.
  [[nodiscard]] std::pair<std::size_t, std::size_t> blob(std::size_t at) {
    const auto size = word_as_size(at, "length");
    const auto begin = at + 32;
    // The length word has been checked, so begin is at most the data size and the subtraction
    // cannot wrap.
    if (size > data_.size() - begin) {
      malformed(
          fmt::format("length {} at byte {} exceeds the data ({} bytes)", size, at, data_.size()));
    }
    // Charged before the caller copies the bytes, and again for each offset that leads to the same
    // blob.
    charge(size);
    return {begin, size};
  }

  // The 32-byte word at `at` as a size; anything above the data size cannot be valid.
  [[nodiscard]] std::size_t word_as_size(std::size_t at, std::string_view what) {
    need(at, 32, what);
    // With the upper 24 bytes zero the rest fits into 64 bits, so the loop below loses nothing.
    if (!zero(at, 24)) malformed(fmt::format("{} at byte {} is too large", what, at));
    std::uint64_t value = 0;
    // Big-endian: final bytes 0x01 0x00 give 1 * 256 + 0 = 256.
    for (std::size_t i = 24; i < 32; ++i) value = value << 8 | data_[at + i];
    if (value > data_.size()) {
      malformed(fmt::format("{} {} at byte {} exceeds the data ({} bytes)", what, value, at,
                            data_.size()));
    }
    return static_cast<std::size_t>(value);
  }

  void need(std::size_t at, std::size_t size, std::string_view what) const {
    // Compares by subtraction, because at + size could wrap around and pass. With 100 bytes of
    // data, 32 bytes at position 96 fail, since only 4 are left.
    if (at > data_.size() || size > data_.size() - at) too_short(at, size, what);
  }
  // The type's text is made only when the data is short.
  void need(std::size_t at, std::size_t size, const Type& type) const {
    if (at > data_.size() || size > data_.size() - at) too_short(at, size, type.canonical());
  }
  [[noreturn]] void too_short(std::size_t at, std::size_t size, std::string_view what) const {
    malformed(fmt::format("data too short: {} needs {} bytes at byte {}, data is {} bytes", what,
                          size, at, data_.size()));
  }

  // Does no bounds check of its own, so callers must have called need for the range first. An
  // empty range counts as zero.
  [[nodiscard]] bool zero(std::size_t at, std::size_t size) const noexcept {
    const auto* p = data_.data() + at;
    return std::all_of(p, p + size, [](std::uint8_t b) { return b == 0; });
  }

  void charge(std::size_t cost) {
    // Tested before the subtraction, since an unsigned budget would otherwise wrap to a huge value
    // and lift the limit.
    if (cost > budget_) {
      malformed(fmt::format("decoded output would exceed {} bytes for {} bytes of data",
                            kDecodeFactor * data_.size() + kDecodeSlack, data_.size()));
    }
    budget_ -= cost;
  }

  // A view, so the bytes must outlive the decoder. Positions in error texts count from its start,
  // also for nested values.
  ByteView data_;
  std::size_t budget_;
};

List decode_list(const Type& params, ByteView data) {
  // A mistake of the calling code rather than of the data, hence not a ValueError.
  if (params.kind() != Kind::tuple) throw std::logic_error("ABI parameter list must be a tuple");
  try {
    return Decoder(data).sequence(params, params.length(), 0);
  } catch (const Malformed& fault) {
    throw support::ValueError(
        fmt::format("malformed ABI data for {}: {}", params.canonical(), fault.why));
  }
}

}  // namespace

Value decode(const Type& params, ByteView data) { return Value(decode_list(params, data)); }

Value decode(const std::vector<Type>& types, ByteView data) {
  return decode(Type::tuple(types), data);
}

// Wraps the type in a tuple of one, so a dynamic value is expected behind an offset word. The list
// has one item per component, so front is always there.
Value decode_value(const Type& type, ByteView data) {
  return std::move(decode_list(Type::tuple({type}), data).items.front());
}

Value decode_result(const Function& function, ByteView data) {
  return decode(function.outputs(), data);
}

Value decode_call(const Function& function, ByteView call_data) {
  // The size comes first, because the comparison reads four bytes of the call data. The error text
  // shows fewer when there are fewer.
  if (call_data.size() < 4 ||
      !std::equal(function.selector().begin(), function.selector().end(), call_data.begin())) {
    throw support::ValueError(fmt::format(
        "call data {} is not a call of {}",
        to_hex(call_data.first(std::min<std::size_t>(4, call_data.size()))), function.signature()));
  }
  // Offsets in the arguments count from after the selector, and so do the byte positions in error
  // texts.
  return decode(function.inputs(), call_data.subspan(4));
}

}  // namespace eth::abi
