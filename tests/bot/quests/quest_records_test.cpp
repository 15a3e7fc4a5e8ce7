// The quest records: turning a quest core's records into QuestInfo, the completion window,
// the rewards CSV row and the text-keyed form posted to the web service.

#include "bot/quests/interface.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/csv.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace {

using eth::uint256;
using eth::abi::Value;
using qel::Chain;
using qel::CsvRow;
using qel::Quantity;
using qel::QelTypes::StatEnum;
using qel::quests::InstanceId;
using qel::quests::QuestInfo;
using qel::quests::QuestResult;
using qel::quests::QuestStatus;
using qel::quests::RewardMap;
using test_rig::thrown_message;

// Written in checksum form, since from_raw gives the address back as text in that form and the
// tests compare it exactly.
constexpr auto kPlayer = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";

/// A quest core record: id 9, the heroes 1 and 2, started in block 100 at time 1000, due at 2000.
Value raw_quest(std::uint64_t instance, std::uint64_t attempts, std::uint64_t type,
                std::uint64_t level = 0, std::uint64_t status = 1) {
  // The parameters are not in the record's order: level is the third field, attempts the ninth,
  // status the tenth and type the eleventh. from_raw reads by position and refuses a record of
  // another length.
  return Value(std::vector<Value>{
      uint256(9), uint256(instance), uint256(level),
      Value(std::vector<Value>{uint256(1), uint256(2)}), eth::Address::parse(kPlayer), uint256(100),
      uint256(1000), uint256(2000), uint256(attempts), uint256(status), uint256(type)});
}

// Comparing the written text, not the values, is what tells 24.0 from 24 and an empty cell from a
// zero.
std::vector<std::string> cells(const CsvRow& row) {
  std::vector<std::string> out;
  for (const auto& cell : row) out.push_back(cell.text());
  return out;
}

TEST(QuestRecord, FieldsComeInTheCoresOrder) {
  const auto quest = QuestInfo::from_raw(raw_quest(3, 25, 0, 10, 1), Chain::QelChain);
  EXPECT_EQ(quest.id, uint256(9));
  EXPECT_EQ(quest.instance_id, InstanceId::GoldMining);
  EXPECT_EQ(quest.level, 10);
  EXPECT_EQ(quest.heroes, (std::vector<uint256>{uint256(1), uint256(2)}));
  EXPECT_EQ(quest.address, std::optional<std::string>(kPlayer));
  EXPECT_EQ(quest.start_block, 100U);
  EXPECT_EQ(quest.start_time, 1000U);
  EXPECT_EQ(quest.completed_time, 2000U);
  EXPECT_EQ(quest.status, QuestStatus::STARTED);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(quest.type));
  // from_raw leaves quest_class unset, so quest_name falls back to the name it is given.
  EXPECT_EQ(quest.quest_class, nullptr);
  EXPECT_EQ(quest.quest_name("CvQuestInterfaceV3"), "CvQuestInterfaceV3");
}

TEST(QuestRecord, AttemptKindsCountFiveStaminaAnAttempt) {
  const struct {
    std::uint64_t instance;
    std::uint64_t attempts;
    int stamina;
  } cases[] = {
      {1, 5, 25},   // fishing: attempts
      {2, 5, 25},   // foraging: attempts
      {6, 5, 25},   // training: attempts
      {3, 25, 25},  // gold mining: already stamina
      {4, 25, 25},  // token mining
      {5, 25, 25},  // gardening
  };
  // Type 1 goes to each case. For gardening it has to name a pool, since an unknown one throws
  // before the stamina can be checked.
  for (const auto& [instance, attempts, stamina] : cases) {
    EXPECT_EQ(QuestInfo::from_raw(raw_quest(instance, attempts, 1), Chain::QelChain).stamina_used,
              stamina)
        << instance;
  }
}

TEST(QuestRecord, TheTypeIsAStatOrAPoolOfTheChainsRealm) {
  const auto training = QuestInfo::from_raw(raw_quest(6, 5, 4), Chain::Klaytn);
  EXPECT_EQ(std::get<StatEnum>(training.type), StatEnum::Agility);
  // Type 2 is used on both chains, so the chain alone picks the pool enum: CRYSTAL_JEWEL on
  // QelChain, JADE_AVAX on Klaytn.
  const auto cv_garden = QuestInfo::from_raw(raw_quest(5, 25, 2), Chain::QelChain);
  EXPECT_EQ(std::get<qel::GardenPool>(cv_garden.type), qel::CvPoolId::CRYSTAL_JEWEL);
  const auto sd_garden = QuestInfo::from_raw(raw_quest(5, 25, 2), Chain::Klaytn);
  EXPECT_EQ(std::get<qel::GardenPool>(sd_garden.type), qel::SdPoolId::JADE_AVAX);
  // A training type that names no stat is no type; other kinds ignore the type.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      QuestInfo::from_raw(raw_quest(6, 5, 9), Chain::QelChain).type));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      QuestInfo::from_raw(raw_quest(1, 5, 2), Chain::QelChain).type));
  EXPECT_EQ(qel::quests::type_text(cv_garden.type), "CvPoolId.CRYSTAL_JEWEL");
  EXPECT_EQ(qel::quests::type_text(training.type), "StatEnum.Agility");
}

TEST(QuestRecord, RecordsTheCoreDoesNotWriteAreRefusedNamingTheValue) {
  auto short_record = raw_quest(1, 5, 0);
  // Drops the type, the last of the eleven fields, so the length has to be checked before the type
  // is read by position.
  short_record.as_list().items.pop_back();
  EXPECT_EQ(thrown_message([&] { (void)QuestInfo::from_raw(short_record, Chain::QelChain); }),
            "Unexpected raw_quest length: 10");
  EXPECT_EQ(thrown_message([] { (void)QuestInfo::from_raw(raw_quest(7, 5, 0), Chain::QelChain); }),
            "'7' is not a valid InstanceId");
  EXPECT_EQ(
      thrown_message([] { (void)QuestInfo::from_raw(raw_quest(1, 5, 0, 0, 9), Chain::QelChain); }),
      "9 is not a valid QuestStatus");
  // An unknown pool is an error, while an unknown training stat just gives no type. A caller that
  // reads gardening records has to be ready for this throw.
  EXPECT_EQ(thrown_message<support::RuntimeError>(
                [] { (void)QuestInfo::from_raw(raw_quest(5, 25, 14), Chain::QelChain); }),
            "Invalid CvPoolId: 14");
}

TEST(QuestRecord, ReadyToCompleteMoreThanTwentySecondsAfterItsTime) {
  // The completion time of 2000 plus the margin of 20 seconds is 2020, and the comparison is
  // strict: 2020 is too early, 2021 is ready.
  support::ManualClock clock(support::Clock::WallTime(std::chrono::seconds(2020)));
  const support::ScopedClock scope(clock);
  QuestInfo quest;
  quest.completed_time = 2000;
  EXPECT_FALSE(quest.ready_to_complete());  // exactly 20 s after
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(quest.ready_to_complete());
  EXPECT_TRUE(qel::quests::QuestKind::is_done(quest));
}

TEST(QuestRecord, TextFormShowsEveryField) {
  // Built from a gardening record so that the type shows as a pool of the realm. quest_class has
  // no entry in the text, and the gas figures print as 0.0 because from_raw does not fill them.
  const auto quest = QuestInfo::from_raw(raw_quest(5, 25, 2), Chain::QelChain);
  EXPECT_EQ(fmt::format("{}", quest),
            "QuestInfo(id=9, instance_id=InstanceId.Gardening, level=0, heroes=[1, 2], "
            "address='0x70997970C51812dc3A010C7d01b50e0d17dc79C8', start_block=100, "
            "start_time=1000, completed_time=2000, stamina_used=25, status=QuestStatus.STARTED, "
            "type=CvPoolId.CRYSTAL_JEWEL, gas_use_at_start=0.0, gas_price_at_start=0.0, "
            "gas_fee_at_start=0.0, gas_use_at_complete=0.0, gas_price_at_complete=0.0, "
            "gas_fee_at_complete=0.0)");
}

// The fields set here hold distinct values, so swapped columns or keys show up. The dollar
// figures, the experience cap, rapid renewal and the pet fields stay at their defaults, which lets
// the row test see how defaults are written too.
QuestResult valued_result() {
  QuestResult result(uint256(42));
  result.block_number = 123456;
  result.timestamp = 1700000000;
  result.xp_earned = 24;
  result.stamina_spent = 25;
  result.skill = 20.0;
  result.skill_increase = 0.3;
  RewardMap rewards;
  rewards.set("Gold", Quantity(12.5));
  rewards.set("ShvasRune", Quantity(1.0));
  result.set_rewards(rewards);
  result.jewel_yield = 1.25;
  result.jewel_cost = 0.0001;
  result.jewel_profit = 1.2499;
  result.quest_name = "CvGoldMining";
  result.quick_study = true;
  result.stat1 = 30;
  result.stat2 = 21;
  return result;
}

TEST(QuestResultRow, CellsAreWrittenAsTheRewardsFileHoldsThem) {
  // A whole number given to a float field still prints with a point, as 24 does for the
  // experience. Flags are written as Python's True and False, and a pet field without a value is
  // an empty cell.
  EXPECT_EQ(cells(valued_result().to_csv()),
            (std::vector<std::string>{"123456",
                                      "1700000000",
                                      "42",
                                      "24.0",
                                      "False",
                                      "25",
                                      "20.0",
                                      "0.3",
                                      "{'Gold': 12.5, 'ShvasRune': 1.0}",
                                      "1.25",
                                      "0.0001",
                                      "1.2499",
                                      "CvGoldMining",
                                      "0.0",
                                      "0.0",
                                      "0.0",
                                      "True",
                                      "False",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "30",
                                      "21"}));
  const QuestResult fresh(uint256(7));
  const auto row = cells(fresh.to_csv());
  // Counted from 0, column 8 is Rewards and column 9 is jYield. An empty reward map is written as
  // a pair of braces, not left blank.
  EXPECT_EQ(row[8], "{}");
  EXPECT_EQ(row[9], "0.0");  // money text of the whole default 0
  // A figure the valuation could not price is an empty cell.
  auto unpriced = fresh;
  // Column 13 is $Yield. Resetting the value is different from setting it to 0, which would be
  // written as 0.0, so a reader of the file can tell a missing price from a yield of nothing.
  unpriced.usd_yield.reset();
  EXPECT_EQ(cells(unpriced.to_csv())[13], "");
  EXPECT_EQ(support::csv::format_row(cells(QuestResult::column_headers())),
            "Block Number,Unix Time,Hero ID,XP Earned,At Max XP,Stamina Used,Skill,Skill Up,"
            "Rewards,jYield,jCost,jProfit,Quest,$Yield,$Cost,$Profit,Quick Study,Rapid Renewal,"
            "Pet ID,Pet Rarity,Pet Bonus,Pet Bonus Size,Stat 1,Stat 2\r\n");
  // Headers and cells are built by two separate methods, so a column added to one of them alone
  // would shift the file; this comparison catches that.
  EXPECT_EQ(row.size(), QuestResult::column_headers().size());
}

TEST(QuestResultRow, RewardAmountsPrintAsPythonWritesThem) {
  const struct {
    Quantity amount;
    const char* text;
  } cases[] = {
      {Quantity(uint256(3)), "{'0xAb': 3}"},
      {Quantity(eth::uint256_from_decimal(
           "115792089237316195423570985008687907853269984665640564039457584007913129639935")),
       "{'0xAb': 115792089237316195423570985008687907853269984665640564039457584007913129639935}"},
      {Quantity(0.00001), "{'0xAb': 1e-05}"},  // exponent form below 0.0001
      {Quantity(1e16), "{'0xAb': 1e+16}"},     // and from 10^16 on
      {Quantity(0.0001), "{'0xAb': 0.0001}"},
      {Quantity(2.0), "{'0xAb': 2.0}"},
  };
  // Raw amounts print as plain integers up to the greatest 256-bit value, while valued amounts are
  // doubles and keep a point or an exponent. The text therefore shows which of the two a reward
  // holds: 3 is raw, 2.0 is valued.
  for (const auto& [amount, text] : cases) {
    RewardMap rewards;
    rewards.set("0xAb", amount);
    EXPECT_EQ(rewards.text(), text);
  }
}

TEST(QuestResultRow, RawAmountsOfOneRewardAddUp) {
  RewardMap rewards;
  // Gold sums 2 and 5 to 7 and keeps the place of its first add, ahead of the rune.
  rewards.add("0xGold", uint256(2));
  rewards.add("0xRune", uint256(1));
  rewards.add("0xGold", uint256(5));
  EXPECT_EQ(rewards.text(), "{'0xGold': 7, '0xRune': 1}");
  // set replaces the 7 outright, and from then on the entry is a fractional amount. Raw amounts
  // therefore have to be added before a reward is given its valued figure.
  rewards.set("0xGold", Quantity(0.5));
  EXPECT_EQ(thrown_message([&] { rewards.add("0xGold", uint256(1)); }),
            "Reward 0xGold holds a fractional amount; a raw amount cannot be added");
}

TEST(QuestResultDict, AFreshResultHasTheHeroFirstAndEmptyRewardsLast) {
  const auto dict = QuestResult(uint256(7)).to_dict();
  // The comparison is on text, so the order of the keys counts as well. The money defaults are the
  // whole number 0 here, while the CSV row writes the same default as 0.0. Fields without a value
  // become null and keep their key.
  EXPECT_EQ(support::py::dumps(dict),
            R"({"hero_id": 7, "stamina_spent": 0, "xp_earned": 0.0, "xp_capped": false, )"
            R"("skill": 0.0, "skill_increase": 0.0, "block_number": 0, "timestamp": 0, )"
            R"("quest_name": "", "jewel_yield": 0, "jewel_cost": 0, "jewel_profit": 0, )"
            R"("usd_yield": 0, "usd_cost": 0, "usd_profit": 0, "quick_study": false, )"
            R"("rapid_renewal": false, "pet_id": null, "pet_rarity": null, )"
            R"("pet_bonus_type": null, "pet_bonus_scalar": null, "stat1": null, "stat2": null, )"
            R"("rewards": {}})");
}

TEST(QuestResultDict, FromDictGivesBackTheResult) {
  auto result = valued_result();
  result.pet_id = 5;
  result.pet_bonus_type = "Skill";
  // This amount is 2^128, more than the 64-bit integers of a JSON number in nlohmann's library can
  // hold, so it has to travel in a form that keeps its digits. The search below also shows that it
  // is written as a bare number, without quotes.
  result.rewards().set(
      "0x26bdcB310313eFf8D580e43762e2020B23f3e728",
      Quantity(eth::uint256_from_decimal("340282366920938463463374607431768211456")));
  const auto dict = result.to_dict();
  EXPECT_NE(
      support::py::dumps(dict).find(
          R"("0x26bdcB310313eFf8D580e43762e2020B23f3e728": 340282366920938463463374607431768211456)"),
      std::string::npos);
  // A field that to_dict left out would come back as its default and break this equality, but only
  // where the result holds something else. Giving a new field a value in valued_result keeps the
  // check meaningful for it.
  EXPECT_EQ(QuestResult::from_dict(dict), result);

  // Entries that name no field are left out; a value of the wrong kind is refused.
  auto extra = dict;
  extra["not_a_field"] = 1;
  EXPECT_EQ(QuestResult::from_dict(extra), result);
  // Copied from the original map, so the unknown entry above plays no part in this error.
  auto wrong = dict;
  wrong["xp_capped"] = "yes";
  EXPECT_EQ(thrown_message([&] { (void)QuestResult::from_dict(wrong); }),
            "QuestResult entry 'xp_capped' is not true or false");
  // The hero id has no default to fall back on, so a map without it is refused.
  EXPECT_EQ(thrown_message<support::KeyError>(
                [] { (void)QuestResult::from_dict(nlohmann::ordered_json::object()); }),
            "A QuestResult map has no 'hero_id'");
}

TEST(QuestSummaryResults, HeroesKeepTheOrderOfTheirFirstEvent) {
  qel::quests::QuestSummary summary;
  // result_for makes an entry at the first call for a hero and gives the same one back later, so
  // hero 5 sums 10 and 1 to 11 and stays ahead of hero 3.
  summary.result_for(uint256(5)).xp_earned += 10;
  summary.result_for(uint256(3)).xp_earned += 4;
  summary.result_for(uint256(5)).xp_earned += 1;
  ASSERT_EQ(summary.results.size(), 2U);
  EXPECT_EQ(summary.results[0].hero_id, uint256(5));
  EXPECT_EQ(summary.results[0].xp_earned, 11.0);
  EXPECT_EQ(summary.find(uint256(3))->xp_earned, 4.0);
  // find looks without adding an entry, so asking for a hero without events gives null and leaves
  // the results as they were.
  EXPECT_EQ(summary.find(uint256(4)), nullptr);
}

TEST(QuestWait, WaitsUntilAMinutePastTheCompletionTime) {
  support::ManualClock clock(support::Clock::WallTime(std::chrono::seconds(1000)));
  const support::ScopedClock scope(clock);
  const support::CapturedOutput captured;
  QuestInfo quest;
  quest.completed_time = 1005;  // a minute later: 65 s from now
  // Waiting needs no wallet, so the context gets no address and an empty key.
  qel::ChainData context(Chain::QelChain, std::nullopt, {}, 0.0, support::Logger("quests.wait"));
  // The sleeps move the manual clock and take no real time; on the system clock this call would
  // block for more than a minute.
  qel::quests::QuestKind::wait(context, quest);
  EXPECT_EQ(captured.out(), "Waiting 0:01:05 for quest to complete\n");
  EXPECT_GT(clock.unix_time(), 1065.0);
  const auto sleeps = clock.sleeps();
  // After 32 steps the clock reads 1064, still too early; the 33rd brings it to 1066, the first
  // step past 1065.
  ASSERT_EQ(sleeps.size(), 33U);  // 2 s steps until 1065 has passed
  for (const auto slept : sleeps) EXPECT_EQ(slept, std::chrono::seconds(2));
}

TEST(QuestWait, DurationsReadAsPythonWritesTimeSpans) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{65, "0:01:05"},
               {0, "0:00:00"},
               {86400, "1 day, 0:00:00"},
               {2 * 86400 + 3723, "2 days, 1:02:03"},
               {-10, "-1 day, 23:59:50"}};
  // Days are rounded down and the rest is kept positive, as Python's timedelta does: -10 is -1 day
  // plus 86,390 seconds, which reads 23:59:50. The 3,723 seconds beyond two days are 1 hour, 2
  // minutes and 3 seconds.
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(qel::quests::duration_text(seconds), text) << seconds;
  }
}

}  // namespace
