#pragma once
/// Values the game API does not give, added to a hero record: next-level experience and
/// stat details.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace qel {

/// The experience total at which a hero of that level can level up.
[[nodiscard]] std::int64_t xp_needed(std::int64_t level) noexcept;

/// Sets `xp_needed` from the record's `level`.
void add_xp_required_for_next_level(nlohmann::ordered_json& hero_data);

/// Adds the stat totals, growth averages, profession and crafting stat pairs and their boost
/// colour marks to a record that holds its stats and decoded stat genes. A missing key is a
/// KeyError naming it; keys added before an error stay in the record.
void add_stat_details(nlohmann::ordered_json& hero_data);

}  // namespace qel
