#pragma once
/// A hero's stats after every level-up, from the hero-history service.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// The text `_level_up_error` holds when the history could not be read or walked.
inline constexpr std::string_view kLevelUpHistoryError = "Failed to Load Hero Stat History";

/// Writes `_level_ups`, the list of [label, stats] pairs oldest first (labels 1, 2, ... with one
/// "PJ" entry just after the level at which the hero's PJ stat rise happened; stats map
/// "STR" ... "DEX" to values and "event" to the label), and `_level_up_error` ("" or
/// kLevelUpHistoryError). Reads the record's `id`, `level` and eight stats. Never raises: any
/// failure puts its trace on standard error, sets the error text and keeps the entries made
/// so far (none when a read failed).
void add_level_up_history(nlohmann::ordered_json& hero_data);

/// The counted stat rises of a history row's rise text: the text with its first and last
/// characters removed is the inside of a JSON list of {"stat", "increase", "updateType"};
/// rises of update type above 3 do not count. Per stat label, in stat order; ValueError for a
/// text that does not read so or a stat that names none.
[[nodiscard]] nlohmann::ordered_json counted_stat_rises(std::string_view rise_text);

}  // namespace qel
