#pragma once
/// A hero's dynamic combat figures from its stats and the level of the party it fights in.

#include "game/equipment/equipment.hpp"

#include <nlohmann/json_fwd.hpp>

namespace qel {

/// Scaled stat figures, critical chance, speed, block, evasion, recovery, status resistance,
/// spell block and focus of a hero map holding its integer stats ("strength" ... "luck").
/// Each figure is a ratio of linear functions of stat and level; growth above a figure's
/// cut-off counts one third. Every other field keeps its default.
[[nodiscard]] CombatStats calculate_dynamic_stats(const nlohmann::ordered_json& hero,
                                                  double party_level);

}  // namespace qel
