#pragma once
/// How a hero's stats compare with a population of heroes.

#include <nlohmann/json_fwd.hpp>

namespace qel {

/// `statistics` maps each stat's record key ("strength" ... "dexterity") and "hp" and "mp" to
/// the population's {"min", "max", "avg", "std"} and optionally "q1" and "q3". For each of
/// them in stat order, then hp and mp, that is present and not empty: the entry is replaced
/// by one under its label ("STR" ... "DEX", "HP", "MP") holding the hero's value as "act",
/// "min", "max", "avg", "std", "q1" and "q3" (the quartiles estimated as avg -/+ 0.675 std
/// within min and max when not given), and the hero record gets "<key>_std_dev", its distance
/// from the mean in standard deviations (two decimals; 0 when std is 0). Then
/// `total_std_dev` is their sum (two decimals) and `statistics` the map as JSON text, entries
/// not touched first. A present entry without min, max, avg or std, or a hero without the
/// value, is a KeyError; nothing is caught.
void add_statistics(nlohmann::ordered_json& hero_data, nlohmann::ordered_json& statistics);

}  // namespace qel
