// Hunts and duels on the local chains: a ready party sets out at 1.2 times the chain's gas
// price, a party on the wrong chain is warned once, and a duel team enters for the matches
// its hero has left today.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>
#include <vector>

#include "bot/quest_bot/quest_care_fixture.hpp"

namespace {

using eth::uint256;
using qel::Chain;

// The tests share one pattern: heroes and contract state are set first, make_care_bot builds the
// bot from a configuration, run_passes drives it, and the outcome is read from the log, the
// webhook texts and the counters of the contract doubles.
class QuestHuntsDuels : public test::QuestCareTest {
 protected:
  QuestHuntsDuels() : QuestCareTest("quest_hunts_duels") {}

  // One entry of the hunts configuration. The realm picks the chain the party must stand on: with
  // the heroes on QelChain, CV lets them go and SD yields the warning about Chain.Klaytn. The ids
  // go back, middle, front, which is also the order in which the log lists them.
  static nlohmann::ordered_json hunt(const char* realm) {
    return {{"hunt", 1}, {"realm", realm}, {"back", 101}, {"middle", 102}, {"front", 103}};
  }

  /// The duels of the week of Warrior, Scholar and DreadKnight (Groups2and3), paid in
  /// Crystal, with the wallet's score in the lobby.
  void open_duels_week(unsigned lobby, std::uint64_t score) {
    // This is 10^19, above the largest signed 64-bit value of about 9.22 * 10^18, so the literal
    // needs its unsigned suffix.
    mint(test::kCvCrystal, 10'000'000'000'000'000'000ULL);
    call(*qel_chain, duels, "setFeeToken(address)", {eth::Address::parse(test::kCvCrystal)});
    // Numbers from 33 pad the list.
    std::vector<eth::abi::Value> first = {uint256(0),  uint256(11), uint256(28),
                                          uint256(40), uint256(40), uint256(40)};
    std::vector<eth::abi::Value> second(6, eth::abi::Value(uint256(40)));
    call(*qel_chain, duels, "setClassBonuses(uint8[6][2])",
         {eth::abi::Value(
             std::vector<eth::abi::Value>{eth::abi::Value(first), eth::abi::Value(second)})});
    // The lobby is the team's size: the tests pass 1 for a single hero and 3 for three, matching
    // the key under teams in the configuration.
    call(*qel_chain, duels, "setPlayerScore(address,uint256,uint64)",
         {eth::Address::parse(wallet()), uint256(lobby), uint256(score)});
  }
};

TEST_F(QuestHuntsDuels, AReadyPartySetsOutAtOnePointTwoTimesTheGasPrice) {
  for (const std::uint64_t id : {101, 102, 103}) add_hero(id, Chain::QelChain, kFishing);
  make_care_bot({{"hunts", {hunt("CV")}}});
  run_passes(1);

  for (const char* line :
       {"Checking Hunts:", "\tHeroes: [101, 102, 103]", "\t\tStamina: Ready, Ready, Ready",
        "\t\tCooldown: Ready, Ready, Ready", "\t\t\tHunt Started, ID: 1"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_TRUE(core_quests(Chain::QelChain).empty()) << "hunters are not placed in quest sets";
  const auto* context = bot->get_chain_data(wallet(), Chain::QelChain);
  ASSERT_NE(context, nullptr);
  const double gwei = std::get<double>(context->gas_price);
  ASSERT_GT(gwei, 0.0);
  // The bot holds the price in gwei and the contract reports wei, hence the factor 1e9: 25 gwei
  // would be paid as 30,000,000,000 wei. The tolerance of 2 wei leaves room for rounding in
  // floating point.
  const auto paid = read_double("VoidHunts", "VoidHunts", hunts, "lastGasPrice").as_u64();
  EXPECT_NEAR(static_cast<double>(paid), gwei * 1e9 * 1.2, 2.0);
}

TEST_F(QuestHuntsDuels, APartyNotReadyOrOnAnotherChainStaysHome) {
  for (const std::uint64_t id : {101, 102, 103}) add_hero(id, Chain::QelChain, kFishing);
  const std::string text = "Cannot start Chain.Klaytn Hunt, Hero 101 is in CV";
  make_care_bot({{"hunts", {hunt("SD")}}});
  // Two passes are the fewest that can tell a warning repeated in the log from a message sent once
  // to the webhook.
  run_passes(2);
  EXPECT_EQ(count_logged("\tWARNING: " + text), 2U) << "logged every pass";
  const auto texts = webhook_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << "sent once";
  // The counter starts at 1 and the first hunt takes that number, so reading 1 means that none was
  // started.
  EXPECT_EQ(read_double("VoidHunts", "VoidHunts", hunts, "nextId").as_u64(), 1U) << "no hunt";

  // A hero back from its last hunt later than now waits out its cooldown.
  call(*qel_chain, hunts, "setAvailableAt(uint256,uint256,uint256)",
       {uint256(1), uint256(102),
        uint256(static_cast<std::uint64_t>(qel::QuestSelection::now() + 3600))});
  make_care_bot({{"hunts", {hunt("CV")}}});
  run_passes(1);
  // Either value passes, since a second may tick over between setting the time and the pass that
  // reads it.
  EXPECT_TRUE(logged("\t\tCooldown: Ready, 3600s, Ready") ||
              logged("\t\tCooldown: Ready, 3599s, Ready"));
  EXPECT_EQ(read_double("VoidHunts", "VoidHunts", hunts, "nextId").as_u64(), 1U) << "no hunt";
}

TEST_F(QuestHuntsDuels, ADuelTeamEntersForTheMatchesItsHeroHasLeftToday) {
  add_hero(101, Chain::QelChain, kFishing);
  open_duels_week(1, 1200);
  call(*qel_chain, duels, "setDaily(uint256,uint256,uint256,uint256,uint256)",
       {uint256(101), uint256(1), uint256(7), uint256(0), uint256(0)});
  const auto team = [](const char* group, int max_score) {
    return nlohmann::ordered_json{{"heroes", {101}}, {"stat", "STR"},  {"background", "Desert"},
                                  {"group", group},  {"fee", "Small"}, {"max_score", max_score}};
  };
  // The hero is on the ignore list and its team still duels, so the list does not hold back duel
  // teams. The score limit is exclusive: at a score of 1200 the team with max_score 1200 stays out
  // and the one with 2000 enters.
  make_care_bot(
      {{"ignore_heroes", {101}},
       {"duels",
        {{"current_bonus_group", "Groups2and3"},
         // Another week's team, and one whose limit the score has reached.
         {"teams", {{"1", {team("3+4", 2000), team("2+3", 1200), team("2+3", 2000)}}}}}}});
  run_passes(1);

  const std::string start =
      "\tStarting 3 Duels, stat: StatEnum.Strength, background: Desert, bonus group: 2+3, "
      "heroes: [101]:";
  EXPECT_TRUE(logged("Checking Duels:"));
  EXPECT_EQ(count_logged(start), 1U) << "only the week's team below its limit";
  const std::string done =
      "Completed Duel: DuelSummary(1, Solo, wins=3/3, entries=3, score=1200->1215, heroes=[101])";
  EXPECT_TRUE(logged("\t" + done));
  const auto texts = webhook_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), done), 1);
  EXPECT_EQ(read_double("Duels", "Duels", duels, "completeCallCount").as_u64(), 1U);
}

TEST_F(QuestHuntsDuels, ADuelTeamIsSkippedOnlyWhenItsFirstHeroHasNoDailyData) {
  for (const std::uint64_t id : {101, 102, 103}) add_hero(id, Chain::QelChain, kFishing);
  open_duels_week(3, 1200);
  call(*qel_chain, duels, "setDaily(uint256,uint256,uint256,uint256,uint256)",
       {uint256(101), uint256(3), uint256(25), uint256(0), uint256(0)});
  const nlohmann::ordered_json team = {{"heroes", {101, 102, 103}},
                                       {"stat", "STR"},
                                       {"background", "Desert"},
                                       {"group", "2+3"},
                                       {"fee", "Small"},
                                       {"max_score", 2000}};
  const std::string start =
      "\tStarting 5 Duels, stat: StatEnum.Strength, background: Desert, bonus group: 2+3, "
      "heroes: [101, 102, 103]:";
  // heroes_without_data counts from the end of the team: 1 leaves only hero 103 without data,
  // while 3 reaches back to the first hero, 101, and so stops the team.
  const struct {
    const char* name;
    unsigned heroes_without_data;
    bool runs;
  } cases[] = {
      {"the last hero without data: the others' matches count", 1, true},
      {"no hero with data, the first included", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    call(*qel_chain, duels, "setDailyDataShortBy(uint256)", {uint256(c.heroes_without_data)});
    // The contract and the log keep their counts from one case to the next, so each case is judged
    // by the difference and not by the total.
    const auto calls_before = read_double("Duels", "Duels", duels, "completeCallCount").as_u64();
    const auto starts_before = count_logged(start);
    make_care_bot(
        {{"ignore_heroes", {101, 102, 103}},
         {"duels", {{"current_bonus_group", "Groups2and3"}, {"teams", {{"3", {team}}}}}}});
    run_passes(1);
    EXPECT_EQ(count_logged(start) - starts_before, c.runs ? 1U : 0U);
    EXPECT_EQ(read_double("Duels", "Duels", duels, "completeCallCount").as_u64() - calls_before,
              c.runs ? 1U : 0U);
  }
}

}  // namespace
