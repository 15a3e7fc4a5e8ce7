#pragma once
/// Values of ABI types, as the encoder takes them and the decoder returns them.

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/uint256.hpp"

namespace eth::abi {

class Value;

/// The elements of an array or the components of a tuple; tuples may name their components.
struct List {
  std::vector<Value> items;
  /// Component names (shared with the tuple type); null or empty for arrays and unnamed lists.
  std::shared_ptr<const std::vector<std::string>> names;
};

/// One ABI value: an unsigned or signed integer, bool, address, bytes (also bytesN), string, or
/// a list (array or tuple). Numbers decode to `uint256` for uintN and `int256` for intN; the
/// encoder takes either for any integer type when the value is in range.
class Value {
 public:
  using Storage = std::variant<uint256, int256, bool, Address, Bytes, std::string, List>;

  Value() : storage_(List{}) {}
  Value(const uint256& value) : storage_(value) {}    // NOLINT: implicit by design
  Value(const int256& value) : storage_(value) {}     // NOLINT
  Value(const Address& value) : storage_(value) {}    // NOLINT
  Value(Bytes value) : storage_(std::move(value)) {}  // NOLINT
  Value(const Bytes32& value) : storage_(Bytes(value.begin(), value.end())) {}  // NOLINT
  Value(std::string value) : storage_(std::move(value)) {}                      // NOLINT
  Value(std::string_view value) : storage_(std::string(value)) {}               // NOLINT
  Value(const char* value) : storage_(std::string(value)) {}  // NOLINT: not a bool
  explicit Value(List value) : storage_(std::move(value)) {}
  /// A list (array or unnamed tuple): Value(std::vector<Value>{1, true, "x"}).
  Value(std::vector<Value> items) : storage_(List{std::move(items), nullptr}) {}  // NOLINT
  /// Built-in integers and bool: bool stays bool, negative numbers are int256, others uint256.
  template <typename T>
  requires std::integral<T> Value(T value) : storage_(from_integral(value)) {}  // NOLINT

  [[nodiscard]] const Storage& storage() const noexcept { return storage_; }
  [[nodiscard]] Storage& storage() noexcept { return storage_; }
  [[nodiscard]] bool is_uint() const noexcept { return holds<uint256>(); }
  [[nodiscard]] bool is_int() const noexcept { return holds<int256>(); }
  [[nodiscard]] bool is_bool() const noexcept { return holds<bool>(); }
  [[nodiscard]] bool is_address() const noexcept { return holds<Address>(); }
  [[nodiscard]] bool is_bytes() const noexcept { return holds<Bytes>(); }
  [[nodiscard]] bool is_string() const noexcept { return holds<std::string>(); }
  [[nodiscard]] bool is_list() const noexcept { return holds<List>(); }

  /// Accessors throw support::ValueError when the value is of another kind. as_uint also takes
  /// a non-negative int256, as_int a uint256 below 2^255.
  [[nodiscard]] uint256 as_uint() const;
  [[nodiscard]] int256 as_int() const;
  /// as_uint narrowed to 64 bits (a ValueError when it does not fit).
  [[nodiscard]] std::uint64_t as_u64() const;
  [[nodiscard]] bool as_bool() const;
  [[nodiscard]] const Address& as_address() const;
  [[nodiscard]] const Bytes& as_bytes() const;
  [[nodiscard]] const std::string& as_string() const;
  [[nodiscard]] const List& as_list() const;
  [[nodiscard]] List& as_list();
  [[nodiscard]] const std::vector<Value>& items() const { return as_list().items; }

  /// Element count of a list.
  [[nodiscard]] std::size_t size() const { return items().size(); }
  /// Element of a list; a ValueError when out of range.
  [[nodiscard]] const Value& operator[](std::size_t index) const;
  /// Component of a tuple by name; a support::KeyError naming it when absent.
  [[nodiscard]] const Value& operator[](std::string_view name) const;
  /// True when the list has a component of that name.
  [[nodiscard]] bool contains(std::string_view name) const noexcept;
  /// Name of each component of a list (empty texts where unnamed).
  [[nodiscard]] std::vector<std::string> names() const;

  /// A short readable kind for error texts: "uint", "int", "bool", "address", ...
  [[nodiscard]] std::string_view kind_name() const noexcept;

  friend bool operator==(const Value& a, const Value& b);
  friend std::ostream& operator<<(std::ostream& out, const Value& value);

 private:
  template <typename T>
  [[nodiscard]] bool holds() const noexcept {
    return std::holds_alternative<T>(storage_);
  }
  template <typename T>
  static Storage from_integral(T value) {
    if constexpr (std::same_as<T, bool>) {
      return value;
    } else if constexpr (std::signed_integral<T>) {
      if (value < 0) return int256(value);
      return uint256(static_cast<unsigned long long>(value));
    } else {
      return uint256(static_cast<unsigned long long>(value));
    }
  }

  Storage storage_;
};

/// Lists compare by items only; names are not compared. Integers compare by their number,
/// whether held as uint256 or int256.
bool operator==(const List& a, const List& b);

/// Readable text for logs and test failures: 5, -3, true, 0xAb.. (checksum), 0x0102, "text",
/// [a, b].
std::ostream& operator<<(std::ostream& out, const Value& value);

/// A tuple value with named components, in order.
[[nodiscard]] Value named_tuple(std::vector<std::pair<std::string, Value>> components);

}  // namespace eth::abi
