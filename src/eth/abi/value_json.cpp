/*
 * Converts ABI values to ordered JSON and back by walking the Type and the data together,
 * switching on the type's kind at every level. Arrays and tuples recurse with their element or
 * component types, so the Type decides how a piece of JSON is read. On the way in, JSON of the
 * wrong kind ends in mismatch, while address and hex texts go to parsers that throw their own
 * errors. On the way out, a tuple's component names decide between object and array.
 */
#include "eth/abi/value_json.hpp"

#include <nlohmann/json.hpp>

#include <set>

#include "support/errors.hpp"

namespace eth::abi {
namespace {

// An unnamed or repeated component could not be told apart by key, so one of either makes the
// result false. A tuple without names also gives false, so an empty tuple is written as [].
bool has_distinct_names(const Type& tuple) {
  std::set<std::string_view> seen;
  for (const auto& name : tuple.names()) {
    if (name.empty() || !seen.insert(name).second) return false;
  }
  return !tuple.names().empty();
}

[[noreturn]] void mismatch(const Type& type, const nlohmann::ordered_json& json) {
  // The replace handler keeps dump from throwing on invalid UTF-8, which would hide the mismatch
  // behind another exception.
  auto text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (text.size() > 80) text = text.substr(0, 80) + "...";
  throw support::ValueError("JSON value " + text + " is no " + type.canonical());
}

Value integer_from_json(const Type& type, const nlohmann::ordered_json& json) {
  const bool is_signed = type.kind() == Kind::signed_integer;
  // This test comes first because is_number_integer is also true for unsigned numbers, and reading
  // 18446744073709551615 as int64 would give -1.
  if (json.is_number_unsigned()) {
    const auto number = json.get<std::uint64_t>();
    return is_signed ? Value(int256(number)) : Value(number);
  }
  if (json.is_number_integer()) {
    const auto number = json.get<std::int64_t>();
    return is_signed ? Value(int256(number)) : Value(number);
  }
  // Floating-point numbers such as 1.5 or 1e18 end here too, since neither integer test accepts
  // them.
  if (!json.is_string()) mismatch(type, json);
  const auto& text = json.get_ref<const std::string&>();
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  // The sign is already removed, so "-0x10" is read as 0x10 and negated below to -16.
  const auto magnitude = digits.starts_with("0x") || digits.starts_with("0X")
                             ? uint256_from_hex(digits)
                             : uint256_from_decimal(digits);
  if (!negative) return is_signed ? Value(static_cast<int256>(magnitude)) : Value(magnitude);
  // The largest magnitude of a negative int256 is 2^255, so -2^255 passes and -2^255 - 1 is a
  // mismatch.
  if (magnitude > (uint256(1) << 255)) mismatch(type, json);
  return -static_cast<int256>(magnitude);
}

}  // namespace

Value from_json(const Type& type, const nlohmann::ordered_json& json) {
  switch (type.kind()) {
    case Kind::unsigned_integer:
    case Kind::signed_integer:
      return integer_from_json(type, json);
    case Kind::boolean:
      if (!json.is_boolean()) mismatch(type, json);
      return json.get<bool>();
    case Kind::address:
      if (!json.is_string()) mismatch(type, json);
      return Address::parse_checksummed(json.get_ref<const std::string&>());
    case Kind::fixed_bytes:
    case Kind::bytes:
      if (!json.is_string()) mismatch(type, json);
      return from_hex(json.get_ref<const std::string&>());
    case Kind::string:
      if (!json.is_string()) mismatch(type, json);
      return json.get<std::string>();
    case Kind::fixed_array:
    case Kind::dynamic_array: {
      if (!json.is_array()) mismatch(type, json);
      std::vector<Value> items;
      items.reserve(json.size());
      for (const auto& item : json) items.push_back(from_json(type.element(), item));
      return items;
    }
    case Kind::tuple: {
      List list;
      // The names come from the type even when the JSON is a plain array, so both forms give the
      // same list.
      list.names = type.shared_names();
      if (json.is_object()) {
        for (std::size_t i = 0; i < type.length(); ++i) {
          const auto found = json.find(type.names()[i]);
          // An unnamed component has no key to look up, so a tuple that has one must be given as
          // an array.
          if (type.names()[i].empty() || found == json.end()) {
            throw support::ValueError("JSON object has no component \"" + type.names()[i] +
                                      "\" of " + type.canonical());
          }
          list.items.push_back(from_json(type.components()[i], *found));
        }
      } else if (json.is_array() && json.size() == type.length()) {
        for (std::size_t i = 0; i < type.length(); ++i) {
          list.items.push_back(from_json(type.components()[i], json[i]));
        }
      } else {
        mismatch(type, json);
      }
      return Value(std::move(list));
    }
  }
  mismatch(type, json);
}

nlohmann::ordered_json to_json(const Type& type, const Value& value) {
  switch (type.kind()) {
    case Kind::unsigned_integer: {
      const auto number = value.as_uint();
      if (type.bits() <= 64) return static_cast<std::uint64_t>(number);
      return to_decimal(number);
    }
    case Kind::signed_integer: {
      const auto number = value.as_int();
      if (type.bits() <= 64) return static_cast<std::int64_t>(number);
      return to_decimal(number);
    }
    case Kind::address:
      return value.as_address().checksum();
    case Kind::boolean:
      return value.as_bool();
    case Kind::fixed_bytes:
    case Kind::bytes:
      return to_hex(value.as_bytes());
    case Kind::string:
      return value.as_string();
    case Kind::fixed_array:
    case Kind::dynamic_array: {
      auto array = nlohmann::ordered_json::array();
      for (const auto& item : value.items()) array.push_back(to_json(type.element(), item));
      return array;
    }
    case Kind::tuple: {
      const auto& items = value.items();
      // Checked before the loop, which uses the position of each item to index the type's
      // components and names.
      if (items.size() != type.length()) {
        throw support::ValueError("ABI value does not match the tuple " + type.canonical());
      }
      const bool as_object = has_distinct_names(type);
      auto json = as_object ? nlohmann::ordered_json::object() : nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto item = to_json(type.components()[i], items[i]);
        if (as_object) {
          // ordered_json keeps insertion order, so the keys follow the components. A repeated name
          // would overwrite an earlier entry here, which as_object rules out.
          json[type.names()[i]] = std::move(item);
        } else {
          json.push_back(std::move(item));
        }
      }
      return json;
    }
  }
  return nullptr;
}

}  // namespace eth::abi
