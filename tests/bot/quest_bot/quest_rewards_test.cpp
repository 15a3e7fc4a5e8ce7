// The rewards of a completed quest: named by token, valued at the market's trader prices in
// Jewel and US dollars, the gas cost shared by the heroes, pet cells, rare finds on the
// webhook, and rows that are recorded even when the valuation fails.

#include "bot/quest_bot/quest_bot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "bot/quest_bot/quest_valuation.hpp"
#include "bot/quests/catalogue.hpp"
#include "market/market.hpp"
#include "market/market_state.hpp"
#include "realms/realms.hpp"
#include "support/csv.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::quests::QuestResult;
using qel::quests::QuestSummary;

// Two addresses that match no token and are treated differently: a reward under kZero is dropped,
// one under kUnknown is kept with its raw amount and a warning.
const std::string kZero = "0x0000000000000000000000000000000000000000";
const std::string kUnknown = "0x000000000000000000000000000000000000dEaD";

// Cells of a rewards row by their column.
enum Column : std::size_t {
  // The enumeration is unscoped so that its values index a row directly. They must follow the
  // column order that the writer uses: a column inserted ahead shifts all later numbers. Gaps are
  // columns that no test reads by name, such as 0, the block number.
  kHeroId = 2,
  kAtMaxXp = 4,
  kSkill = 6,
  kRewards = 8,
  kJYield = 9,
  kJCost = 10,
  kJProfit = 11,
  kQuest = 12,
  kUsdYield = 13,
  kUsdCost = 14,
  kUsdProfit = 15,
  kQuickStudy = 16,
  kPetId = 18,
  kPetRarity = 19,
  kPetBonus = 20,
  kPetBonusSize = 21,
  kStat1 = 22,
  kStat2 = 23,
};

// Construction adds three heroes and a bot; value() then runs one summary through the bot and
// reads the resulting file back. Item prices and the USD rate live in the market's own state and
// not in the fixture, so a test sets those it needs before it calls value().
class QuestRewards : public test::QuestBotChainTest {
 protected:
  QuestRewards() : QuestBotChainTest("quest_rewards") {
    for (const std::uint64_t id : {101, 102, 103}) add_hero(id, Chain::QelChain, kFishing);
    make_bot();
  }

  /// The market's trader price of the item in Crystalvale, in Jewel.
  static void set_price(const char* name, double jewel) {
    qel::MarketData::get_item_by_name(name)->cv.trader.price.jewel = jewel;
  }
  /// The USD rate the market holds, as a refresh leaves it.
  static void hold_usd_rate(double usd_per_jewel) {
    auto& state = qel::market_detail::market_state();
    // The rate belongs to state shared through a mutex, so the write holds the lock until the
    // function returns.
    const std::lock_guard lock(state.mutex);
    state.usd_per_jewel = usd_per_jewel;
  }

  /// A hero's raw rewards as the quest core's events give them.
  static QuestResult result(std::uint64_t hero,
                            const std::vector<std::pair<std::string, std::uint64_t>>& rewards) {
    // Amounts are in the token's smallest unit; the bot scales them later, so 2500 of Gold with 3
    // decimals becomes 2.5.
    QuestResult result{uint256(hero)};
    for (const auto& [address, raw] : rewards) result.rewards().add(address, uint256(raw));
    return result;
  }

  /// The wallet's heroes as the pass read them.
  std::vector<qel::HeroRecord> wallet_heroes() {
    auto records = qel::Realms::get_summarized_heroes_by_user(wallet());
    return records.value_or(std::vector<qel::HeroRecord>{});
  }

  /// Values and records the results of a CvFishing quest with these gas fees; gives the rows
  /// written after the header.
  std::vector<support::csv::Row> value(std::vector<QuestResult> results, double start_fee,
                                       double complete_fee, const qel::PowerUpUsers& power_ups = {},
                                       std::vector<qel::HeroId> xp_capped = {}) {
    qel::quests::QuestInfo quest;
    quest.id = 9;
    quest.gas_fee_at_start = start_fee;
    quest.gas_fee_at_complete = complete_fee;
    QuestSummary summary;
    summary.results = std::move(results);
    summary.block_number = 1234;
    // The context below holds pointers to quest, writer, heroes and power_ups, so these must
    // outlive the call to _process_quest_rewards.
    const auto heroes = wallet_heroes();
    qel::CsvFileWriter writer(rewards_file(), false, {qel::quests::QuestResult::column_headers()});
    const qel::RewardContext context{&fishing(),
                                     &quest,
                                     Chain::QelChain,
                                     "CV-" + wallet().substr(0, 12),
                                     webhook.url("/webhook"),
                                     &writer,
                                     &heroes,
                                     &power_ups,
                                     std::move(xp_capped)};
    bot->_process_quest_rewards(summary, context);
    // The whole file is read, so a caller that counts rows over several calls removes it in
    // between. The first row is the header; erasing it relies on the writer having written one.
    auto rows = support::csv::parse(read(rewards_file()));
    rows.erase(rows.begin());
    return rows;
  }

  static const qel::quests::QuestKind& fishing() {
    return qel::quests::QuestCatalogue::get("CvFishing");
  }
};

TEST_F(QuestRewards, RewardsAreNamedAndDecodedAndAnUnknownAddressKeepsItsRawAmount) {
  QuestSummary summary;
  summary.results.push_back(result(101, {{kZero, 1}, {test::kCvGold, 2500}, {kUnknown, 7}}));
  summary.results.push_back(result(102, {{test::kCvBlueEgg, 2}}));
  // The summary is changed in place, so the checks below read the same object that held the raw
  // amounts.
  bot->clean_rewards(summary, Chain::QelChain);
  EXPECT_EQ(summary.results[0].rewards().text(), "{'Gold': 2.5, '" + kUnknown + "': 7}")
      << "the zero address is no reward; Gold has 3 decimals";
  EXPECT_EQ(summary.results[1].rewards().text(), "{'BluePetEgg': 2}") << "counted in whole eggs";
  EXPECT_TRUE(logged("WARNING: Unknown reward address: " + kUnknown));
}

TEST_F(QuestRewards, TheHeroesShareTheGasCostAndAHeroWithoutPricedRewardsMakesALoss) {
  // Only Gold and Jewel get a price. The egg is known but unpriced and kUnknown is no item at all;
  // both add 0 to the yield, each with its own log line.
  set_price("Gold", 0.1);
  set_price("Jewel", 1.0);  // the gas token, wrapped Jewel, is valued as Jewel
  hold_usd_rate(0.25);
  // Both fee pairs add up to 0.3 Jewel, so one table of expected rows serves both. The cost line
  // with 0.1j and 0.2j checked after the loop comes from the first pair.
  const struct {
    const char* name;
    double start_fee;
    double complete_fee;
  } fees[] = {
      {"started by the bot", 0.1, 0.2},
      {"found on the core: no start fee", 0.0, 0.3},
  };
  // hero, rewards, jYield, jCost, jProfit, $Yield, $Cost, $Profit: 0.3 Jewel of gas in thirds.
  const std::vector<std::vector<std::string>> expected = {
      {"101", "{'Gold': 2.5}", "0.25", "0.1", "0.15", "0.0625", "0.025", "0.0375"},
      {"102", "{'Gold': 5.0}", "0.5", "0.1", "0.4", "0.125", "0.025", "0.1"},
      {"103", "{'BluePetEgg': 1, '" + kUnknown + "': 7}", "0.0", "0.1", "-0.1", "0.0", "0.025",
       "-0.025"},
  };
  // Hero 101 in numbers: 2.5 Gold * 0.1 = 0.25 Jewel, less 0.3 / 3 = 0.1 of gas, leaves 0.15; at
  // 0.25 dollars per Jewel these become 0.0625, 0.025 and 0.0375.
  for (const auto& fee : fees) {
    SCOPED_TRACE(fee.name);
    std::filesystem::remove(rewards_file());
    // Hero 101 is named in the power-ups and hero 102 in the capped list, which is why kQuickStudy
    // is True in the first row only and kAtMaxXp in the second only.
    const auto rows =
        value({result(101, {{test::kCvGold, 2500}}), result(102, {{test::kCvGold, 5000}}),
               result(103, {{test::kCvBlueEgg, 1}, {kUnknown, 7}})},
              fee.start_fee, fee.complete_fee, {{uint256(101)}, {}}, {102});
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      // Cells are compared as text, so the number format counts too: a zero is written 0.0 and not
      // 0.
      EXPECT_EQ(
          (std::vector<std::string>{row[kHeroId], row[kRewards], row[kJYield], row[kJCost],
                                    row[kJProfit], row[kUsdYield], row[kUsdCost], row[kUsdProfit]}),
          expected[i]);
      EXPECT_EQ(row[0], "1234") << "the completion's block";
      EXPECT_EQ(row[kQuest], "CvFishing");
      EXPECT_EQ(row[kSkill], "0.5") << "fishing skill before the quest";
      EXPECT_EQ(row[kQuickStudy], i == 0 ? "True" : "False");
      EXPECT_EQ(row[kAtMaxXp], i == 1 ? "True" : "False");
    }
  }
  // The quest's totals are the sums over the heroes: 0.25 + 0.5 + 0 = 0.75 Jewel of yield, less
  // 0.3 of cost, gives 0.45, or 0.1125 dollars.
  for (const char* line :
       {"\t$$$ Rewards:", "\t\t\tGold: quantity=2.5 price=0.1j|0.025$ yield=0.25j|0.0625$",
        "\t\tHero 101 Yield 0.25j|0.0625$: {'Gold': 2.5}",
        "\t\t\tBluePetEgg: market price not found", "\t$$$ Quest Yield: 0.75j|0.1875$",
        "\t$$$ Quest Cost: 0.3j|0.075$ = 0.1j|0.025$ + 0.2j|0.05$",
        "\t$$$ Quest Profits: 0.45j|0.1125$"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_TRUE(logged("\t\t\t" + kUnknown + ": market item not found"));
}

TEST_F(QuestRewards, AHeroWithoutItemLinesStillWritesItsEmptyEntry) {
  hold_usd_rate(0.25);
  (void)value({result(101, {})}, 0.0, 0.0);
  const auto lines = out_lines();
  const auto hero = std::find(lines.begin(), lines.end(), "\t\tHero 101 Yield 0.0j|0.0$: {}");
  ASSERT_NE(hero, lines.end());
  ASSERT_NE(std::next(hero), lines.end());
  EXPECT_EQ(*std::next(hero), "") << "the item lines' entry, empty";
}

TEST_F(QuestRewards, ARareFindIsAnnouncedEveryTimeItIsFound) {
  hold_usd_rate(0.25);
  // Two completions with the same find give two messages: nothing is held back as a repeat. Gold,
  // in the same rewards, adds no message.
  for (int completion = 0; completion < 2; ++completion) {
    (void)value({result(101, {{test::kCvBlueEgg, 1}, {test::kCvGold, 10}})}, 0.0, 0.0);
  }
  const std::string found = "CV-" + wallet().substr(0, 12) + " Hero 101 found a BluePetEgg!";
  EXPECT_EQ(webhook_texts(), (std::vector<std::string>{found, found}));
}

TEST(RareFinds, EggsLesserCrystalsAndMokshaRunesAreRare) {
  // Rare names stand beside near misses: LesserMightStone has the prefix without Crystal,
  // ShvasRune the ending without Moksha.
  const struct {
    const char* name;
    bool rare;
  } cases[] = {
      {"BluePetEgg", true},         {"GoldPetEgg", true},
      {"LesserMightCrystal", true}, {"MightCrystal", false},  // only the lesser ones
      {"LesserMightStone", false},  {"MokshaRune", true},
      {"ShvasRune", false},         {"Gold", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qel::is_rare_find(c.name), c.rare) << c.name;
}

TEST_F(QuestRewards, PetCellsShowAFedPetANotReadPetsIdAndNothingForAHungryPet) {
  hold_usd_rate(0.25);
  set_hero_field(101, "pet", {{"id", "42"}});
  set_hero_field(102, "pet", {{"id", "43"}});
  set_hero_field(103, "pet", {{"id", "44"}});
  // hungryAt is in whole seconds of the fixture's clock, so one pet is fed for another hour and
  // the other went hungry a minute ago.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  const auto pet = [&](const char* id, std::int64_t hungry_at) {
    auto record = nlohmann::ordered_json::parse(R"({
      "id": "", "originId": 7, "name": "Fluff", "season": 3, "eggType": 0, "rarity": 2,
      "element": 1, "appearance": 1, "bonusCount": 2, "profBonus": 80, "profBonusScalar": 10,
      "craftBonus": 0, "craftBonusScalar": 0, "combatBonus": 0, "combatBonusScalar": 0,
      "background": 1, "shiny": false, "hungryAt": 0, "salePrice": null,
      "owner": {"id": "0x1111111111111111111111111111111111111111", "name": "Alice"},
      "currentRealm": "CRY", "equippedTo": null})");
    record["id"] = id;
    record["hungryAt"] = hungry_at;
    return record;
  };
  set_pets({pet("42", now + 3600), pet("43", now - 60)});  // 44 is not in the reply

  const auto rows = value({result(101, {}), result(102, {}), result(103, {})}, 0.0, 0.0);
  ASSERT_EQ(rows.size(), 3U);
  const auto cells = [](const support::csv::Row& row) {
    return std::vector<std::string>{row[kPetId], row[kPetRarity], row[kPetBonus],
                                    row[kPetBonusSize]};
  };
  const auto fed = cells(rows[0]);
  EXPECT_EQ(fed[0], "42");
  EXPECT_FALSE(fed[1].empty());
  EXPECT_FALSE(fed[2].empty()) << "the profession bonus's name";
  // This is the record's profBonusScalar; profBonus, 80, yields the name in the cell before.
  EXPECT_EQ(fed[3], "10");
  EXPECT_EQ(cells(rows[1]), (std::vector<std::string>{"", "", "", ""})) << "hungry: no pet";
  // The id comes from the hero's own record, so it survives when the pet is not read; the other
  // three cells need the pet.
  EXPECT_EQ(cells(rows[2]), (std::vector<std::string>{"44", "", "", ""})) << "not read";
}

TEST_F(QuestRewards, ARowWhoseValuationFailsIsStillRecordedWithEmptyMoneyCells) {
  set_hero_field(101, "pet", {{"id", "42"}});
  // No USD rate is held, so the valuation asks for a market refresh, which cannot run here.
  const auto rows = value({result(101, {{test::kCvGold, 2500}})}, 0.1, 0.2);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0][kHeroId], "101");
  EXPECT_EQ(rows[0][kRewards], "{'Gold': 2.5}") << "what was earned is kept";
  EXPECT_EQ(rows[0][kQuest], "CvFishing");
  // Empty cells keep a failed valuation apart from a real yield of nothing, which is written 0.0.
  for (const auto column : {kJYield, kJCost, kJProfit, kUsdYield, kUsdCost, kUsdProfit}) {
    EXPECT_EQ(rows[0][column], "") << column;
  }
  EXPECT_TRUE(logged("WARNING: Failed to value the rewards of Quest 9; recording them unvalued"));
  // What needs no prices stays: the hero's skill and stats, and its pet's id.
  EXPECT_EQ(rows[0][kSkill], "0.5");
  EXPECT_FALSE(rows[0][kStat1].empty());
  EXPECT_FALSE(rows[0][kStat2].empty());
  EXPECT_EQ(rows[0][kPetId], "42");
}

}  // namespace
