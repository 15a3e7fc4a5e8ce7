#pragma once
/// How many ranked matches a duel team enters in one run, and the line that announces it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "realms/interfaces/duel_records.hpp"

namespace qel {

/// The most matches one run enters.
inline constexpr std::int64_t kMaxDuelRun = 10;

/// The matches the team may still fight today: its first hero's daily limit, lowered to what
/// each hero has left of its own limit. The first entry is the first hero's; none left for an
/// empty team.
[[nodiscard]] std::int64_t duel_matches_left(const std::vector<DailyDuelInfo>& team);

/// The run's match count: the matches left, at most ten; 0 when none are left.
[[nodiscard]] std::int64_t duel_run_count(std::int64_t matches_left);

/// "\tStarting 1 Duel, <team>:" or "\tStarting <count> Duels, <team>:".
[[nodiscard]] std::string duel_start_line(std::int64_t count, std::string_view team_text);

}  // namespace qel
