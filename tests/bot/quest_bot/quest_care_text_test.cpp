// The texts and counts of hero care, hunts and duels: hunt party statuses, duel match counts
// and start lines, and the gains of a meditation.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "bot/quest_bot/duel_plan.hpp"
#include "bot/quest_bot/hunt_party.hpp"
#include "bot/quest_bot/meditation_text.hpp"

namespace {

using qel::DailyDuelInfo;
using qel::Hunter;

// Checks the helpers that word and count hunts, duels and meditations, with plain values and no
// chain or bot. Most tests walk a table of inputs and expected results. The fixed present makes
// the remaining cooldown seconds come out the same on every run.
constexpr std::int64_t kNow = 1'700'000'000;

// A hunter is given as busy flag, stamina and the time it becomes available. Busy takes the place
// of any cooldown text, and kNow + 40 reads as 40s.
TEST(HuntParty, StatusesShowWhatKeepsEachHeroBack) {
  const struct {
    std::vector<Hunter> party;
    const char* stamina;
    const char* cooldown;
    bool ready;
  } cases[] = {
      {{{false, 24, 0}, {false, 30, 0}, {false, 30, 0}},
       "24/25, Ready, Ready",
       "Ready, Ready, Ready",
       false},
      {{{false, 25, kNow}, {false, 25, kNow}, {false, 25, kNow}},
       "Ready, Ready, Ready",
       "Ready, Ready, Ready",
       true},  // available from this very second
      {{{true, 25, 0}, {false, 25, kNow + 40}, {false, 25, 0}},
       "Ready, Ready, Ready",
       "Busy, 40s, Ready",
       false},
  };
  for (const auto& c : cases) {
    qel::PartyStatus status;
    // The status is built up hunter by hunter, so one that falls short makes the whole party
    // unready, whatever the others are.
    for (const Hunter& hunter : c.party) qel::add_hunter(status, hunter, kNow);
    EXPECT_EQ(fmt::format("{}", fmt::join(status.stamina, ", ")), c.stamina);
    EXPECT_EQ(fmt::format("{}", fmt::join(status.cooldown, ", ")), c.cooldown);
    EXPECT_EQ(status.ready, c.ready) << c.stamina << " / " << c.cooldown;
  }
}

// A hero that has used up this many of its daily matches.
DailyDuelInfo used(std::uint64_t matches, unsigned limit) {
  DailyDuelInfo info;
  info.matches = matches;
  info.match_limit = limit;
  return info;
}

TEST(DuelPlan, ATeamRunsWhatItsMostTiredHeroHasLeftAtMostTen) {
  const struct {
    std::vector<DailyDuelInfo> team;
    std::int64_t left;
    std::int64_t run;
  } cases[] = {
      {{used(7, 10), used(4, 10)}, 3, 3},
      {{used(0, 20)}, 20, 10},  // a run enters at most ten
      {{used(10, 10)}, 0, 0},
      {{used(2, 10), used(35, 30)}, -5, 0},  // a hero over its limit: nothing
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    // The smallest remainder counts: 10 - 7 = 3 and 10 - 4 = 6 give 3. The remainder may go
    // negative, 30 - 35 = -5, and duel_run_count then turns it into 0.
    EXPECT_EQ(qel::duel_matches_left(c.team), c.left);
    EXPECT_EQ(qel::duel_run_count(qel::duel_matches_left(c.team)), c.run);
  }
}

TEST(DuelPlan, TheStartLineCountsOneDuelOrSeveral) {
  const std::string team =
      "stat: StatEnum.Strength, background: Desert, bonus group: 1+2, heroes: [1]";
  const struct {
    std::int64_t count;
    std::string line;
  } cases[] = {
      {1, "\tStarting 1 Duel, " + team + ":"},
      {2, "\tStarting 2 Duels, " + team + ":"},
      {10, "\tStarting 10 Duels, " + team + ":"},
  };
  for (const auto& [count, line] : cases) EXPECT_EQ(qel::duel_start_line(count, team), line);
}

// Stats start at 0 and are added to, while set appends further keys after the level.
TEST(MeditationText, GainsReadAsKeyAndValueInTheirOrder) {
  qel::MeditationGains gains(6);
  gains.add("STR", 1);
  gains.set("Total Stats", 1);
  gains.set("HP", 3);
  EXPECT_EQ(qel::meditation_gains_text(gains),
            "STR: 1, AGI: 0, INT: 0, WIS: 0, LCK: 0, VIT: 0, END: 0, DEX: 0, Level: 6, "
            "Total Stats: 1, HP: 3");
}

}  // namespace
