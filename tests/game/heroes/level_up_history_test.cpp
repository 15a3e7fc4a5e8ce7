// A hero's stats after every level-up, from a hero-history service stand-in.

#include "game/heroes/level_up_history.hpp"

#include "game/heroes/hero_history.hpp"
#include "game/heroes/hero_history_fixture.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::test::HeroHistoryTest;
using namespace std::chrono_literals;

// Meditation numbers of the stats.
constexpr int kStr = 0;
constexpr int kAgi = 1;
constexpr int kInt = 2;
constexpr int kWis = 3;

ordered_json hero(int level) {
  return {
      {"id", 5},      {"level", level}, {"strength", 20}, {"agility", 12},   {"intelligence", 16},
      {"wisdom", 18}, {"luck", 17},     {"vitality", 15}, {"endurance", 14}, {"dexterity", 13}};
}

// The stats in label order with the entry's label under "event".
ordered_json stats(int str, int agi, int in, int wis, const ordered_json& event) {
  return {{"STR", str}, {"AGI", agi}, {"INT", in}, {"WIS", wis},    {"LCK", 17},
          {"VIT", 15},  {"END", 14},  {"DEX", 13}, {"event", event}};
}

std::vector<ordered_json> labels(const ordered_json& level_ups) {
  std::vector<ordered_json> out;
  for (const auto& entry : level_ups) out.push_back(entry[0]);
  return out;
}

// Level-ups to 2 (t=100) and 3 (t=300), the PJ rise in between (t=200); a rise of update
// type 4 does not count.
TEST_F(HeroHistoryTest, LevelUpsAndThePjRiseInTheirOrder) {
  reply(5,
        {life_row(50, "HeroSummoned", kZero), life_row(200, "HeroStatUpPJ", rises({{kWis, 3, 1}})),
         life_row(250, "HeroStatUpPJ", rises({{kWis, 9, 1}}))},  // only the first counts
        {level_up_row(100, kZero, rises({{kStr, 1, 0}, {kAgi, 2, 3}})),
         level_up_row(300, kZero, rises({{kStr, 1, 0}, {kInt, 5, 4}}))});
  ordered_json record = hero(3);
  qel::add_level_up_history(record);
  EXPECT_EQ(record["_level_up_error"], "");
  EXPECT_EQ(record["_level_ups"], (ordered_json{{1, stats(18, 10, 16, 15, 1)},
                                                {2, stats(19, 12, 16, 15, 2)},
                                                {"PJ", stats(19, 12, 16, 18, "PJ")},
                                                {3, stats(20, 12, 16, 18, 3)}}));
  EXPECT_EQ(stub_.requests("GET", path(5, "life")).size(), 1U);
  EXPECT_EQ(stub_.requests("GET", path(5, "levelup")).size(), 1U);
}

TEST_F(HeroHistoryTest, PjRiseBeforeAnyLevelUp) {
  reply(5, {life_row(10, "HeroStatUpPJ", rises({{kStr, 2, 2}}))},
        {level_up_row(100, kZero, rises({{kAgi, 1, 0}}))});
  ordered_json record = hero(2);
  qel::add_level_up_history(record);
  EXPECT_EQ(labels(record["_level_ups"]), (std::vector<ordered_json>{1, "PJ", 2}));
  EXPECT_EQ(record["_level_ups"][0][1], stats(18, 11, 16, 18, 1)) << "before the PJ rise";
  EXPECT_EQ(record["_level_ups"][1][1], stats(20, 11, 16, 18, "PJ")) << "just after it";
}

TEST_F(HeroHistoryTest, ALevelOneHeroWithoutHistoryHasItsCurrentStats) {
  reply(5, {life_row(50, "HeroSummoned", kZero)}, {});
  ordered_json record = hero(1);
  qel::add_level_up_history(record);
  EXPECT_EQ(record["_level_up_error"], "");
  EXPECT_EQ(record["_level_ups"], (ordered_json{{1, stats(20, 12, 16, 18, 1)}}));
}

// A failed or unreadable read gives the error text, its trace on standard error, and no
// entries.
TEST_F(HeroHistoryTest, FailedReadsGiveTheErrorText) {
  const std::vector<::test::StubReply> replies = {::test::StubReply::html("<html>down</html>", 502),
                                                  ::test::StubReply::json(R"({"x": 1})"),
                                                  ::test::StubReply::json(R"({"results": [1]})")};
  for (const auto& failing : replies) {
    stub_.on("GET", path(5, "life"), rows_reply({}));
    stub_.on("GET", path(5, "levelup"), failing);
    support::CapturedOutput output;
    ordered_json record = hero(2);
    qel::add_level_up_history(record);
    EXPECT_EQ(record["_level_up_error"], "Failed to Load Hero Stat History") << failing.body;
    EXPECT_EQ(record["_level_ups"], ordered_json::array());
    EXPECT_FALSE(output.err().empty());
  }
  // A rise text that does not read as a list fails the same way.
  reply(5, {}, {level_up_row(100, kZero, "{oops")});
  support::CapturedOutput output;
  ordered_json record = hero(2);
  qel::add_level_up_history(record);
  EXPECT_EQ(record["_level_up_error"], "Failed to Load Hero Stat History");
}

// A read the service never answers ends at the setting's time-out with the same error text.
TEST_F(HeroHistoryTest, AStalledReadEndsAtItsTimeOut) {
  stub_.on("GET", path(5, "life"), rows_reply({}));
  stub_.stall("GET", path(5, "levelup"));
  support::CapturedOutput output;
  ordered_json record = hero(2);
  const auto started = std::chrono::steady_clock::now();
  qel::add_level_up_history(record);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(record["_level_up_error"], "Failed to Load Hero Stat History");
  EXPECT_EQ(record["_level_ups"], ordered_json::array());
  // The stub holds the level-ups until it stops, so only a time-out ended their read: the
  // setting's, as the trace says, and not the 30 s default (a bound that holds under load).
  EXPECT_EQ(stub_.requests("GET", path(5, "levelup")).size(), 1U);
  EXPECT_NE(output.err().find("timed out after 3 s"), std::string::npos) << output.err();
  EXPECT_LT(took, 20s);
}

TEST(HeroHistoryIds, OnlyWholeNumbersGoIntoThePath) {
  EXPECT_EQ(qel::HeroHistory::id_segment(5), "5");
  EXPECT_EQ(qel::HeroHistory::id_segment("0042"), "42");
  EXPECT_EQ(qel::HeroHistory::id_segment(1000000000123), "1000000000123");
  for (const ordered_json& bad :
       {ordered_json("5/../../admin"), ordered_json("-1"), ordered_json(-1), ordered_json(2.5),
        ordered_json(nullptr), ordered_json("")}) {
    EXPECT_THROW((void)qel::HeroHistory::id_segment(bad), support::ValueError) << bad.dump();
  }
}

TEST_F(HeroHistoryTest, AHostileIdMakesNoRequest) {
  ordered_json record = hero(2);
  record["id"] = "5/../../admin";
  support::CapturedOutput output;
  qel::add_level_up_history(record);
  EXPECT_EQ(record["_level_up_error"], "Failed to Load Hero Stat History");
  EXPECT_TRUE(stub_.requests().empty());
}

TEST(StatRises, CountedPerStatInStatOrder) {
  EXPECT_EQ(qel::counted_stat_rises(R"([{"stat": 7, "increase": 1, "updateType": 0},)"
                                    R"({"stat": "0", "increase": 2, "updateType": 3},)"
                                    R"({"stat": 7, "increase": 2, "updateType": 1},)"
                                    R"({"stat": 1, "increase": 9, "updateType": 4}])"),
            (ordered_json{{"STR", 2}, {"DEX", 3}}));
  EXPECT_THROW((void)qel::counted_stat_rises(R"([{"stat": 8, "increase": 1, "updateType": 0}])"),
               support::ValueError);
}

}  // namespace
