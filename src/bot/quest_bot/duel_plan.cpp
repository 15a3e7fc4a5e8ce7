/*
 * Turns a team's daily duel records into a run: the tightest allowance among the heroes is capped
 * to a run size, and that count picks the wording of the announcement.
 */
#include "bot/quest_bot/duel_plan.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qel {

std::int64_t duel_matches_left(const std::vector<DailyDuelInfo>& team) {
  if (team.empty()) return 0;
  auto left = static_cast<std::int64_t>(team.front().match_limit);
  for (const DailyDuelInfo& hero : team) {
    // A hero with limit 5 and 7 matches gives -2, which duel_run_count raises to 0.
    left = std::min(left, static_cast<std::int64_t>(hero.match_limit) -
                              static_cast<std::int64_t>(hero.matches));
  }
  return left;
}

std::int64_t duel_run_count(std::int64_t matches_left) {
  return std::clamp<std::int64_t>(matches_left, 0, kMaxDuelRun);
}

std::string duel_start_line(std::int64_t count, std::string_view team_text) {
  if (count > 1) return fmt::format("\tStarting {} Duels, {}:", count, team_text);
  return fmt::format("\tStarting 1 Duel, {}:", team_text);
}

}  // namespace qel
