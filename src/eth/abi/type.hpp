#pragma once
/// The Solidity ABI type model: elementary types, fixed and dynamic arrays, named tuples.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eth::abi {

/// Deepest nesting of arrays and tuples that a type may have.
inline constexpr std::size_t kMaxTypeDepth = 32;
/// Largest encoded head of a type (static size, or the head of a tuple or fixed array).
inline constexpr std::size_t kMaxStaticSize = std::size_t{1} << 32;

enum class Kind : std::uint8_t {
  unsigned_integer,  // uintN
  signed_integer,    // intN
  address,
  boolean,
  fixed_bytes,  // bytesN
  bytes,
  string,
  fixed_array,    // T[k]
  dynamic_array,  // T[]
  tuple,          // (T1,T2,...), components may carry names
};

/// One ABI type. An immutable value: cheap to copy (children are shared).
class Type {
 public:
  /// The empty tuple "()".
  Type();

  [[nodiscard]] static Type unsigned_integer(unsigned bits = 256);
  [[nodiscard]] static Type signed_integer(unsigned bits = 256);
  [[nodiscard]] static Type address();
  [[nodiscard]] static Type boolean();
  [[nodiscard]] static Type fixed_bytes(unsigned size);
  [[nodiscard]] static Type bytes();
  [[nodiscard]] static Type string();
  [[nodiscard]] static Type array(Type element, std::size_t length);
  [[nodiscard]] static Type dynamic_array(Type element);
  /// A tuple; `names` is empty or gives one (possibly empty) name per component.
  [[nodiscard]] static Type tuple(std::vector<Type> components,
                                  std::vector<std::string> names = {});

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  /// Bit width of uintN/intN, byte count of bytesN; 0 otherwise.
  [[nodiscard]] unsigned bits() const noexcept { return bits_; }
  /// Byte count of bytesN.
  [[nodiscard]] unsigned size() const noexcept { return bits_; }
  /// Element count of a fixed array, component count of a tuple.
  [[nodiscard]] std::size_t length() const noexcept { return length_; }
  /// Element type of an array (fixed or dynamic).
  [[nodiscard]] const Type& element() const noexcept { return (*children_)[0]; }
  /// Component types of a tuple.
  [[nodiscard]] const std::vector<Type>& components() const noexcept { return *children_; }
  /// Component names of a tuple, one per component (empty texts where unnamed).
  [[nodiscard]] const std::vector<std::string>& names() const noexcept { return *names_; }
  [[nodiscard]] const std::shared_ptr<const std::vector<std::string>>& shared_names()
      const noexcept {
    return names_;
  }

  /// True when the encoding has a length or offset (bytes, string, T[], or contains one).
  [[nodiscard]] bool is_dynamic() const noexcept { return dynamic_; }
  /// Bytes the type takes in its enclosing head: 32 for dynamic types, else its full size.
  [[nodiscard]] std::size_t head_size() const noexcept { return dynamic_ ? 32 : static_size_; }
  /// Bytes of the type's own head (all components of a tuple or fixed array side by side).
  [[nodiscard]] std::size_t inner_head_size() const noexcept { return static_size_; }
  /// Nesting depth: 1 for an elementary type.
  [[nodiscard]] std::size_t depth() const noexcept { return depth_; }
  [[nodiscard]] bool is_array() const noexcept {
    return kind_ == Kind::fixed_array || kind_ == Kind::dynamic_array;
  }

  /// Canonical text as hashed for selectors and topics: "uint256", "(uint8,bytes)[2][]".
  [[nodiscard]] std::string canonical() const;
  /// Same type (names of tuple components are not compared).
  [[nodiscard]] bool operator==(const Type& other) const noexcept;

 private:
  Type(Kind kind, unsigned bits);
  void finish_composite();

  Kind kind_ = Kind::tuple;
  bool dynamic_ = false;
  unsigned bits_ = 0;
  std::size_t length_ = 0;
  std::size_t static_size_ = 0;
  std::size_t depth_ = 1;
  std::shared_ptr<const std::vector<Type>> children_;
  std::shared_ptr<const std::vector<std::string>> names_;
};

/// Parses one type text such as "uint256", "address[]", "(uint256,(bool,bytes)[])[2]",
/// "tuple(uint8,string)"; blanks between tokens are allowed. Throws support::ValueError naming
/// the text and the position of the fault.
[[nodiscard]] Type parse_type(std::string_view text);

/// Canonical text of a list of types as written in a signature: "(uint256,address)".
[[nodiscard]] std::string canonical_list(const std::vector<Type>& types);

}  // namespace eth::abi
