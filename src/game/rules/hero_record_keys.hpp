#pragma once
/// Reading a decoded hero record: keys that must be there and the members its dominant genes name.

#include "support/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel::hero_record {

namespace detail {

/// Where a record's member of this name was found last, by a short hash of the name.
[[nodiscard]] inline std::size_t& position_hint(std::string_view key) noexcept {
  thread_local std::array<std::size_t, 64> hints{};
  const std::size_t mixed = key.size() * 31U + static_cast<unsigned char>(key.front()) * 7U +
                            static_cast<unsigned char>(key[key.size() / 2]) * 3U +
                            static_cast<unsigned char>(key.back());
  return hints[mixed % hints.size()];
}

}  // namespace detail

/// The value under `key`; a KeyError naming the key when the record lacks it.
/// A record keeps its members in the order they came, which a member look-up scans; records
/// come in one shape, so the member is first looked for where it was in the last record.
[[nodiscard]] inline const nlohmann::ordered_json& required(const nlohmann::ordered_json& hero,
                                                            std::string_view key) {
  if (hero.is_object() && !key.empty()) {
    const auto& members = hero.get_ref<const nlohmann::ordered_json::object_t&>();
    const auto first = members.begin();
    std::size_t& hint = detail::position_hint(key);
    if (hint < members.size() && first[hint].first == key) return first[hint].second;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (first[i].first == key) {
        hint = i;
        return first[i].second;
      }
    }
  } else {
    const auto found = hero.find(key);
    if (found != hero.end()) return *found;
  }
  throw support::KeyError(fmt::format("Hero record has no '{}'", key));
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
