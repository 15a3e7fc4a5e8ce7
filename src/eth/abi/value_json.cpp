#include "eth/abi/value_json.hpp"

#include <nlohmann/json.hpp>

#include <set>

#include "support/errors.hpp"

namespace eth::abi {
namespace {

bool has_distinct_names(const Type& tuple) {
  std::set<std::string_view> seen;
  for (const auto& name : tuple.names()) {
    if (name.empty() || !seen.insert(name).second) return false;
  }
  return !tuple.names().empty();
}

}  // namespace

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
      return number.str();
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
      if (items.size() != type.length()) {
        throw support::ValueError("ABI value does not match the tuple " + type.canonical());
      }
      const bool as_object = has_distinct_names(type);
      auto json = as_object ? nlohmann::ordered_json::object() : nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto item = to_json(type.components()[i], items[i]);
        if (as_object) {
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
