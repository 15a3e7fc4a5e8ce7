// Quest selection: the kinds behind quest records and current-quest addresses, the tables'
// look-ups, current stamina, the best training, and placing heroes into quest sets.

#include "bot/quest_bot/quest_selection.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "bot/framework/test_token_tables.hpp"
#include "bot/quests/catalogue.hpp"
#include "common/chain/contract_data_files.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using Json = nlohmann::ordered_json;
using qel::Chain;
using qel::QuestSelection;
using qel::QelTypes::ProfessionEnum;
using qel::QelTypes::StatEnum;
using qel::quests::InstanceId;
using qel::quests::QuestCatalogue;
using qel::quests::QuestInfo;
using qel::quests::QuestKind;

constexpr auto kZeroAddress = "0x0000000000000000000000000000000000000000";
constexpr auto kCvCircle = "0xd61f7b9a3e9f4e7a4d8f6e0bb1c2d3e4f5a6b7c8";
constexpr auto kSdCircle = "0x00000000000000000000000000000000000000A2";
// The hunts address is configured as ending in A3 while a hero in the placement test reports a3,
// so the lookup must not depend on letter case.
constexpr auto kCvHunts = "0x00000000000000000000000000000000000000A3";

/// The current-quest address of a quest kind: instance, level and type in bytes 1 to 3.
std::string quest_address(int instance, int level, int type) {
  // Each number fills two hex digits, so it must lie between 0 and 255 to keep the address at 20
  // bytes. Instance 5, level 10 and type 1 give 0x00050a01 followed by 32 zeros.
  return fmt::format("0x00{:02x}{:02x}{:02x}{}", instance, level, type, std::string(32, '0'));
}

const QuestKind& kind(const char* name) { return QuestCatalogue::get(name); }
// Lets a table say that no kind is expected: a null name gives nullptr. Kinds come from the
// catalogue by reference, so tests compare their addresses and not their contents.
const QuestKind* maybe(const char* name) {
  return name == nullptr ? nullptr : &QuestCatalogue::get(name);
}

/// A quest set as the quest bot keeps it: its configuration map and its hero records.
class TestSet {
 public:
  // Heroes are held apart from the map, and the map's heroes entry is a copy of their ids. Both
  // methods that change the heroes rewrite that entry to keep the two in step; another method that
  // changes heroes_ has to do the same.
  explicit TestSet(Json map) : map_(std::move(map)) {}
  [[nodiscard]] const std::vector<Json>& get_hero_data() const { return heroes_; }
  void set_hero_data(std::vector<Json> heroes) {
    heroes_ = std::move(heroes);
    map_["heroes"] = ids();
  }
  void add_hero(Json hero) {
    heroes_.push_back(std::move(hero));
    map_["heroes"] = ids();
  }
  [[nodiscard]] bool is_stam_pot_enabled() const { return map_.value("stam_pot", false); }
  void set_stam_pot_enabled(bool on) { map_["stam_pot"] = on; }
  // A map without the key means 25, the threshold the split test relies on when a hero with 24 is
  // not ready.
  [[nodiscard]] int get_target_stamina() const { return map_.value("target_stamina", 25); }
  [[nodiscard]] std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (const auto& hero : heroes_) out.push_back(hero["id"].get<std::uint64_t>());
    return out;
  }

 private:
  Json map_;
  std::vector<Json> heroes_;
};
static_assert(qel::PlacementSet<TestSet>);

using Sets = qel::QuestSets<TestSet>;
using Ids = std::vector<std::uint64_t>;

// The defaults describe an idle, rested gardener: no current quest, 30 stamina, and full since
// second 1000, far before the test clock's 100000. Tests name only what differs, and designated
// initialisers must keep the order of the fields.
struct HeroFields {
  std::uint64_t id;
  ProfessionEnum profession = ProfessionEnum::Gardening;
  double skill = 20.0;
  std::int64_t stamina = 30;
  std::int64_t full_at = 1000;
  std::string quest = kZeroAddress;
};

Json hero(const HeroFields& fields) {
  Json hero{{"id", fields.id},
            {"network", "qel"},
            {"currentQuest", fields.quest},
            {"stamina", fields.stamina},
            {"staminaFullAt", fields.full_at},
            {"level", 1},
            {"profession", {std::string(fields.profession.name()), "Mining", "Mining", "Mining"}},
            {"statBoost1", {"Wisdom"}},
            {"statBoost2", {"Luck"}}};
  // Every profession gets a skill field, 0 unless it is the hero's own; likewise every stat starts
  // at 10, and tests overwrite the record where they need others.
  for (const auto profession : ProfessionEnum::members()) {
    hero[std::string(profession.label())] = profession == fields.profession ? fields.skill : 0.0;
  }
  for (const auto stat : StatEnum::members()) hero[stat.key()] = 10;
  return hero;
}

/// A set of the heroes placed under the kind, as the quest loop makes busy sets.
void add_set(Sets& sets, const char* name, std::vector<Json> heroes) {
  TestSet set(Json::object());
  set.set_hero_data(std::move(heroes));
  sets.sets_of(kind(name)).push_back(std::move(set));
}

/// Each kind's sets as hero id lists, kinds in map order.
std::vector<std::pair<std::string, std::vector<Ids>>> layout(const Sets& sets) {
  std::vector<std::pair<std::string, std::vector<Ids>>> out;
  for (const auto& [listed, kind_sets] : sets) {
    std::vector<Ids> ids;
    for (const auto& set : kind_sets) ids.push_back(set.ids());
    out.emplace_back(listed->name(), ids);
  }
  return out;
}

Ids ids_of(const std::vector<Json>& heroes) {
  Ids ids;
  for (const auto& hero : heroes) ids.push_back(hero["id"].get<std::uint64_t>());
  return ids;
}

// The clock stands at second 100000 and the realm files give the addresses that count as
// meditating or hunting, so placement depends on neither the real time nor installed data. Member
// order matters: scope_ uses clock_, so clock_ is declared first and destroyed last.
class QuestSelectionTest : public ::testing::Test {
 protected:
  QuestSelectionTest()
      : clock_(support::Clock::WallTime(std::chrono::seconds(100000))),
        scope_(clock_),
        data_("quest_selection") {
    data_.write("realms/cv.json",
                Json{{"realm", "CV"},
                     {"tokens", test::cv_token_table()},
                     {"contracts", {{"Wanderer", kCvCircle}, {"Hunts", kCvHunts}}}}
                    .dump());
    data_.write("realms/sd.json", Json{{"realm", "SD"},
                                       {"tokens", test::sd_token_table()},
                                       {"contracts", {{"Wanderer", kSdCircle}, {"Hunts", ""}}}}
                                      .dump());
  }

  support::ManualClock clock_;
  support::ScopedClock scope_;
  qel::test::ContractDataDir data_;
  support::Logger logger_{"test.selection"};
  QuestSelection selection_{logger_};
};

TEST_F(QuestSelectionTest, GardenersSpreadOverPoolsAndLevels) {
  Sets sets;
  const auto avax = quest_address(5, 0, 1);
  const auto avax_10 = quest_address(5, 10, 1);
  // Heroes 1 and 2 fill their set, for a garden takes two, while hero 3 leaves one place free at
  // level ten.
  add_set(
      sets, "CvCrystalAvaxGardening",
      {hero({.id = 1, .skill = 9.9, .quest = avax}), hero({.id = 2, .skill = 5.1, .quest = avax})});
  add_set(sets, "CvCrystalAvaxGardening10", {hero({.id = 3, .skill = 20.0, .quest = avax_10})});

  // Hero 5 has no stamina and joins hero 3, who is already out. Hero 4 is ready, so it opens a set
  // of its own, in another pool and at level ten for its skill of 20.
  auto left = selection_.sort_heroes_by_quest<TestSet>(
      {hero({.id = 4}), hero({.id = 5, .stamina = 0, .full_at = 12000})}, sets, {});
  EXPECT_TRUE(left.empty());
  using Layout = decltype(layout(sets));
  EXPECT_EQ(layout(sets), (Layout{{"CvCrystalAvaxGardening", {{1, 2}}},
                                  {"CvCrystalAvaxGardening10", {{3, 5}}},
                                  {"CvCrystalJewelGardening10", {{4}}}}));

  // The second call works on the sets the first one left. Hero 4 is still idle, so ready hero 6
  // joins it; hero 7 has skill 5 and gets a level-zero garden, in a pool that nobody uses yet.
  left = selection_.sort_heroes_by_quest<TestSet>({hero({.id = 6}), hero({.id = 7, .skill = 5.0})},
                                                  sets, {});
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(layout(sets), (Layout{{"CvCrystalAvaxGardening", {{1, 2}}},
                                  {"CvCrystalAvaxGardening10", {{3, 5}}},
                                  {"CvCrystalJewelGardening10", {{4, 6}}},
                                  {"CvCrystalUsdcGardening", {{7}}}}));
}

// Twelve idle miners that differ only in stamina: 21 to 26 have 30 and are ready, 31 to 36 have 5.
// The placement treats the two groups differently, the tired ones filling places beside miners who
// are already out.
std::vector<Json> idle_miners() {
  std::vector<Json> miners;
  for (std::uint64_t id = 21; id <= 26; ++id) {
    miners.push_back(hero({.id = id, .profession = ProfessionEnum::Mining, .skill = 5.0}));
  }
  for (std::uint64_t id = 31; id <= 36; ++id) {
    miners.push_back(
        hero({.id = id, .profession = ProfessionEnum::Mining, .skill = 5.0, .stamina = 5}));
  }
  return miners;
}

// Both ends are included. The quest address, instance 3 at level 0, is the one that decodes to
// gold mining, which makes the set count as busy.
std::vector<Json> busy_miners(std::uint64_t first, std::uint64_t last) {
  std::vector<Json> miners;
  for (std::uint64_t id = first; id <= last; ++id) {
    miners.push_back(hero({.id = id,
                           .profession = ProfessionEnum::Mining,
                           .skill = 5.0,
                           .quest = quest_address(3, 0, 0)}));
  }
  return miners;
}

TEST_F(QuestSelectionTest, GoldMinersFillBusySetsThenAtMostThreeSets) {
  using Layout = decltype(layout(std::declval<Sets>()));
  {
    Sets sets;
    add_set(sets, "CvGoldMining", busy_miners(11, 16));
    EXPECT_TRUE(selection_.sort_heroes_by_quest<TestSet>(idle_miners(), sets, {}).empty());
    EXPECT_EQ(
        layout(sets),
        (Layout{{"CvGoldMining",
                 {{11, 12, 13, 14, 15, 16}, {21, 22, 23, 24, 25, 26}, {31, 32, 33, 34, 35, 36}}}}));
  }
  {
    Sets sets;
    // The set of one has five free places, which go to the tired miners 31 to 35. The ready six
    // form the third set, so hero 36 finds neither a free place nor room for a fourth set and
    // comes back to the caller.
    add_set(sets, "CvGoldMining", busy_miners(11, 11));
    add_set(sets, "CvGoldMining", busy_miners(12, 17));
    const support::CapturedOutput captured;
    const auto left = selection_.sort_heroes_by_quest<TestSet>(idle_miners(), sets, {});
    EXPECT_EQ(ids_of(left), Ids{36});
    EXPECT_EQ(captured.out(), "WARNING: Failed to place Hero 36 into Quest Set!\n");
    EXPECT_EQ(
        layout(sets),
        (Layout{{"CvGoldMining",
                 {{11, 31, 32, 33, 34, 35}, {12, 13, 14, 15, 16, 17}, {21, 22, 23, 24, 25, 26}}}}));
  }
}

TEST_F(QuestSelectionTest, UnskilledGardenersAvoidAPoolFullAtLevelTen) {
  Sets sets;
  // Six gardeners at level ten fill the Crystal-Avax pool, and the limit holds across levels:
  // below, no hero gets the level-zero garden of that pool.
  for (std::uint64_t id = 41; id <= 45; id += 2) {
    add_set(sets, "CvCrystalAvaxGardening10", {hero({.id = id}), hero({.id = id + 1})});
  }
  std::vector<Json> gardeners;
  // Twelve heroes at skill 0 make six pairs, one in each of six other pools. Consecutive ids stay
  // together, so a pair is completed before the next pool is opened.
  for (std::uint64_t id = 51; id <= 62; ++id) gardeners.push_back(hero({.id = id, .skill = 0.0}));
  EXPECT_TRUE(selection_.sort_heroes_by_quest<TestSet>(gardeners, sets, {}).empty());
  using Layout = decltype(layout(sets));
  EXPECT_EQ(layout(sets), (Layout{{"CvCrystalAvaxGardening10", {{41, 42}, {43, 44}, {45, 46}}},
                                  {"CvCrystalJewelGardening", {{51, 52}}},
                                  {"CvCrystalUsdcGardening", {{53, 54}}},
                                  {"CvEthUsdcGardening", {{55, 56}}},
                                  {"CvJewelUsdcGardening", {{57, 58}}},
                                  {"CvCrystalEthGardening", {{59, 60}}},
                                  {"CvCrystalBtcGardening", {{61, 62}}}}));
}

TEST_F(QuestSelectionTest, PottingHeroesQuestAlone) {
  Sets sets;
  auto miner = hero({.id = 71, .profession = ProfessionEnum::Mining, .skill = 12.0});
  miner["strength"] = 30;
  miner["dexterity"] = 31;
  miner["statBoost2"] = {"Strength"};  // 30 + 3 beats 31
  // The ids passed last are the heroes to be potted. Hero 70's garden has room for a second hero,
  // yet hero 72 is sent to another pool, since a potted hero keeps its set to itself.
  const auto left = selection_.sort_heroes_by_quest<TestSet>(
      {hero({.id = 70}), miner, hero({.id = 72})}, sets, {70, 71});
  EXPECT_TRUE(left.empty());
  using Layout = decltype(layout(sets));
  EXPECT_EQ(layout(sets), (Layout{{"CvCrystalAvaxGardening10", {{70}}},
                                  {"CvStrengthTraining", {{71}}},
                                  {"CvCrystalJewelGardening10", {{72}}}}));
  EXPECT_TRUE(sets.find(kind("CvCrystalAvaxGardening10"))->front().is_stam_pot_enabled());
  EXPECT_TRUE(sets.find(kind("CvStrengthTraining"))->front().is_stam_pot_enabled());
  EXPECT_FALSE(sets.find(kind("CvCrystalJewelGardening10"))->front().is_stam_pot_enabled());
}

TEST_F(QuestSelectionTest, OnlyIdleMeditatingOrHuntingHeroesArePlaced) {
  Sets sets;
  // A fishing quest at level 0. Hero 80 reports it but stands in no set, so it can neither be
  // matched to a set nor treated as idle.
  const auto on_quest = quest_address(1, 0, 0);
  const support::CapturedOutput captured;
  const auto left = selection_.sort_heroes_by_quest<TestSet>(
      {hero({.id = 80, .profession = ProfessionEnum::Fishing, .skill = 1.0, .quest = on_quest}),
       hero({.id = 81,
             .profession = ProfessionEnum::Fishing,
             .skill = 1.0,
             .quest = kCvCircle}),  // the game API writes addresses in lower case
       hero({.id = 82,
             .profession = ProfessionEnum::Fishing,
             .skill = 1.0,
             .quest = "0x00000000000000000000000000000000000000a3"})},
      sets, {});
  EXPECT_EQ(ids_of(left), Ids{80});
  const auto warning =
      fmt::format("WARNING: Hero 80 not in busy set buy has currentQuest: {}\n", on_quest);
  // The same warning comes twice from one call and the failure line follows, so a change in how
  // often the hero is looked at shows up here.
  EXPECT_EQ(captured.out(),
            warning + warning + "WARNING: Failed to place Hero 80 into Quest Set!\n");
  using Layout = decltype(layout(sets));
  // A set whose first hero is meditating reads as busy, so the hunter does not join it.
  EXPECT_EQ(layout(sets), (Layout{{"CvFishing", {{81}, {82}}}}));
  // Addresses come back in checksum form, whatever the case in the realm files, and the zero
  // address closes the list, so an idle hero's address is found in the same list as a meditating
  // one's.
  EXPECT_EQ(QuestSelection::busy_addresses(),
            (std::vector<std::string>{eth::Address::parse(kCvCircle).checksum(),
                                      eth::Address::parse(kSdCircle).checksum(),
                                      eth::Address::parse(kCvHunts).checksum(), kZeroAddress}));
}

TEST_F(QuestSelectionTest, CurrentStaminaCountsTheTimeLeftToFull) {
  // The expected value is stamina minus ceil((full_at - now + 10) / seconds per point), with now
  // at 100000 and 1198 seconds a point at level 1. The first row shows that the formula is skipped
  // once full_at is past: it would take off ceil(9 / 1198) = 1 and give 29, not 30.
  const struct {
    std::int64_t stamina;
    std::int64_t full_at;
    std::int64_t level;
    std::int64_t expected;
  } cases[] = {
      {30, 99999, 1, 30},     // full already
      {30, 100000, 1, 29},    // full now: the 10 s margin costs a point
      {30, 101200, 1, 28},    // ceil(1210 / 1198)
      {30, 101188, 1, 29},    // ceil(1198 / 1198)
      {25, 102000, 100, 22},  // 1000 s a point: ceil(2010 / 1000)
  };
  for (const auto& [stamina, full_at, level, expected] : cases) {
    auto record = hero({.id = 1, .stamina = stamina, .full_at = full_at});
    record["level"] = level;
    EXPECT_EQ(QuestSelection::calculate_current_stamina(record), expected) << full_at;
  }
  // A fraction of a second is cut off, not rounded, so 100000.999 still reads 100000.
  clock_.advance(std::chrono::milliseconds(999));  // whole seconds: still 100000
  EXPECT_EQ(QuestSelection::now(), 100000);
}

TEST(QuestSelectionLookUps, CurrentQuestAddressesDecodeToKinds) {
  // The chain matters as much as the address, because pool and kind tables differ by realm. An
  // instance, level or stat without a kind gives nullptr, and the last row shows that upper-case
  // digits decode the same.
  const struct {
    Chain chain;
    std::string address;
    const char* expected;
  } cases[] = {
      {Chain::QelChain, quest_address(5, 10, 1), "CvCrystalAvaxGardening10"},
      {Chain::Klaytn, quest_address(5, 0, 6), "SdJewelKlayGardening"},
      {Chain::Klaytn, quest_address(4, 10, 0), "SdJadeMining10"},
      {Chain::QelChain, quest_address(4, 0, 0), "CvCrystalMining"},
      {Chain::QelChain, quest_address(6, 0, 4), "CvAgilityTraining"},
      {Chain::Klaytn, quest_address(1, 10, 0), "SdFishing10"},
      {Chain::QelChain, quest_address(2, 0, 0), "CvForaging"},
      {Chain::QelChain, quest_address(3, 0, 0), "CvGoldMining"},
      {Chain::QelChain, quest_address(3, 10, 0), nullptr},  // no level-ten gold mining
      {Chain::QelChain, quest_address(1, 1, 0), nullptr},   // no such level
      {Chain::QelChain, quest_address(6, 0, 9), nullptr},   // no such stat
      {Chain::QelChain, quest_address(9, 0, 0), nullptr},   // no such instance
      {Chain::Harmony, quest_address(1, 0, 0), nullptr},    // no kinds on Harmony
      {Chain::QelChain, kZeroAddress, nullptr},
      {Chain::QelChain, "0x00050A0100000000000000000000000000000000", "CvCrystalAvaxGardening10"},
  };
  for (const auto& [chain, address, expected] : cases) {
    EXPECT_EQ(QuestSelection::get_by_current_quest_address(chain, address), maybe(expected))
        << address;
  }
  // An unknown pool is the exception: it throws where an unknown stat or instance gives nullptr,
  // so callers must be ready for both.
  EXPECT_EQ(test_rig::thrown_message<support::RuntimeError>([] {
              (void)QuestSelection::get_by_current_quest_address(Chain::QelChain,
                                                                 quest_address(5, 0, 14));
            }),
            "Invalid CvPoolId: 14");
  const auto malformed = test_rig::thrown_message(
      [] { (void)QuestSelection::get_by_current_quest_address(Chain::QelChain, "0x05"); });
  EXPECT_NE(malformed.find("0x05"), std::string::npos) << malformed;
}

TEST(QuestSelectionLookUps, ActiveQuestRecordsMapToTheirKind) {
  // An empty type is for instances that have no pool or stat. Training records carry level 1,
  // while the training address above has level 0.
  const auto record = [](InstanceId instance, int level, qel::quests::QuestType type) {
    QuestInfo quest;
    quest.instance_id = instance;
    quest.level = level;
    quest.type = type;
    return quest;
  };
  const struct {
    QuestInfo quest;
    Chain chain;
    const char* expected;
  } cases[] = {
      {record(InstanceId::Gardening, 10, qel::CvPoolId::CRYSTAL_JEWEL), Chain::QelChain,
       "CvCrystalJewelGardening10"},
      {record(InstanceId::Gardening, 0, qel::SdPoolId::JEWEL_AVAX), Chain::Klaytn,
       "SdJewelAvaxGardening"},
      {record(InstanceId::Fishing, 0, {}), Chain::Klaytn, "SdFishing"},
      {record(InstanceId::Foraging, 10, {}), Chain::QelChain, "CvForaging10"},
      {record(InstanceId::GoldMining, 0, {}), Chain::Klaytn, "SdGoldMining"},
      {record(InstanceId::GoldMining, 10, {}), Chain::QelChain, nullptr},
      {record(InstanceId::TokenMining, 0, {}), Chain::QelChain, nullptr},
      {record(InstanceId::Training, 1, StatEnum::Luck), Chain::QelChain, "CvLuckTraining"},
      {record(InstanceId::Training, 1, {}), Chain::QelChain, nullptr},
  };
  for (const auto& [quest, chain, expected] : cases) {
    EXPECT_EQ(QuestSelection::get(quest, chain), maybe(expected)) << (expected ? expected : "none");
  }
}

TEST(QuestSelectionLookUps, TablesAnswerByChainLevelProfessionNameAndId) {
  const auto names = [](const std::vector<const QuestKind*>& kinds) {
    std::vector<std::string> out;
    for (const auto* k : kinds) out.push_back(k->name());
    return out;
  };
  const auto training = QuestSelection::get_training_quests();
  ASSERT_EQ(training.size(), 16U);
  EXPECT_EQ(training.front()->name(), "CvStrengthTraining");  // QelChain before Klaytn
  EXPECT_EQ(training.back()->name(), "SdLuckTraining");
  EXPECT_TRUE(QuestSelection::get_training_quests(Chain::Harmony).empty());
  EXPECT_EQ(QuestSelection::get_training_quest(Chain::Klaytn, StatEnum::Wisdom),
            &kind("SdWisdomTraining"));

  // No level means all levels. 46 kinds less 22 at level ten leaves 24 at level zero; the
  // level-zero list is longer because gold mining has no level-ten kind.
  EXPECT_EQ(QuestSelection::get_profession_quests().size(), 46U);
  EXPECT_EQ(QuestSelection::get_profession_quests(10).size(), 22U);
  EXPECT_TRUE(QuestSelection::get_profession_quests(1).empty());
  const auto klaytn = QuestSelection::get_profession_quests(std::nullopt, Chain::Klaytn);
  ASSERT_EQ(klaytn.size(), 15U);
  EXPECT_EQ(klaytn[8]->name(), "SdJewelJadeGardening10");  // level 0 first
  // Sorted by level before realm. Sd comes ahead of Cv here, the reverse of the training list, so
  // callers cannot assume one realm order for both tables.
  EXPECT_EQ(names(QuestSelection::get_profession_quests(std::nullopt, std::nullopt,
                                                        ProfessionEnum::Fishing)),
            (std::vector<std::string>{"SdFishing", "CvFishing", "SdFishing10", "CvFishing10"}));
  EXPECT_EQ(
      names(QuestSelection::get_profession_quests(0, Chain::QelChain, ProfessionEnum::Mining)),
      std::vector<std::string>{"CvGoldMining"});

  // Pool ids belong to a realm: the same Cv pool asked for on Klaytn gives nullptr and not some Sd
  // pool with an equal number.
  EXPECT_EQ(QuestSelection::get_gardening_quest(qel::CvPoolId::BTC_USDC, Chain::QelChain, 10),
            &kind("CvBtcUsdcGardening10"));
  EXPECT_EQ(QuestSelection::get_gardening_quest(qel::CvPoolId::BTC_USDC, Chain::Klaytn, 0),
            nullptr);

  const struct {
    const char* kind;
    const char* related;
  } related[] = {{"CvFishing", "CvFishing10"},
                 {"SdJadeAvaxGardening10", "SdJadeAvaxGardening"},
                 {"CvGoldMining", nullptr},  // level-ten gold mining is not in the tables
                 {"CvLuckTraining", nullptr}};
  for (const auto& [name, expected] : related) {
    EXPECT_EQ(QuestSelection::get_related_quest(kind(name)), maybe(expected)) << name;
  }

  EXPECT_EQ(QuestSelection::get_by_name("SdForaging10"), &kind("SdForaging10"));
  EXPECT_EQ(QuestSelection::get_by_name("CvCrystalMining"), nullptr);  // recognised, not run
  EXPECT_EQ(QuestSelection::get_by_unique_id(kind("CvJewelEthGardening").get_unique_id()),
            &kind("CvJewelEthGardening"));
  EXPECT_EQ(QuestSelection::get_by_unique_id(kind("SdJadeMining").get_unique_id()), nullptr);
}

TEST(QuestSelectionLookUps, SkillAndStatsFollowTheKind) {
  auto gardener = hero({.id = 1, .skill = 12.3});
  gardener["wisdom"] = 33;
  gardener["vitality"] = 21;
  // A garden reads the gardening skill with wisdom and vitality. Training has no profession skill,
  // so it reports 0, and its missing second stat is nullopt, not 0.
  const auto garden = QuestSelection::get_skill_and_stats(kind("CvJewelBtcGardening"), gardener);
  EXPECT_EQ(garden.skill, 12.3);
  EXPECT_EQ(garden.stat1, 33);
  EXPECT_EQ(garden.stat2, 21);
  const auto training = QuestSelection::get_skill_and_stats(kind("SdWisdomTraining"), gardener);
  EXPECT_EQ(training.skill, 0.0);
  EXPECT_EQ(training.stat1, 33);
  EXPECT_EQ(training.stat2, std::nullopt);
  EXPECT_EQ(QuestSelection::get_target_stamina(kind("CvFishing")), 25);
}

TEST(QuestSelectionLookUps, BestTrainingWeighsStatsAndBoostGenes) {
  const QuestSelection selection(support::Logger("test.training"));
  // The first boost gene adds 1 and the second 3, as the last row shows: all stats at 10 give
  // Wisdom 11 and Luck 13. Both on one stat add 4, so wisdom 38 counts 42 and beats 40. On a tie
  // the stat listed earlier wins, and a stat at 51 is left out although it is the highest.
  const struct {
    std::vector<std::pair<const char*, int>> stats;  // over a base of 10 each
    const char* green;
    const char* blue;
    const char* expected;
  } cases[] = {
      {{{"agility", 40}}, "Wisdom", "Luck", "CvAgilityTraining"},
      {{{"agility", 40}, {"luck", 38}}, "Wisdom", "Luck", "CvLuckTraining"},        // 38 + 3
      {{{"agility", 40}, {"luck", 37}}, "Wisdom", "Luck", "CvAgilityTraining"},     // tie: earlier
      {{{"wisdom", 38}, {"agility", 40}}, "Wisdom", "Wisdom", "CvWisdomTraining"},  // both boosts
      {{{"agility", 51}, {"dexterity", 20}}, "Wisdom", "Luck", "CvDexterityTraining"},  // 51: over
      {{}, "Wisdom", "Luck", "CvLuckTraining"},  // all 10: Wisdom 11, Luck 13
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto record = hero({.id = 1});
    for (const auto& [key, value] : c.stats) record[key] = value;
    record["statBoost1"] = {c.green};
    record["statBoost2"] = {c.blue};
    EXPECT_EQ(selection.get_best_training_quest(record, Chain::QelChain), &kind(c.expected)) << i;
  }
  auto capped = hero({.id = 1});
  for (const auto stat : StatEnum::members()) capped[stat.key()] = 51;
  EXPECT_EQ(selection.get_best_training_quest(capped, Chain::QelChain), nullptr);
  EXPECT_EQ(selection.get_best_training_quest(hero({.id = 1}), Chain::Harmony), nullptr);
}

TEST(QuestSelectionSets, ConfiguredHeroesSplitIntoSetsOfTheKindsSize) {
  support::ManualClock clock(support::Clock::WallTime(std::chrono::seconds(100000)));
  const support::ScopedClock scope(clock);
  std::vector<Json> heroes;
  for (std::uint64_t id = 1; id <= 8; ++id) heroes.push_back(hero({.id = id}));
  const auto mining = QuestSelection::split_heroes_into_sets<TestSet>(kind("CvGoldMining"), heroes);
  ASSERT_EQ(mining.size(), 2U);
  EXPECT_EQ(mining[0].ids(), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mining[1].ids(), (Ids{7, 8}));
  EXPECT_EQ(mining[1].get_target_stamina(), 25);

  // The list is cut into pairs first and filtered afterwards: hero 3 at 24, one short of 25, takes
  // hero 4 out with it, and the later pairs stay 5, 6 and 7, 8 instead of moving up.
  heroes[2]["stamina"] = 24;  // hero 3 is not ready
  const auto ready =
      QuestSelection::split_heroes_into_sets<TestSet>(kind("CvEthUsdcGardening"), heroes, true);
  std::vector<Ids> kept;
  for (const auto& set : ready) kept.push_back(set.ids());
  EXPECT_EQ(kept, (std::vector<Ids>{{1, 2}, {5, 6}, {7, 8}}));
}

TEST(QuestSelectionSets, AddedSetsSkipOnesWithTheSameHeroes) {
  const auto& fishing = kind("CvFishing");
  const auto set_of = [](Ids ids) {
    std::vector<Json> heroes;
    for (const auto id : ids) heroes.push_back(hero({.id = id}));
    TestSet set(Json::object());
    set.set_hero_data(heroes);
    return set;
  };
  Sets sets;
  // Adding nothing must not leave an empty entry for the kind behind.
  QuestSelection::add_sets<TestSet>({}, fishing, sets);
  EXPECT_TRUE(sets.empty());
  QuestSelection::add_sets<TestSet>({set_of({1, 2})}, fishing, sets);
  // Sets count as the same when their ids match in any order, so {2, 1} is dropped. Overlap is not
  // enough: {3} and {1, 2, 3} are both kept.
  QuestSelection::add_sets<TestSet>({set_of({2, 1}), set_of({3}), set_of({1, 2, 3})}, fishing,
                                    sets);
  using Layout = decltype(layout(sets));
  EXPECT_EQ(layout(sets), (Layout{{"CvFishing", {{1, 2}, {3}, {1, 2, 3}}}}));
}

}  // namespace
