/*
 * Gives checked access to the variant inside a Value, along with comparison and printing. The
 * accessors return the held alternative or throw a ValueError that names both the actual and the
 * wanted kind; only the integer accessors convert, and only when the number is kept. List access
 * by index or name goes through as_list(), so it fails in the same way on other kinds. Names
 * travel beside the items in a shared vector and play no part in equality.
 */
#include "eth/abi/value.hpp"

#include <fmt/format.h>

#include <limits>
#include <ostream>
#include <type_traits>

#include "support/errors.hpp"

namespace eth::abi {
namespace {

[[noreturn]] void wrong_kind(const Value& value, std::string_view wanted) {
  throw support::ValueError(fmt::format("ABI value is {}, not {}", value.kind_name(), wanted));
}

}  // namespace

uint256 Value::as_uint() const {
  if (const auto* value = std::get_if<uint256>(&storage_)) return *value;
  // A negative int256 falls through to the wrong-kind error, since it has no unsigned counterpart.
  if (const auto* value = std::get_if<int256>(&storage_); value != nullptr && *value >= 0) {
    return static_cast<uint256>(*value);
  }
  wrong_kind(*this, "an unsigned integer");
}

int256 Value::as_int() const {
  if (const auto* value = std::get_if<int256>(&storage_)) return *value;
  if (const auto* value = std::get_if<uint256>(&storage_)) {
    // The top bit must be clear: 2^255 - 1 converts, 2^255 does not.
    if ((*value >> 255) == 0) return static_cast<int256>(*value);
    throw support::ValueError(
        fmt::format("ABI value {} does not fit a signed 256-bit integer", to_decimal(*value)));
  }
  wrong_kind(*this, "a signed integer");
}

std::uint64_t Value::as_u64() const {
  // Going through as_uint means a non-negative int256 is accepted here too.
  const auto value = as_uint();
  if (value > std::numeric_limits<std::uint64_t>::max()) {
    throw support::ValueError(fmt::format("ABI value {} does not fit 64 bits", to_decimal(value)));
  }
  return static_cast<std::uint64_t>(value);
}

bool Value::as_bool() const {
  if (const auto* value = std::get_if<bool>(&storage_)) return *value;
  wrong_kind(*this, "a bool");
}

// The reference points into this Value, so it must not outlive it or be used after another value
// is assigned.
const Address& Value::as_address() const {
  if (const auto* value = std::get_if<Address>(&storage_)) return *value;
  wrong_kind(*this, "an address");
}

const Bytes& Value::as_bytes() const {
  if (const auto* value = std::get_if<Bytes>(&storage_)) return *value;
  wrong_kind(*this, "bytes");
}

const std::string& Value::as_string() const {
  if (const auto* value = std::get_if<std::string>(&storage_)) return *value;
  wrong_kind(*this, "a string");
}

const List& Value::as_list() const {
  if (const auto* value = std::get_if<List>(&storage_)) return *value;
  wrong_kind(*this, "a list");
}

const Value& Value::operator[](std::size_t index) const {
  const auto& list = items();
  if (index >= list.size()) {
    throw support::ValueError(
        fmt::format("ABI list index {} out of range (size {})", index, list.size()));
  }
  return list[index];
}

const Value& Value::operator[](std::string_view name) const {
  const auto& list = as_list();
  if (list.names) {
    // Bounded by both sizes because List is an open struct whose names and items may differ in
    // length. With duplicate names the first one wins.
    for (std::size_t i = 0; i < list.names->size() && i < list.items.size(); ++i) {
      if ((*list.names)[i] == name) return list.items[i];
    }
  }
  // A list without names also ends here, as a KeyError; a Value that is no list has already failed
  // in as_list() with a ValueError.
  throw support::KeyError(fmt::format("ABI tuple has no component \"{}\"", name));
}

bool Value::contains(std::string_view name) const noexcept {
  const auto* list = std::get_if<List>(&storage_);
  // Unlike the lookup by name, this answers false for a Value that is not a list, which keeps it
  // free of exceptions.
  if (list == nullptr || !list->names) return false;
  for (const auto& each : *list->names) {
    if (each == name) return true;
  }
  return false;
}

std::vector<std::string> Value::names() const {
  const auto& list = as_list();
  // Sized by the items, so components without a name keep an empty text and surplus names are
  // dropped.
  std::vector<std::string> result(list.items.size());
  if (list.names) {
    for (std::size_t i = 0; i < result.size() && i < list.names->size(); ++i) {
      result[i] = (*list.names)[i];
    }
  }
  return result;
}

std::string_view Value::kind_name() const noexcept {
  // Indexed by the position of the held alternative, so the order must follow that of
  // Value::Storage; a new alternative needs its text at the same place.
  static constexpr std::string_view kNames[] = {"an unsigned integer",
                                                "a signed integer",
                                                "a bool",
                                                "an address",
                                                "bytes",
                                                "a string",
                                                "a list"};
  return kNames[storage_.index()];
}

// Allows changes in place. The names stay shared and const, so renaming components means setting a
// new vector.
List& Value::as_list() {
  if (auto* value = std::get_if<List>(&storage_)) return *value;
  wrong_kind(*this, "a list");
}

bool operator==(const List& a, const List& b) { return a.items == b.items; }

bool operator==(const Value& a, const Value& b) {
  const auto* au = std::get_if<uint256>(&a.storage_);
  const auto* as = std::get_if<int256>(&a.storage_);
  const auto* bu = std::get_if<uint256>(&b.storage_);
  const auto* bs = std::get_if<int256>(&b.storage_);
  // The sign is tested before the cast, so a negative number never equals an unsigned one. Without
  // these two lines the variant comparison would call 5 as uint256 and 5 as int256 different, as
  // it compares the alternative first.
  if (au != nullptr && bs != nullptr) return *bs >= 0 && *au == static_cast<uint256>(*bs);
  if (as != nullptr && bu != nullptr) return *as >= 0 && *bu == static_cast<uint256>(*as);
  // Lists come back to this operator for each item, so the integer rule also holds at any depth of
  // nesting.
  return a.storage_ == b.storage_;
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
  std::visit(
      [&](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, uint256>) {
          out << to_decimal(held);
        } else if constexpr (std::is_same_v<Held, int256>) {
          out << to_decimal(held);
        } else if constexpr (std::is_same_v<Held, bool>) {
          out << (held ? "true" : "false");
        } else if constexpr (std::is_same_v<Held, Address>) {
          out << held.checksum();
        } else if constexpr (std::is_same_v<Held, Bytes>) {
          out << to_hex(held);
        } else if constexpr (std::is_same_v<Held, std::string>) {
          out << '"' << held << '"';
        } else {
          out << '[';
          // Items print through this same operator, so nested lists nest their brackets. Component
          // names are not printed.
          for (std::size_t i = 0; i < held.items.size(); ++i)
            out << (i > 0 ? ", " : "") << held.items[i];
          out << ']';
        }
      },
      value.storage_);
  return out;
}

Value named_tuple(std::vector<std::pair<std::string, Value>> components) {
  List list;
  // Filled through a pointer to a mutable vector, which turns into a pointer to const when it is
  // assigned to the list.
  auto names = std::make_shared<std::vector<std::string>>();
  for (auto& [name, value] : components) {
    // Name and value are appended together, so both vectors have equal length and matching order.
    // Duplicate names are kept, and lookup then finds the first.
    names->push_back(std::move(name));
    list.items.push_back(std::move(value));
  }
  list.names = std::move(names);
  return Value(std::move(list));
}

}  // namespace eth::abi
