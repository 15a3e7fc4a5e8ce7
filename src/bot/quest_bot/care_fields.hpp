#pragma once
/// Whole-number fields of a hero record as the hero-care steps read them.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel {

/// The field as a whole number (a JSON number or a numeric text); none when it is absent or
/// null. Any other value is a ValueError naming the key and the hero.
[[nodiscard]] std::optional<std::int64_t> hero_whole(const nlohmann::ordered_json& hero,
                                                     std::string_view key);

/// The same for a field the step cannot do without: absent or null is a ValueError as well.
[[nodiscard]] std::int64_t required_hero_whole(const nlohmann::ordered_json& hero,
                                               std::string_view key);

}  // namespace qel
