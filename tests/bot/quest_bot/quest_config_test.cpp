// The quest bot's section: hero lists, levelling, treats, summoning, tavern sales, hunts,
// duels and the quest-set record.

#include "bot/quest_bot/quest_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "game/rules/game_types.hpp"
#include "realms/graphql/game_api_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace {

using nlohmann::ordered_json;
using qel::Chain;
using qel::DuelBonusGroup;
using qel::DuelFee;
using qel::HeroId;
using qel::HuntId;
using qel::QuestBotConfig;
using qel::QuestSetConfig;
using qel::QelTypes::StatEnum;
using TreatType = qel::QelTypes::Pet::TreatType;
using test_rig::thrown_message;

// Feeds small JSON sections to the quest bot's configuration and checks what its getters make of
// them. This helper parses the text and names the root "QuestBot", with which the key paths in
// error messages begin. Making a configuration does not check its values: a bad one surfaces when
// its getter is called, so tests build the object first and expect the throw from the read. The
// last tests turn to the quest-set record, which also holds hero records and a busy state.
QuestBotConfig section(const char* json) {
  return QuestBotConfig(support::parse_json(json), "QuestBot");
}

// A complete, valid entry. Tests copy it and then change or remove one key, so a failure can be
// traced to that key.
const ordered_json kDuelEntry = ordered_json::parse(R"({
    "heroes": [1, "2", 3], "stat": "DEX", "background": "Island", "group": "3+4",
    "fee": "Medium", "max_score": 12})");

TEST(QuestBotConfig, HeroListsTakeNumbersAndNumericTexts) {
  // Besides plain numbers the list takes texts, with blanks around them too, and 10.0, which is
  // whole. The last id does not fit in 32 bits, so ids must not pass through an int.
  const auto config = section(R"({
      "ignore_heroes": [7, "8", " 9 ", 10.0, 2000000000001],
      "training_quests": {"Agility": ["12", 13]},
      "gardening_quests": {"CvCrystalJewelGardening": [21], "SdJewelGardening": null},
      "stam_potting_config": {"heroes": ["31"]}})");
  EXPECT_EQ(config.get_ignore_hero_list(), (std::vector<HeroId>{7, 8, 9, 10, 2000000000001}));
  const auto training = config.get_training_config();
  // Going through every stat shows that the list under Agility turns up for no other one.
  for (const StatEnum stat : StatEnum::members()) {
    const auto expected =
        stat == StatEnum::Agility ? std::vector<HeroId>{12, 13} : std::vector<HeroId>{};
    EXPECT_EQ(training.get_hero_list(stat), expected) << stat.name();
  }
  const auto gardening = config.get_gardening_config();
  EXPECT_EQ(gardening.get_hero_list("CvCrystalJewelGardening"), std::vector<HeroId>{21});
  // A null list reads as an empty one instead of failing as a wrong type.
  EXPECT_TRUE(gardening.get_hero_list("SdJewelGardening").empty());
  EXPECT_EQ(config.get_stam_pot_config().get_hero_list(), std::vector<HeroId>{31});

  // A configuration made without any section must answer with empty lists as well.
  const QuestBotConfig empty;
  EXPECT_TRUE(empty.get_ignore_hero_list().empty());
  EXPECT_TRUE(empty.get_stam_pot_config().get_hero_list().empty());
}

TEST(QuestBotConfig, BadHeroIdsNameTheirEntry) {
  // The index in the message is the position in the list: in [1, -4] the first id is fine, so the
  // error names [1]. A number too large for 64 bits, 10 to the power of 20, is told apart from one
  // that is no id at all.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"({"ignore_heroes": ["twelve"]})",
       R"(Configuration key "QuestBot/ignore_heroes[0]": not a hero id)"},
      {R"({"ignore_heroes": [1, -4]})",
       R"(Configuration key "QuestBot/ignore_heroes[1]": not a hero id)"},
      {R"({"ignore_heroes": [1.5]})",
       R"(Configuration key "QuestBot/ignore_heroes[0]": not a hero id)"},
      {R"({"ignore_heroes": [true]})",
       R"(Configuration key "QuestBot/ignore_heroes[0]": not a hero id)"},
      {R"({"ignore_heroes": [100000000000000000000]})",
       R"(Configuration key "QuestBot/ignore_heroes[0]": number out of range)"},
      {R"({"ignore_heroes": 5})",
       R"(Configuration key "QuestBot/ignore_heroes": not a list of hero ids)"},
  };
  for (const auto& [json, message] : cases) {
    const auto config = section(json);
    EXPECT_EQ(thrown_message([&] { (void)config.get_ignore_hero_list(); }), message) << json;
  }
  // The sub-configuration carries its full path along, so the message still starts at the bot's
  // section.
  const auto training = section(R"({"training_quests": {"Luck": ["x"]}})").get_training_config();
  EXPECT_EQ(thrown_message([&] { (void)training.get_hero_list(StatEnum::Luck); }),
            R"(Configuration key "QuestBot/training_quests/Luck[0]": not a hero id)");
}

TEST(QuestBotConfig, AutoLevelling) {
  const auto levelling = section(R"({"auto_leveling": {
      "5": {"crystal": "MightyCrystal", "stats": ["STR", "XYZ", "DEX"], "level_cap": "20"},
      "6": {"stats": ["LCK"]},
      "7": {}}})")
                             .get_hero_leveling_config();
  const auto five = levelling.get_info(5);
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(five->get_crystal_name(), "MightyCrystal");
  // An unknown label keeps its place as an empty value instead of being dropped. That way a caller
  // still sees three choices and can refuse the selection, as the levelling step does with a label
  // that names no stat.
  EXPECT_EQ(five->get_stats(), (std::vector<std::optional<StatEnum>>{
                                   StatEnum::Strength, std::nullopt, StatEnum::Dexterity}));
  // The cap was written as the text "20" and must come back as a number.
  EXPECT_EQ(five->get_cap(), 20);
  const auto six = levelling.get_info(6);
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(six->get_crystal_name(), std::nullopt);
  EXPECT_EQ(six->get_cap(), std::nullopt);
  // An empty entry and a missing one look the same to the caller: no levelling information.
  EXPECT_FALSE(levelling.get_info(7).has_value()) << "an empty entry";
  EXPECT_FALSE(levelling.get_info(8).has_value()) << "no entry";
}

TEST(QuestBotConfig, PetTreatType) {
  // pet_treat_type goes first, and its 0 is a real choice, Regular, that must not be taken for
  // unset. Null does count as unset and lets treat_type decide.
  const std::vector<std::pair<const char*, std::optional<TreatType>>> cases = {
      {R"({"treat_type": 1})", TreatType::Premium},
      {R"({"pet_treat_type": 0, "treat_type": 1})", TreatType::Regular},
      {R"({"pet_treat_type": null, "treat_type": "1"})", TreatType::Premium},
      {R"({})", std::nullopt},
  };
  for (const auto& [json, expected] : cases) {
    EXPECT_EQ(section(json).get_pet_treat_type(), expected) << json;
  }
  const auto bad = section(R"({"pet_treat_type": 2})");
  EXPECT_THROW((void)bad.get_pet_treat_type(), support::ValueError);
  // This number does not fit in 32 bits. It has to be refused rather than cut down to a value that
  // might name a treat.
  const auto huge = section(R"({"pet_treat_type": 99999999999})");
  EXPECT_THROW((void)huge.get_pet_treat_type(), support::ValueError);
}

TEST(QuestBotConfig, SummoningSets) {
  const auto sets = section(R"({"summoning_sets": [
      {"heroes": [1, "2"], "tear_boosts": [3, "4"], "stone": "LesserMightStone"},
      {"heroes": [5, 6]}]})")
                        .get_summoning_sets();
  ASSERT_EQ(sets.size(), 2U);
  EXPECT_EQ(sets[0].get_hero_list(), (std::vector<HeroId>{1, 2}));
  EXPECT_EQ(sets[0].get_tear_boosts(), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(sets[0].get_stone_name(), "LesserMightStone");
  // Without tear_boosts each of the two heroes gets 0, so callers can read both places without
  // checking the length.
  EXPECT_EQ(sets[1].get_tear_boosts(), (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(sets[1].get_stone_name(), std::nullopt);
  EXPECT_TRUE(QuestBotConfig().get_summoning_sets().empty());
}

TEST(QuestBotConfig, TavernSales) {
  const auto sales = section(R"({"tavern_sales": {
      "SD": {"5": 30, "6": "12.5"}, "CvHeroAuction": {"5": 40, "7": 9},
      "HY": {"8": 1}, "SdHeroAuction": {"9": 2}}})")
                         .get_tavern_sales_config();
  using Sale = qel::TavernSale;
  // Hero 5 is listed twice, at 30 under SD and at 40 under CvHeroAuction, and the realm key wins.
  // Both kinds of key lead to a chain here.
  const std::vector<std::pair<HeroId, std::optional<Sale>>> cases = {
      {5, Sale{Chain::Klaytn, 30.0}},  // SD comes before CvHeroAuction
      {6, Sale{Chain::Klaytn, 12.5}},
      {7, Sale{Chain::QelChain, 9.0}},
      {8, Sale{Chain::Harmony, 1.0}},
      {9, Sale{Chain::Klaytn, 2.0}},
      {10, std::nullopt},
  };
  for (const auto& [hero, expected] : cases) EXPECT_EQ(sales.get_sale_info(hero), expected) << hero;
  // The list for a chain takes just the realm key's entries. Hero 9 is missing although
  // get_sale_info puts it on the same chain, because it stands under SdHeroAuction.
  EXPECT_EQ(sales.get_sale_list(Chain::Klaytn),
            (std::vector<std::pair<HeroId, double>>{{5, 30.0}, {6, 12.5}}));
  EXPECT_TRUE(sales.get_sale_list(Chain::QelChain).empty()) << "sale classes are not chains";
}

TEST(QuestBotConfig, Hunts) {
  const auto config = section(R"({"hunts": [
      {"hunt": 1, "realm": "CV", "back": 1, "middle": "2", "front": 3, "Health Vial": 2},
      {"hunt": "2", "realm": "XX", "back": 4, "middle": 5, "front": 6, "Mana Vial": "3"}]})");
  const auto hunts = config.get_hunt_config();
  ASSERT_EQ(hunts.size(), 2U);
  EXPECT_EQ(hunts[0].get_id(), HuntId::MadBoar);
  EXPECT_EQ(hunts[0].get_chain(), Chain::QelChain);
  // The ids come as back, middle, front, whatever mix of numbers and texts the entry uses.
  EXPECT_EQ(hunts[0].get_hero_ids(), (std::vector<HeroId>{1, 2, 3}));
  EXPECT_EQ(hunts[1].get_id(), HuntId::BadMotherclucker);
  // A realm that is not known, here XX, falls back to Harmony instead of throwing.
  EXPECT_EQ(hunts[1].get_chain(), Chain::Harmony);
  // The hunts' heroes are joined in the order of the hunts, three from each.
  EXPECT_EQ(config.get_all_hunting_hero_ids(), (std::vector<HeroId>{1, 2, 3, 4, 5, 6}));

  // There is one pair for each potion option, in the order of the options, with 0 for those the
  // entry leaves out. Callers can thus rely on position and length.
  const auto items = hunts[0].get_items();
  ASSERT_EQ(items.size(), 9U);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].first, qel::HuntInterface::get_potion_options()[i]);
    EXPECT_EQ(items[i].second, items[i].first == "Health Vial" ? 2.0 : 0.0) << items[i].first;
  }

  // The entry has two faults, and each shows up in its own getter. The positions are read from
  // back to front, so middle is the first one reported missing although front is missing too.
  const auto broken =
      section(R"({"hunts": [{"hunt": 3, "realm": "SD", "back": 1}]})").get_hunt_config();
  EXPECT_EQ(thrown_message([&] { (void)broken[0].get_id(); }),
            R"(Configuration key "QuestBot/hunts[0]/hunt": 3 names no hunt)");
  EXPECT_EQ(thrown_message<support::KeyError>([&] { (void)broken[0].get_hero_ids(); }),
            R"(Configuration key "QuestBot/hunts[0]/middle" is missing)");
}

TEST(QuestBotConfig, DuelTeamsAreKeyedByEverySize) {
  // The team under "3" is kept, while the one under "2" is dropped without an error because no
  // duel has that size.
  ordered_json tree = {{"duels",
                        {{"current_bonus_group", "Groups6and1"},
                         {"teams", {{"3", {kDuelEntry}}, {"2", {kDuelEntry}}}}}}};
  const QuestBotConfig config(tree, "QuestBot");
  const auto duels = config.get_duels_config();
  std::vector<int> sizes;
  // Once there are teams, the sizes without any are present with an empty list, so looking up a
  // size needs no check.
  for (const auto& [size, entries] : duels) {
    sizes.push_back(size);
    EXPECT_EQ(entries.size(), size == 3 ? 1U : 0U) << size;
  }
  EXPECT_EQ(sizes, (std::vector<int>{1, 3, 5, 9}));
  EXPECT_EQ(config.get_duels_current_bonus_group(), DuelBonusGroup::Groups6and1);

  // With no teams at all the map itself is empty, not filled with four empty lists.
  for (const char* json : {R"({})", R"({"duels": {}})", R"({"duels": {"teams": {}}})",
                           R"({"duels": {"current_bonus_group": "Groups1and2"}})"}) {
    EXPECT_TRUE(section(json).get_duels_config().empty()) << json;
  }
  // A group that is not set gives an empty value, but a name that matches no group throws.
  EXPECT_EQ(section(R"({"duels": {}})").get_duels_current_bonus_group(), std::nullopt);
  const auto unknown = section(R"({"duels": {"current_bonus_group": "Groups7and8"}})");
  EXPECT_THROW((void)unknown.get_duels_current_bonus_group(), support::KeyError);
}

TEST(QuestBotConfig, DuelEntries) {
  const auto entry =
      QuestBotConfig(ordered_json{{"duels", {{"teams", {{"3", {kDuelEntry}}}}}}}, "QuestBot")
          .get_duels_config()
          .at(3)
          .front();
  EXPECT_EQ(entry.get_hero_ids(), (std::vector<HeroId>{1, 2, 3}));
  EXPECT_EQ(entry.get_stat(), StatEnum::Dexterity);
  EXPECT_EQ(entry.get_background(), "Island");
  EXPECT_EQ(entry.get_background_int(), 6);
  EXPECT_EQ(entry.get_raw_bonus_group(), "3+4");
  EXPECT_EQ(entry.get_bonus_group(), DuelBonusGroup::Groups3and4);
  EXPECT_EQ(entry.get_fee(), DuelFee::Medium);
  EXPECT_EQ(entry.get_max_score(), 12);

  // Gives the valid entry with some keys replaced. Its root is named "duel", so paths in messages
  // start there.
  const auto with = [](ordered_json changes) {
    ordered_json map = kDuelEntry;
    map.update(changes);
    return qel::DuelsConfig(std::move(map), "duel");
  };
  for (const auto& [group, expected] : std::vector<std::pair<const char*, DuelBonusGroup>>{
           {"1+2", DuelBonusGroup::Groups1and2}, {"6+1", DuelBonusGroup::Groups6and1}}) {
    EXPECT_EQ(with({{"group", group}}).get_bonus_group(), expected) << group;
  }
  // With Island's 6 above, the eight backgrounds take the even numbers from 0 to 14.
  for (const auto& [background, value] : std::vector<std::pair<const char*, int>>{{"Desert", 0},
                                                                                  {"Forest", 2},
                                                                                  {"Plains", 4},
                                                                                  {"Swamp", 8},
                                                                                  {"Mountains", 10},
                                                                                  {"City", 12},
                                                                                  {"Arctic", 14}}) {
    EXPECT_EQ(with({{"background", background}}).get_background_int(), value) << background;
  }
  EXPECT_EQ(thrown_message<support::Error>([&] {
              (void)with({{"background", "Moon"}}).get_background_int();
            }),
            "Unknown Duels Config Background: Moon");
  // An unknown stat comes back empty, whereas an unknown group or fee throws, and with different
  // error types. Code that handles these errors has to allow for both.
  EXPECT_EQ(with({{"stat", "XYZ"}}).get_stat(), std::nullopt) << "a label that names no stat";
  EXPECT_THROW((void)with({{"group", "7+8"}}).get_bonus_group(), support::ValueError);
  EXPECT_THROW((void)with({{"fee", "Huge"}}).get_fee(), support::KeyError);

  for (const char* key : {"heroes", "stat", "background", "group", "fee", "max_score"}) {
    ordered_json map = kDuelEntry;
    map.erase(key);
    const qel::DuelsConfig missing(map, "duel");
    // Calls the getters in turn with one key missing. Those whose keys are present must pass, so
    // the message has to name the key that was erased.
    const auto read = [&] {
      (void)missing.get_hero_ids();
      (void)missing.get_stat();
      (void)missing.get_background();
      (void)missing.get_bonus_group();
      (void)missing.get_fee();
      (void)missing.get_max_score();
    };
    EXPECT_EQ(thrown_message<support::KeyError>(read),
              "Configuration key \"duel/" + std::string(key) + "\" is missing");
  }
}

TEST(QuestBotConfig, ViewsTheSectionItWasMadeFrom) {
  qel::BotConfig base(ordered_json::parse(R"({"ignore_heroes": [1]})"), "QuestBot");
  const QuestBotConfig quest(base);
  // The id is added through the base after the quest configuration was made, and the quest
  // configuration sees it. Both share one tree, so a copy taken at construction would break this.
  base.mutable_dict()["ignore_heroes"].push_back(2);
  EXPECT_EQ(quest.get_ignore_hero_list(), (std::vector<HeroId>{1, 2}));
}

// Adds nothing to the game API fixture; it gives the quest-set tests a suite name of their own.
class QuestSet : public qel::test::GameApiTest {};

TEST_F(QuestSet, RecordsHeroesStaminaAndBusyState) {
  // A set made from the busy flag alone falls back to a target stamina of 25, no stamina potion
  // and no heroes.
  QuestSetConfig set(true);
  EXPECT_TRUE(set.set_busy());
  EXPECT_EQ(set.get_target_stamina(), 25);
  EXPECT_FALSE(set.is_stam_pot_enabled());
  EXPECT_EQ(set.text(), "QuestSetConfig(0: [] - busy)");

  std::vector<qel::HeroRecord> heroes;
  heroes.push_back(qel::clean_hero(qel::test::api_hero(101)));
  heroes.push_back(qel::clean_hero(qel::test::api_hero(102)));
  // Setting the records also rewrites the id list and the "heroes" entry of the dictionary, so the
  // three views agree.
  set.set_hero_data(std::move(heroes));
  EXPECT_EQ(set.get_hero_list(), (std::vector<HeroId>{101, 102}));
  EXPECT_EQ(set.to_dict()["heroes"], ordered_json::parse("[101, 102]"));
  ASSERT_EQ(set.get_hero_data().size(), 2U);
  EXPECT_EQ(set.get_hero_data()[1]->at("id"), 102);
  // Formatting with fmt gives the same form as text(): the count, the ids and the busy mark.
  EXPECT_EQ(fmt::format("{}", set), "QuestSetConfig(2: [101, 102] - busy)");

  set.set_stam_pot_enabled(true);
  EXPECT_TRUE(set.is_stam_pot_enabled());
  // An idle set carries no mark in its text. Its numbers and flags may be written as texts, and
  // the non-empty text "False" must not pass for true.
  const QuestSetConfig idle(ordered_json::parse(R"({"heroes": ["7"], "target_stamina": "15",
                                                    "stam_pot": "False"})"),
                            false);
  EXPECT_EQ(idle.text(), "QuestSetConfig(1: [7])");
  EXPECT_EQ(idle.get_target_stamina(), 15);
  EXPECT_FALSE(idle.is_stam_pot_enabled()) << "a text False is false";
  // The set can be made with a value that is no flag; the error comes when the flag is read.
  const QuestSetConfig maybe(ordered_json::parse(R"({"stam_pot": "maybe"})"), false);
  EXPECT_EQ(thrown_message([&] { (void)maybe.is_stam_pot_enabled(); }),
            R"(Configuration key "QuestSetConfig/stam_pot": not a flag (True or False))");
}

TEST_F(QuestSet, AnAddedHeroJoinsTheHeldOnesAsIfAllWereSetAtOnce) {
  // Hero 7 comes from the configuration and has no record. Adding 101 rebuilds the ids from the
  // held records, so 7 disappears and [101] remains.
  QuestSetConfig set(ordered_json::parse(R"({"heroes": [7], "target_stamina": 20})"));
  set.add_hero(qel::clean_hero(qel::test::api_hero(101)));
  EXPECT_EQ(set.to_dict()["heroes"], ordered_json::parse("[101]")) << "the records name them";
  set.add_hero(qel::clean_hero(qel::test::api_hero(102)));
  EXPECT_EQ(set.get_hero_list(), (std::vector<HeroId>{101, 102}));
  ASSERT_EQ(set.get_hero_data().size(), 2U);
  EXPECT_EQ(set.get_hero_data()[0]->at("id"), 101);
  EXPECT_EQ(set.get_hero_data()[1]->at("id"), 102);
  // Adding heroes rewrites the ids but must leave the set's other settings alone.
  EXPECT_EQ(set.get_target_stamina(), 20);

  // A record without a usable id is refused and leaves the set as it was.
  auto record = qel::clean_hero(qel::test::api_hero(103));
  record.edit()["id"] = "not a number";
  // Ids and records have to stay in step. If the record were stored before its id was read, the
  // set would end up with three records and two ids.
  EXPECT_THROW(set.add_hero(record), support::ValueError);
  EXPECT_EQ(set.get_hero_list(), (std::vector<HeroId>{101, 102}));
  EXPECT_EQ(set.get_hero_data().size(), 2U);
}

}  // namespace
