/*
 * Turns typed values into ABI bytes in two passes over the same types and values. encode_into
 * first has sequence_size add up the exact length, allocates the buffer once, then write_sequence
 * and write fill it, recursing into lists. Both passes must agree on sizes, because the writers
 * take a bare pointer and check no bounds. A value that does not fit throws Mismatch, which
 * gathers its path while unwinding and leaves encode_into as a support::ValueError.
 */
#include "eth/abi/encode.hpp"

#include <fmt/format.h>

#include <cstring>

#include "eth/word.hpp"
#include "support/errors.hpp"

namespace eth::abi {
namespace {

// A value that does not fit; the path grows as the fault travels up ("[2].amount").
struct Mismatch {
  std::string path;
  std::string why;
};

[[noreturn]] void mismatch(std::string why) { throw Mismatch{{}, std::move(why)}; }

// Rounds up to whole 32-byte words: 0 stays 0, 1 and 32 give 32, 33 gives 64.
std::size_t padded(std::size_t size) noexcept { return (size + 31) / 32 * 32; }

// Writes big-endian into the last 8 bytes of the word only: 320 puts 0x40 in out[31] and 0x01 in
// out[30]. The other 24 bytes are left alone, so they must already be zero.
void write_length(std::size_t value, std::uint8_t* out) noexcept {
  for (int i = 0; i < 8; ++i) out[31 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A dynamic array takes any count; a fixed array or tuple must match its length exactly, which
// lets child_type index the components by item position. The reference points into value.
const std::vector<Value>& items_of(const Type& type, const Value& value) {
  const auto* list = std::get_if<List>(&value.storage());
  if (list == nullptr) mismatch(fmt::format("expected a list, got {}", value.kind_name()));
  if (type.kind() != Kind::dynamic_array && list->items.size() != type.length()) {
    mismatch(fmt::format("expected {} {}, got {}", type.length(),
                         type.kind() == Kind::tuple ? "components" : "elements",
                         list->items.size()));
  }
  return list->items;
}

const Type& child_type(const Type& type, std::size_t index) noexcept {
  return type.kind() == Kind::tuple ? type.components()[index] : type.element();
}

std::string child_name(const Type& type, std::size_t index) {
  if (type.kind() == Kind::tuple && !type.names()[index].empty()) {
    return "." + type.names()[index];
  }
  return fmt::format("[{}]", index);
}

// Runs step for one child and, on a Mismatch, puts that child's name in front of the path. The
// innermost handler runs first, so ".amount" becomes "[2].amount" one level up. The bare throw
// passes on the same, modified object.
template <typename Step>
auto at_child(const Type& type, std::size_t index, Step step) {
  try {
    return step();
  } catch (Mismatch& fault) {
    fault.path.insert(0, child_name(type, index));
    throw;
  }
}

const Bytes& bytes_of(const Value& value) {
  const auto* bytes = std::get_if<Bytes>(&value.storage());
  if (bytes == nullptr) mismatch(fmt::format("expected bytes, got {}", value.kind_name()));
  return *bytes;
}

const std::string& text_of(const Value& value) {
  const auto* text = std::get_if<std::string>(&value.storage());
  if (text == nullptr) mismatch(fmt::format("expected a string, got {}", value.kind_name()));
  return *text;
}

std::size_t sequence_size(const Type& type, std::span<const Value> items);

// Bytes the value takes where it is placed: the head slot for static types, the tail for
// dynamic ones. Also checks the shape of lists so that writing can index safely.
std::size_t encoded_size(const Type& type, const Value& value) {
  switch (type.kind()) {
    case Kind::bytes:
      return 32 + padded(bytes_of(value).size());
    case Kind::string:
      return 32 + padded(text_of(value).size());
    case Kind::dynamic_array:
      return 32 + sequence_size(type, items_of(type, value));
    case Kind::fixed_array:
    case Kind::tuple:
      // A static list has a size fixed by its type, so its values are not looked at here; write
      // checks their count through items_of.
      if (!type.is_dynamic()) return type.inner_head_size();
      return sequence_size(type, items_of(type, value));
    default:
      return 32;
  }
}

std::size_t sequence_size(const Type& type, std::span<const Value> items) {
  const auto& element = type.kind() == Kind::tuple ? type : type.element();
  if (type.kind() != Kind::tuple && !element.is_dynamic()) {
    return items.size() * element.head_size();
  }
  std::size_t size = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& child = child_type(type, i);
    // A dynamic child costs an offset word in the head plus its tail, while a static one sits in
    // the head whole.
    size += child.is_dynamic()
                ? 32 + at_child(type, i, [&] { return encoded_size(child, items[i]); })
                : child.head_size();
  }
  return size;
}

// Accepts a signed number too if it is not negative. The range test comes before the store, so 256
// for a uint8 is refused rather than cut down.
void write_unsigned(const Type& type, const Value& value, std::uint8_t* out) {
  const auto* number = std::get_if<uint256>(&value.storage());
  uint256 converted;
  if (number == nullptr) {
    const auto* s = std::get_if<int256>(&value.storage());
    if (s == nullptr) mismatch(fmt::format("expected an integer, got {}", value.kind_name()));
    if (*s < 0) mismatch(fmt::format("negative value {} for {}", to_decimal(*s), type.canonical()));
    converted = static_cast<uint256>(*s);
    number = &converted;
  }
  if (!fits_bits(*number, type.bits())) {
    mismatch(fmt::format("value {} out of range for {}", to_decimal(*number), type.canonical()));
  }
  store_word(*number, out);
}

void write_signed(const Type& type, const Value& value, std::uint8_t* out) {
  int256 number;
  if (const auto* s = std::get_if<int256>(&value.storage())) {
    number = *s;
  } else if (const auto* u = std::get_if<uint256>(&value.storage())) {
    // Tested while still unsigned, before the conversion: for int8, 128 >> 7 is 1 and is refused,
    // 127 >> 7 is 0 and passes.
    if ((*u >> (type.bits() - 1)) != 0) {
      mismatch(fmt::format("value {} out of range for {}", to_decimal(*u), type.canonical()));
    }
    number = static_cast<int256>(*u);
  } else {
    mismatch(fmt::format("expected an integer, got {}", value.kind_name()));
  }
  // For int8 the limit is 128, which admits -128 to 127.
  const int256 limit = int256(1) << (type.bits() - 1);
  if (number >= limit || number < -limit) {
    mismatch(fmt::format("value {} out of range for {}", to_decimal(number), type.canonical()));
  }
  store_signed_word(number, out);
}

void write_address(const Value& value, std::uint8_t* out) {
  Address address;
  if (const auto* a = std::get_if<Address>(&value.storage())) {
    address = *a;
  } else if (const auto* text = std::get_if<std::string>(&value.storage())) {
    try {
      address = Address::parse_checksummed(*text);
    } catch (const support::ValueError& error) {
      mismatch(error.what());
    }
  } else {
    mismatch(fmt::format("expected an address, got {}", value.kind_name()));
  }
  std::memcpy(out + 12, address.bytes().data(), Address::kSize);
}

std::size_t write(const Type& type, const Value& value, std::uint8_t* out);

// Heads side by side from out, tails after them; returns the bytes written.
std::size_t write_sequence(const Type& type, std::span<const Value> items, std::uint8_t* out) {
  const bool is_tuple = type.kind() == Kind::tuple;
  if (!is_tuple && type.element().kind() == Kind::unsigned_integer) {
    // Arrays of numbers, the commonest arguments, in one tight loop.
    for (std::size_t i = 0; i < items.size(); ++i) {
      at_child(type, i, [&] { write_unsigned(type.element(), items[i], out + 32 * i); });
    }
    return 32 * items.size();
  }
  std::uint8_t* head = out;
  // Offsets count from out, the start of this sequence's own heads, and the first tail begins
  // where the heads end. With (uint256,string) and "abc" as the text, tail starts at 64, the
  // second head holds 64, and the blob's 64 bytes bring the result to 128.
  std::size_t tail = is_tuple ? type.inner_head_size() : items.size() * type.element().head_size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& child = child_type(type, i);
    if (child.is_dynamic()) {
      write_length(tail, head);
      // The lambda reads tail before the sum is stored, so the child lands at the offset just
      // written in its head.
      tail += at_child(type, i, [&] { return write(child, items[i], out + tail); });
    } else {
      at_child(type, i, [&] { return write(child, items[i], head); });
    }
    head += child.head_size();
  }
  return tail;
}

std::size_t write_blob(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
  write_length(size, out);
  // Empty data may come with a null pointer, which memcpy must not be given even for size 0.
  if (size > 0) std::memcpy(out + 32, data, size);
  return 32 + padded(size);
}

std::size_t write(const Type& type, const Value& value, std::uint8_t* out) {
  switch (type.kind()) {
    case Kind::unsigned_integer:
      write_unsigned(type, value, out);
      return 32;
    case Kind::signed_integer:
      write_signed(type, value, out);
      return 32;
    case Kind::address:
      write_address(value, out);
      return 32;
    case Kind::boolean: {
      const auto* flag = std::get_if<bool>(&value.storage());
      if (flag == nullptr) mismatch(fmt::format("expected a bool, got {}", value.kind_name()));
      out[31] = *flag ? 1 : 0;
      return 32;
    }
    case Kind::fixed_bytes: {
      const auto& bytes = bytes_of(value);
      if (bytes.size() != type.size()) {
        mismatch(fmt::format("{} takes exactly {} bytes, got {}", type.canonical(), type.size(),
                             bytes.size()));
      }
      // Left-aligned, unlike numbers; the rest of the word keeps its zeros.
      std::memcpy(out, bytes.data(), bytes.size());
      return 32;
    }
    case Kind::bytes: {
      const auto& bytes = bytes_of(value);
      return write_blob(bytes.data(), bytes.size(), out);
    }
    case Kind::string: {
      const auto& text = text_of(value);
      return write_blob(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
    }
    case Kind::dynamic_array: {
      const auto& items = items_of(type, value);
      write_length(items.size(), out);
      // Offsets inside the array count from after the length word, hence the new base.
      return 32 + write_sequence(type, items, out + 32);
    }
    case Kind::fixed_array:
    case Kind::tuple:
      return write_sequence(type, items_of(type, value), out);
  }
  return 0;
}

// The prefix bytes are reserved in front for the caller to fill; offsets in the encoding do not
// count them.
Bytes encode_into(const Type& params, std::span<const Value> args, std::size_t prefix) {
  if (params.kind() != Kind::tuple) throw std::logic_error("ABI parameter list must be a tuple");
  // The top-level arguments do not pass through items_of, so their count is checked here, before
  // anything indexes the components.
  if (args.size() != params.length()) {
    throw support::ValueError(fmt::format("ABI arguments {} take {} values, got {}",
                                          params.canonical(), params.length(), args.size()));
  }
  try {
    Bytes out(prefix + sequence_size(params, args));
    write_sequence(params, args, out.data() + prefix);
    return out;
  } catch (const Mismatch& fault) {
    throw support::ValueError(
        fmt::format("cannot encode ABI arguments {}: value at {}: {}", params.canonical(),
                    fault.path.substr(fault.path.starts_with('.') ? 1 : 0), fault.why));
  }
}

}  // namespace

Bytes encode(const Type& params, std::span<const Value> args) {
  return encode_into(params, args, 0);
}

Bytes encode(const Type& params, std::initializer_list<Value> args) {
  return encode_into(params, {args.begin(), args.size()}, 0);
}

Bytes encode(const std::vector<Type>& types, std::span<const Value> args) {
  return encode_into(Type::tuple(types), args, 0);
}

Bytes encode_value(const Type& type, const Value& value) {
  return encode_into(Type::tuple({type}), {&value, 1}, 0);
}

Bytes encode_call(const Function& function, std::span<const Value> args) {
  auto out = encode_into(function.inputs(), args, 4);
  // Fills the 4 bytes encode_into kept free, so the arguments need not be moved.
  std::memcpy(out.data(), function.selector().data(), 4);
  return out;
}

Bytes encode_call(const Function& function, std::initializer_list<Value> args) {
  return encode_call(function, std::span<const Value>(args.begin(), args.size()));
}

}  // namespace eth::abi
