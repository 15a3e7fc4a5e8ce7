/*
 * Builds ABI types through factory functions that refuse invalid widths, sizes and lengths, and
 * renders them as canonical text. Elementary types are complete after the private constructor;
 * arrays and tuples set their kind, length and children first and then call finish_composite,
 * which derives depth, dynamic flag and head size from the children. Children and names sit behind
 * shared pointers to const vectors, so copies of a type share them.
 */
#include "eth/abi/type.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "support/errors.hpp"

namespace eth::abi {
namespace {

// One shared empty vector serves every type without children. The pointer is thus never null, and
// components() and operator== can dereference it without a test.
const std::shared_ptr<const std::vector<Type>>& no_children() {
  static const auto empty = std::make_shared<const std::vector<Type>>();
  return empty;
}

const std::shared_ptr<const std::vector<std::string>>& no_names() {
  static const auto empty = std::make_shared<const std::vector<std::string>>();
  return empty;
}

}  // namespace

Type::Type() : children_(no_children()), names_(no_names()) {}

// Each elementary type takes one 32-byte word in the head: the value itself, or the offset for
// bytes and string. The depth keeps its default of 1.
Type::Type(Kind kind, unsigned bits)
    : kind_(kind), bits_(bits), static_size_(32), children_(no_children()), names_(no_names()) {
  dynamic_ = kind == Kind::bytes || kind == Kind::string;
}

Type Type::unsigned_integer(unsigned bits) {
  if (bits < 8 || bits > 256 || bits % 8 != 0) {
    throw support::ValueError(
        fmt::format("invalid ABI integer width {} (8 to 256, multiple of 8)", bits));
  }
  return {Kind::unsigned_integer, bits};
}

Type Type::signed_integer(unsigned bits) {
  // Borrows the width check of the unsigned factory, then changes only the kind.
  auto type = unsigned_integer(bits);
  type.kind_ = Kind::signed_integer;
  return type;
}

Type Type::address() { return {Kind::address, 160}; }
Type Type::boolean() { return {Kind::boolean, 0}; }
Type Type::bytes() { return {Kind::bytes, 0}; }
Type Type::string() { return {Kind::string, 0}; }

Type Type::fixed_bytes(unsigned size) {
  if (size < 1 || size > 32) {
    throw support::ValueError(fmt::format("invalid ABI type bytes{} (bytes1 to bytes32)", size));
  }
  // For this kind bits_ holds a byte count, not a bit width: bytes4 stores 4.
  return {Kind::fixed_bytes, size};
}

Type Type::array(Type element, std::size_t length) {
  if (length == 0) throw support::ValueError("invalid ABI array length 0");
  Type type;
  type.kind_ = Kind::fixed_array;
  type.length_ = length;
  type.children_ = std::make_shared<const std::vector<Type>>(1, std::move(element));
  type.finish_composite();
  return type;
}

Type Type::dynamic_array(Type element) {
  Type type;
  type.kind_ = Kind::dynamic_array;
  type.children_ = std::make_shared<const std::vector<Type>>(1, std::move(element));
  type.finish_composite();
  return type;
}

Type Type::tuple(std::vector<Type> components, std::vector<std::string> names) {
  if (!names.empty() && names.size() != components.size()) {
    throw support::ValueError(
        fmt::format("ABI tuple has {} components but {} names", components.size(), names.size()));
  }
  // An empty name list grows to one blank name per component, so names() always matches
  // components() in length.
  names.resize(components.size());
  Type type;
  // The count must be read before the next line moves the vector away. The kind needs no
  // assignment, as a default Type is already a tuple.
  type.length_ = components.size();
  type.children_ = std::make_shared<const std::vector<Type>>(std::move(components));
  type.names_ = std::make_shared<const std::vector<std::string>>(std::move(names));
  type.finish_composite();
  return type;
}

// Depth, dynamic flag and head size of an array or tuple, each bounded so that size arithmetic
// elsewhere can never overflow.
void Type::finish_composite() {
  std::size_t depth = 0;
  bool dynamic = kind_ == Kind::dynamic_array;
  std::size_t size = 0;
  auto add = [&](std::size_t part) {
    // Written as a subtraction because size never exceeds the limit, so neither side can wrap.
    if (part > kMaxStaticSize - size) {
      throw support::ValueError(fmt::format("ABI type {} is too large", canonical()));
    }
    size += part;
  };
  for (const auto& child : *children_) {
    depth = std::max(depth, child.depth_);
    dynamic = dynamic || child.dynamic_;
  }
  // An array of an elementary type has depth 2, while the empty tuple has depth 1, the same as a
  // default Type. The limit also bounds the recursion in canonical().
  depth_ = depth + 1;
  if (depth_ > kMaxTypeDepth) {
    throw support::ValueError(fmt::format("ABI type nests deeper than {} levels", kMaxTypeDepth));
  }
  if (kind_ == Kind::fixed_array) {
    const auto part = element().head_size();  // 0 for the empty tuple
    // Dividing the limit avoids a product that could wrap. With 32-byte elements the quotient is
    // 134217728, so that length is still accepted and one more is refused.
    if (part > 0 && length_ > kMaxStaticSize / part) {
      throw support::ValueError(fmt::format("ABI type {} is too large", canonical()));
    }
    add(part * length_);
  } else if (kind_ == Kind::tuple) {
    for (const auto& child : *children_) add(child.head_size());
  } else {
    size = 32;  // a dynamic array's head is its offset
  }
  dynamic_ = dynamic;
  // This is the type's own head, even when it is dynamic: string[3] stores 96 here, while
  // head_size() reports 32 for it inside an enclosing type.
  static_size_ = size;
}

std::string Type::canonical() const {
  switch (kind_) {
    case Kind::unsigned_integer:
      return fmt::format("uint{}", bits_);
    case Kind::signed_integer:
      return fmt::format("int{}", bits_);
    case Kind::address:
      return "address";
    case Kind::boolean:
      return "bool";
    case Kind::fixed_bytes:
      return fmt::format("bytes{}", bits_);
    case Kind::bytes:
      return "bytes";
    case Kind::string:
      return "string";
    case Kind::fixed_array:
      return fmt::format("{}[{}]", element().canonical(), length_);
    case Kind::dynamic_array:
      return element().canonical() + "[]";
    case Kind::tuple:
      return canonical_list(*children_);
  }
  return {};
}

bool Type::operator==(const Type& other) const noexcept {
  if (kind_ != other.kind_ || bits_ != other.bits_ || length_ != other.length_) return false;
  // Copies of one type, and any two elementary types, share the same vector, which spares the
  // element-by-element comparison.
  if (children_ == other.children_) return true;
  return *children_ == *other.children_;
}

// No blank follows the comma, since this text is hashed for selectors and topics and one extra
// character would change the hash. An empty list gives "()".
std::string canonical_list(const std::vector<Type>& types) {
  std::string text = "(";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += ',';
    text += types[i].canonical();
  }
  text += ')';
  return text;
}

}  // namespace eth::abi
