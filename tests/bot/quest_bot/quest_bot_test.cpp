// The quest bot's wallet passes on two local chains: a start pass and a completion pass, the
// readiness of sets, the warnings sent once, and the completions that stop tracking a quest.

#include "bot/quest_bot/quest_bot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "bot/quests/catalogue.hpp"
#include "support/csv.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::quests::InstanceId;

// The profession gene given to the training test's hero; the fishing tests use the fixture's
// kFishing, 4.
constexpr unsigned kGardening = 2;

// Every test gets a fresh fixture, so chains' doubles, listed heroes and captured output start
// anew. The name passed on becomes part of the temporary folder's name, together with the process
// id; the fixture empties that folder before use.
class QuestBotPasses : public test::QuestBotChainTest {
 protected:
  QuestBotPasses() : QuestBotChainTest("quest_bot_passes") {}
};

// Follows one quest through both halves of its life: pass 1 starts it, the hook looks at the core
// and at the bot's tracking between the passes, and pass 2 completes it and writes the rewards.
TEST_F(QuestBotPasses, AStartPassStartsAndVerifiesTheSetAndTheNextPassCompletesIt) {
  add_hero(101, Chain::QelChain, kFishing);
  add_hero(102, Chain::QelChain, kFishing);
  make_bot();
  // Has to come before the run, as the completion happens inside it. Each hero gets 2500 raw Gold,
  // which the rewards file shows as 2.5.
  script_completion(Chain::QelChain, {101, 102}, 2500, test::kCvGold);
  // Runs inside the bot's run, at the end of each pass. A failed ASSERT here leaves only the
  // lambda, so the checks after the run still happen.
  bot->after_pass = [&](int pass) {
    if (pass != 1) return;
    const auto started = core_quests(Chain::QelChain);
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0].instance_id, InstanceId::Fishing);
    EXPECT_EQ(started[0].heroes, (std::vector<uint256>{101, 102}));
    EXPECT_EQ(started[0].level, 0);
    ASSERT_EQ(bot->active_quests_by_address[wallet()].size(), 1U);
    EXPECT_EQ(bot->active_quests_by_address[wallet()].begin()->quest_class,
              &qel::quests::QuestCatalogue::get("CvFishing"));
  };
  run_passes(2);
  bot->send_shutdown_notice();
  // The second call must send nothing: the webhook check at the end expects a single shutdown
  // text.
  bot->send_shutdown_notice();

  // Whole lines are compared, so the leading tabs count. The lines come from both passes: the set
  // is ready and starts in the first, and its quest is found due in the second.
  for (const char* line :
       {"Found 2 heroes", "CvFishing: 1 sets:", "\tHeroes: [101, 102]", "\t\tStamina: Ready, Ready",
        "\t\tStarting CvFishing, Heroes: [101, 102]", "\t\t\tID: 1",
        "\tFound Quest 1 (CvFishing), ready to be completed", "\t\tStamina: Busy, Busy"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_TRUE(logged(fmt::format("CV-{} Completing Quest 1: CvFishing", wallet().substr(0, 12))));
  EXPECT_FALSE(logged("WARNING: Failed to verify Quest started via API"));
  EXPECT_FALSE(logged("WARNING: Failed to verify Quest 1 completed via API"));
  EXPECT_EQ(count_logged("\t\tStarting CvFishing, Heroes: [101, 102]"), 1U) << "started once";
  EXPECT_TRUE(core_quests(Chain::QelChain).empty()) << "completed";
  EXPECT_TRUE(bot->active_quests_by_address[wallet()].empty()) << "no longer tracked";

  const auto rows = support::csv::parse(read(wallet_rewards_file()));
  ASSERT_EQ(rows.size(), 3U) << "the header and one row per hero";
  support::csv::Row header;
  for (const auto& cell : qel::quests::QuestResult::column_headers()) header.push_back(cell.text());
  EXPECT_EQ(rows[0], header);
  for (std::size_t row = 1; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), 24U);
    // Rows keep the order of the quest's heroes: row 1 is hero 101, row 2 is hero 102.
    EXPECT_EQ(rows[row][2], std::to_string(100 + row)) << "Hero ID";
    EXPECT_EQ(rows[row][3], "10.0") << "XP Earned";
    EXPECT_EQ(rows[row][5], "5") << "Stamina Used";
    EXPECT_EQ(rows[row][8], "{'Gold': 2.5}") << "Rewards: 2500 raw Gold of 3 decimals";
    EXPECT_EQ(rows[row][12], "CvFishing") << "Quest";
  }
  EXPECT_EQ(webhook_texts(), (std::vector<std::string>{"Wendrake started!", "Wendrake shutdown!"}));
}

TEST_F(QuestBotPasses, AWalletWithoutHeroesReadsNoQuestsButAnnouncesTheStart) {
  make_bot();
  // Cleared after the bot is made, so that the method check below sees only what the passes
  // themselves call.
  qel_chain->proxy.clear();
  klaytn->proxy.clear();
  run_passes(2);
  EXPECT_FALSE(logged("Checking for active quests"));
  EXPECT_EQ(webhook_texts(), std::vector<std::string>{"Wendrake started!"}) << "once a process";
  for (const auto& method : qel_chain->methods()) EXPECT_NE(method, "eth_call") << "no quest read";
}

TEST_F(QuestBotPasses, ASetStartsOnlyWhenEveryHeroHasTheTargetStamina) {
  add_hero(101, Chain::QelChain, kFishing);
  add_hero(102, Chain::QelChain, kFishing);
  // One point short: the stamina refills one point per 1198 s at level 1.
  set_hero_field(102, "stamina", 25);
  // 600 s is less than one refill step of 1198 s, so exactly one point is missing and the hero
  // stands at 24 of 25. The time is taken from the manual clock that the bot also runs on.
  set_hero_field(
      102, "staminaFullAt",
      std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count() +
          600);
  make_bot();
  run_passes(1);
  // Hero 101 is ready, yet the set waits for hero 102: one hero short of the target holds back all
  // of it.
  EXPECT_TRUE(logged("\t\tStamina: Ready, 24/25"));
  EXPECT_FALSE(logged("\t\tStarting CvFishing, Heroes: [101, 102]"));
  EXPECT_TRUE(core_quests(Chain::QelChain).empty());
}

TEST_F(QuestBotPasses, NothingStartsOnAChainThatIsNotAutomatedOrWithoutGas) {
  add_hero(101, Chain::QelChain, kFishing);
  // The section goes under "QuestBot" and replaces the default realms; gas is a top-level entry of
  // the configuration. A ceiling of 0 gwei lies below any positive gas price.
  const struct {
    const char* name;
    nlohmann::ordered_json section;
    nlohmann::ordered_json gas;
  } cases[] = {
      {"realm not configured", {{"realms", {"SD"}}}, nlohmann::ordered_json::object()},
      {"gas dearer than the ceiling",
       nlohmann::ordered_json::object(),
       {{"max_gwei", {{"CV", 0.0}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_bot(c.section);
    // make_bot merges its entries only into the "QuestBot" section and rewrites the whole file, so
    // the gas entry is added afterwards and before the run.
    auto tree = nlohmann::ordered_json::parse(read(config_file()));
    tree["gas"] = c.gas;
    write(config_file(), support::py::dumps(tree));
    run_passes(1);
    // Shows that the hero's stamina is not what kept the quest from starting.
    EXPECT_TRUE(logged("\t\tStamina: Ready"));
    EXPECT_TRUE(core_quests(Chain::QelChain).empty());
  }
}

// The limit is inclusive: 50 may train, 51 may not. Passes 1, 2 and 4 log the warning, but only 1
// and 4 send it, because pass 3 in between found the hero within the limit.
TEST_F(QuestBotPasses, ATrainingHeroAboveTheLimitIsWarnedOnceUntilAPassFindsItWithinTheLimit) {
  add_hero(103, Chain::QelChain, kGardening);
  const std::string text =
      "Hero 103's Strength is too high to Training Quest, hero will not be quested!";
  // Pass by pass: over, over, within, over.
  const int strength[] = {51, 51, 50, 51};
  set_hero_field(103, "strength", strength[0]);
  // With a day to go, the quest started in pass 3 is still active on the core when it is counted
  // after pass 4.
  call(*qel_chain, core(Chain::QelChain), "setQuestDuration(uint256)", {uint256(86400)});
  make_bot({{"training_quests", {{"Strength", {103}}}}});
  // After pass n the hook sets the value for pass n + 1, which is strength[n]; after pass 4 there
  // is no next value to read.
  bot->after_pass = [&](int pass) {
    if (pass < 4) set_hero_field(103, "strength", strength[pass]);
  };
  run_passes(4);
  EXPECT_EQ(count_logged("\t\tWARNING: " + text), 3U) << "logged in every pass it holds";
  const auto texts = webhook_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 2) << "sent again after a clean pass";
  EXPECT_EQ(core_quests(Chain::QelChain).size(), 1U) << "the pass within the limit trained it";
  EXPECT_TRUE(logged("\t\tStarting CvStrengthTraining, Heroes: [103]"));
}

TEST_F(QuestBotPasses, ACompletionThatTheCoreRefusesAsNotQuestingStopsTrackingIt) {
  // The core holds a quest of hero 101 that is not due (a day to go); hero 102 is on none.
  add_hero(101, Chain::QelChain, kFishing);
  add_hero(102, Chain::QelChain, kFishing);
  call(*qel_chain, core(Chain::QelChain), "setQuestDuration(uint256)", {uint256(86400)});
  test::send_from_dev(qel_chain->node, core(Chain::QelChain),
                      test::call_data("startQuest(uint256[],uint256,uint8,uint8,uint8)",
                                      {ids({101}), uint256(1), 5, 0, 0}));
  make_bot();
  run_passes(1);  // loads the wallet; the bot finds and tracks quest 1
  ASSERT_TRUE(bot->active_quests_by_address[wallet()].contains(uint256(1)));

  const struct {
    std::uint64_t quest_id;
    std::uint64_t hero;
    bool still_tracked;
  } cases[] = {
      {1, 101, true},    // "quest not complete yet": tried again later
      {77, 102, false},  // "not questing": nothing left to complete
  };
  // From here the test takes the steps of a pass by hand, so it can ask for completions that are
  // not due.
  auto pass = bot->begin_wallet_pass(wallet());
  ASSERT_TRUE(pass.has_value());
  const auto& fishing = qel::quests::QuestCatalogue::get("CvFishing");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quest_id);
    qel::quests::QuestInfo quest;
    quest.id = c.quest_id;
    quest.heroes = {uint256(c.hero)};
    // Quest 77 exists only in this tracking entry. Without it the final check would hold even if
    // the refusal removed nothing.
    bot->active_quests_by_address[wallet()].track(quest);
    bot->complete_quest(*pass, qel::DueQuest{&fishing, quest}, qel::PowerUpUsers{});
    // Both refusals log the same failure; only the reason the core gives decides whether the quest
    // stays tracked.
    EXPECT_TRUE(logged(fmt::format("Failed to Complete Quest {}: CvFishing", c.quest_id)));
    EXPECT_EQ(bot->active_quests_by_address[wallet()].contains(uint256(c.quest_id)),
              c.still_tracked);
  }
}

}  // namespace

namespace {

TEST_F(QuestBotPasses, ASetAimsAtItsTargetStaminaAndATargetOfZeroMeansTwentyFive) {
  add_hero(101, Chain::QelChain, kFishing);  // full stamina: 25
  make_bot();
  run_passes(1);  // loads the wallet; placement puts the hero into a set that starts
  ASSERT_EQ(core_quests(Chain::QelChain).size(), 1U);
  // The argument is the hero's id, not the quest's. It frees the hero from the quest of the
  // loading pass, so that the cases can start their own.
  call(*qel_chain, core(Chain::QelChain), "completeQuest(uint256)", {uint256(101)});

  // An attempt costs 5 stamina: 25 gives 5 attempts and 10 gives 2. The API stub keeps listing the
  // hero at 25 whatever a quest spent, so each case begins with full stamina.
  const struct {
    std::int64_t target;
    const char* stamina_line;
    int stamina_used;  // 0: nothing started
  } cases[] = {
      {0, "\t\tStamina: Ready", 25},   // the kind's default, 5 attempts
      {29, "\t\tStamina: 25/29", 0},   // more than the hero has
      {10, "\t\tStamina: Ready", 10},  // 2 attempts
  };
  const auto& fishing = qel::quests::QuestCatalogue::get("CvFishing");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The output grows over the whole test and the loading pass has already logged a stamina line,
    // so the search below begins after the lines seen so far.
    const auto seen = out_lines().size();
    auto pass = bot->begin_wallet_pass(wallet());
    ASSERT_TRUE(pass.has_value());
    qel::QuestBot::calculate_current_stamina(pass->heroes);
    qel::QuestSetConfig set(nlohmann::ordered_json{{"target_stamina", c.target}});
    set.set_hero_data({pass->heroes.find(qel::HeroId{101})->record});
    // The set is put in directly, bypassing placement, so its target is exactly the case's.
    pass->quest_sets.sets_of(fishing).push_back(std::move(set));
    bot->start_quest_sets(*pass);
    const auto lines = out_lines();
    EXPECT_NE(
        std::find(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end(), c.stamina_line),
        lines.end());
    const auto active = core_quests(Chain::QelChain);
    if (c.stamina_used == 0) {
      EXPECT_TRUE(active.empty());
      continue;
    }
    ASSERT_EQ(active.size(), 1U);
    EXPECT_EQ(active[0].stamina_used, c.stamina_used);
    // Frees the hero again; otherwise the next case would find it still on this quest.
    call(*qel_chain, core(Chain::QelChain), "completeQuest(uint256)", {uint256(101)});
  }
}

}  // namespace
