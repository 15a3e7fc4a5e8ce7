#pragma once
/// Reading a decoded hero record: keys that must be there and the members its dominant genes name.

#include "support/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qel::hero_record {

/// The value under `key`; a KeyError naming the key when the record lacks it.
[[nodiscard]] inline const nlohmann::ordered_json& required(const nlohmann::ordered_json& hero,
                                                            std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end()) {
    throw support::KeyError(fmt::format("Hero record has no '{}'", key));
  }
  return *found;
}

/// The member named by the dominant (first) gene of a decoded trait list; none when the gene
/// names no member. A missing trait is a KeyError.
template <class E>
[[nodiscard]] std::optional<E> dominant(const nlohmann::ordered_json& hero, std::string_view key) {
  const nlohmann::ordered_json& genes = required(hero, key);
  if (!genes.is_array() || genes.empty() || !genes[0].is_string()) {
    return std::nullopt;
  }
  return E::named(genes[0].get<std::string>());
}

}  // namespace qel::hero_record
