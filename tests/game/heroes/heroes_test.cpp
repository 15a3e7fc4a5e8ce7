/*
 * Checks the figures derived from a hero's level, stats and decoded genes: experience needed, stat
 * growth, and the values and boost colours of profession and crafting pairs. Most tests describe a
 * hero as a HeroShape, which hero_record turns into a JSON record by encoding the genes and
 * decoding them again. The functions under test then write their results into that same record, so
 * the stats and genes must be in place before add_stat_details runs. Several tests also check the
 * order of the keys written, and which keys are left behind when a call throws.
 */
#include "game/heroes/heroes.hpp"

#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "game/tables/game_data_files.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::test::TraitGenes;

TEST(HeroXp, NeededAtLevelBoundaries) {
  // Both ends of the closed bands are listed, so a band limit that is off by one fails. The step
  // per level grows from band to band: 1000, 2000, 4000, 5000, 7500 and then 10000. Level 8, for
  // example, needs 8000 + 2 x 2000 = 12000.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {0, 1000},    {1, 2000},     {5, 6000},  // last of the first band
      {6, 8000},    {8, 12000},                // second band
      {9, 16000},   {15, 40000},               // third band
      {16, 45000},  {35, 140000},              // fourth band
      {36, 147500}, {55, 290000},              // fifth band
      {56, 300000}, {100, 740000},             // open band
  };
  for (const auto& [level, xp] : cases) {
    ordered_json hero{{"level", level}};
    qel::add_xp_required_for_next_level(hero);
    EXPECT_EQ(hero["xp_needed"], xp) << "level " << level;
  }
}

// Inputs for hero_record. A test names just the genes it cares about; the others stay 0, which is
// itself a real choice: class Warrior, profession Mining and a Strength boost.
struct HeroShape {
  int level;
  int rarity;
  int stat_points;  // spread over the eight stats, the rest on Strength
  TraitGenes hero_class{0, 0, 0, 0};
  TraitGenes profession{0, 0, 0, 0};
  TraitGenes boost1{0, 0, 0, 0};
  TraitGenes boost2{0, 0, 0, 0};
  TraitGenes crafting1{0, 0, 0, 0};
  TraitGenes crafting2{0, 0, 0, 0};
  TraitGenes element{0, 0, 0, 0};
};

/// A hero record as the reader builds it: API stats, then the decoded stat genes.
ordered_json hero_record(const HeroShape& shape) {
  ordered_json hero{{"level", shape.level}, {"rarity", shape.rarity}};
  // Stats 10, 11, ... 17 by stat order, Strength taking what is left of the total.
  int rest = shape.stat_points;
  for (const auto stat : qel::QelTypes::StatEnum::members()) {
    const int value = 10 + static_cast<int>(stat.index());
    hero[stat.key()] = value;
    rest -= value;
  }
  // The eight values add up to 108, so rest is negative for a smaller total: with stat_points 100
  // it takes 8 off Strength. The other seven stats keep their values, which the tests below rely
  // on.
  hero["strength"] = hero["strength"].get<int>() + rest;
  // Positions are those of the encoded stat genes. The element sits in slot 10, between the two
  // crafting genes in 9 and 11. Slot 1 and slots 3 to 6, sub-class and abilities, stay zero.
  std::array<TraitGenes, 12> genes{};
  genes[0] = shape.hero_class;
  genes[2] = shape.profession;
  genes[7] = shape.boost1;
  genes[8] = shape.boost2;
  genes[9] = shape.crafting1;
  genes[10] = shape.element;
  genes[11] = shape.crafting2;
  hero.update(qel::QelGame::parse_stat_genes(qel::test::encode_genes(genes)));
  return hero;
}

TEST(HeroStatDetails, GrowthAverages) {
  struct Case {
    const char* title;
    HeroShape shape;
    std::optional<int> stone;
    double average;
    double rng_only;
  };
  // Growth is the stat total less the base points, shared over level - 1 level-ups. The second
  // average first takes off the fixed gains: one point per level plus the rarity's extra at every
  // fifth level. Level 20 rare: (29 - 36) / 19 = -0.4, so a negative result is valid. At level 1
  // there are no level-ups to divide by, and both averages are 0.0.
  const std::vector<Case> cases = {
      {"level 1 counts no growth", {1, 4, 200}, std::nullopt, 0.0, 0.0},
      // 62 base, growth 30 over 9 level-ups; fixed gains 2 * 0 + 10
      {"level 10 common basic", {10, 0, 92}, std::nullopt, 3.3, 2.2},
      // growth 25: 2.777 and (25 - 10) / 9 = 1.666
      {"stone points count as base", {10, 0, 92}, 5, 2.8, 1.7},
      // base 62 + 10 + 15 = 87, growth 20; fixed 1 * 10 + 5; 5 / 4 = 1.25 rounds to even
      {"level 5 mythic exalted", {5, 4, 107, {28, 0, 0, 0}}, std::nullopt, 5.0, 1.2},
      // base 62 + 4 + 5 = 71, growth 29; fixed 4 * 4 + 20 = 36
      {"level 20 rare advanced", {20, 2, 100, {16, 0, 0, 0}}, std::nullopt, 1.5, -0.4},
  };
  for (const auto& [title, shape, stone, average, rng_only] : cases) {
    ordered_json hero = hero_record(shape);
    // Set only when a case gives stone points, so the other cases also cover a record without this
    // key.
    if (stone) {
      hero["_stone_boost_base_stats"] = *stone;
    }
    qel::add_stat_details(hero);
    EXPECT_EQ(hero["stat_points"], shape.stat_points) << title;
    EXPECT_EQ(hero["average_stat_gain"], average) << title;
    EXPECT_EQ(hero["rng_only_stat_gain"], rng_only) << title;
  }
}

TEST(HeroStatDetails, ProfessionPairAndBoostColours) {
  struct Case {
    const char* title;
    TraitGenes boost1;
    TraitGenes boost2;
    ordered_json stat1_color;
    ordered_json stat2_color;
  };
  // Mining: Strength (gene 0), Endurance (gene 12).
  const std::vector<Case> cases = {
      {"both boosts on stat 1", {0, 0, 0, 0}, {0, 0, 0, 0}, "purple", nullptr},
      {"both boosts on stat 2", {12, 0, 0, 0}, {12, 0, 0, 0}, nullptr, "purple"},
      {"green on 2, blue on 1", {12, 0, 0, 0}, {0, 0, 0, 0}, "blue", "green"},
      {"green on 1 only", {0, 0, 0, 0}, {8, 0, 0, 0}, "green", nullptr},
      {"recessive boosts do not count", {8, 0, 0, 0}, {6, 12, 12, 12}, nullptr, nullptr},
  };
  for (const auto& [title, boost1, boost2, color1, color2] : cases) {
    HeroShape shape{10, 0, 100};
    shape.boost1 = boost1;
    shape.boost2 = boost2;
    ordered_json hero = hero_record(shape);
    qel::add_stat_details(hero);
    EXPECT_EQ(hero["prof_stat1"], "Strength") << title;
    EXPECT_EQ(hero["prof_stat2"], "Endurance") << title;
    EXPECT_EQ(hero["prof_stat1_color"], color1) << title;
    EXPECT_EQ(hero["prof_stat2_color"], color2) << title;
  }
}

// Keys from the given one to the end, that one included, in the order they were written, which
// ordered_json keeps. The result is empty if the key does not occur.
std::vector<std::string> keys_after(const ordered_json& hero, const std::string& first) {
  std::vector<std::string> keys;
  bool seen = false;
  for (const auto& [key, value] : hero.items()) {
    seen = seen || key == first;
    if (seen) {
      keys.push_back(key);
    }
  }
  return keys;
}

TEST(HeroStatDetails, FishingHeroValuesAndKeyOrder) {
  HeroShape shape{10, 0, 100};
  shape.profession = {4, 0, 0, 0};  // Fishing: Agility, Luck
  ordered_json hero = hero_record(shape);
  qel::add_stat_details(hero);
  // Agility is 11 and Luck 14 in hero_record's numbering, which gives 25 points together.
  EXPECT_EQ(hero["prof_stat1_value"], 11);
  EXPECT_EQ(hero["prof_stat2_value"], 14);
  EXPECT_EQ(hero["profession_points"], 25);
  // Both boosts are on Strength here, so neither Fishing stat has a colour, yet the two colour
  // keys are still written.
  EXPECT_EQ(keys_after(hero, "stat_points"),
            (std::vector<std::string>{"stat_points", "average_stat_gain", "rng_only_stat_gain",
                                      "prof_stat1", "prof_stat2", "prof_stat1_value",
                                      "prof_stat2_value", "profession_points", "prof_stat1_color",
                                      "prof_stat2_color"}));  // no crafting keys without the flag
}

TEST(HeroStatDetails, CraftingPairs) {
  HeroShape shape{10, 0, 100};
  shape.crafting1 = {14, 0, 0, 0};  // Alchemy: Luck, Intelligence; element Dark
  // Same dominant gene as crafting1 with different recessives: the dominant ones alone decide that
  // the hero is specialized.
  shape.crafting2 = {14, 2, 2, 2};
  shape.element = {14, 0, 0, 0};  // Dark
  shape.boost1 = {8, 0, 0, 0};    // Luck
  shape.boost2 = {4, 0, 0, 0};    // Intelligence
  ordered_json specialized = hero_record(shape);
  // Set by hand, since add_stat_details writes the crafting keys only under this flag.
  specialized["hasValidCraftingGenes"] = true;
  qel::add_stat_details(specialized);
  // With one kind on both genes the list stops at crafting_specialized: no craft2 keys repeat the
  // first pair.
  EXPECT_EQ(keys_after(specialized, "craft1_element_match"),
            (std::vector<std::string>{"craft1_element_match", "craft1_stat1", "craft1_stat2",
                                      "craft1_stat1_value", "craft1_stat2_value", "craft1_points",
                                      "craft_max_points", "craft1_stat1_color",
                                      "craft1_stat2_color", "crafting_specialized"}));
  EXPECT_EQ(specialized["craft1_element_match"], true);
  EXPECT_EQ(specialized["craft1_stat1"], "Luck");
  EXPECT_EQ(specialized["craft1_points"], 14 + 12);
  EXPECT_EQ(specialized["craft_max_points"], 26);
  EXPECT_EQ(specialized["craft1_stat1_color"], "green");
  EXPECT_EQ(specialized["craft1_stat2_color"], "blue");
  EXPECT_EQ(specialized["crafting_specialized"], true);

  // The shape still has Alchemy on crafting1, worth 26 points. The second pair gives 16 + 11 = 27,
  // so craft_max_points moves to 27, and its colours are null because the boosts are on Luck and
  // Intelligence.
  shape.crafting2 = {4, 0, 0, 0};  // Armorsmithing: Endurance 16, Agility 11; element Earth
  ordered_json two_kinds = hero_record(shape);
  two_kinds["hasValidCraftingGenes"] = true;
  qel::add_stat_details(two_kinds);
  EXPECT_EQ(two_kinds["crafting_specialized"], false);
  EXPECT_EQ(two_kinds["craft2_element_match"], false);
  EXPECT_EQ(two_kinds["craft2_stat1"], "Endurance");
  EXPECT_EQ(two_kinds["craft2_points"], 27);
  EXPECT_EQ(two_kinds["craft_max_points"], 27);
  EXPECT_EQ(two_kinds["craft2_stat1_color"], nullptr);
  EXPECT_EQ(keys_after(two_kinds, "crafting_specialized").back(), "craft2_stat2_color");
}

TEST(HeroStatDetails, ErrorsLeaveEarlierKeys) {
  HeroShape shape{10, 0, 100};
  shape.crafting1 = {1, 0, 0, 0};  // odd: names no crafting kind
  ordered_json hero = hero_record(shape);
  hero["hasValidCraftingGenes"] = true;
  try {
    qel::add_stat_details(hero);
    FAIL();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Invalid Crafting: None");
  }
  // The profession keys are written before the crafting genes are looked at, and the exception
  // does not take them back. A caller that catches it holds a partly filled record.
  EXPECT_TRUE(hero.contains("prof_stat2_color"));

  // The empty braces fill hero_class, so that the 1 lands on profession.
  ordered_json no_profession = hero_record(HeroShape{10, 0, 100, {}, {1, 0, 0, 0}});
  EXPECT_EQ(test_rig::thrown_message([&] { qel::add_stat_details(no_profession); }),
            "Invalid Profession: None");

  ordered_json no_level{{"rarity", 0}};
  try {
    qel::add_xp_required_for_next_level(no_level);
    FAIL();
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "Hero record has no 'level'");
  }
}

TEST(HeroStatDetails, BaseAndFifthLevelPoints) {
  using qel::QelGame;
  using qel::QelTypes::ClassEnum;
  using qel::QelTypes::RarityEnum;
  EXPECT_EQ(QelGame::get_base_stat_points(RarityEnum::Common, ClassEnum::Warrior), 62);
  EXPECT_EQ(QelGame::get_base_stat_points(RarityEnum::Mythic, ClassEnum::DreadKnight), 87);
  EXPECT_EQ(QelGame::get_base_stat_points(std::nullopt, ClassEnum::Sage), 72);
  EXPECT_EQ(QelGame::get_extra_fifth_level_stats(RarityEnum::Legendary), 7);
  // No rarity gives 10, the same extra that the mythic case in GrowthAverages counts.
  EXPECT_EQ(QelGame::get_extra_fifth_level_stats(std::nullopt), 10);
  EXPECT_EQ(QelGame::get_crafting_element_str(qel::QelTypes::CraftingEnum::Tailoring), "Ice");
}

TEST(HeroRecord, ANameGapLeavesTheRestOfTheRecordComplete) {
  const qel::test::GameDataScope data;
  ordered_json hero = hero_record(HeroShape{12, 1, 110});
  qel::add_xp_required_for_next_level(hero);
  qel::add_stat_details(hero);
  hero.update(qel::QelGame::parse_visual_genes(eth::uint256(1) << 220));  // dominant gender Male
  qel::QelGame::add_d_r1_r2_r3_info(hero);
  const bool is_male = hero["gender"][0] == "Male";
  // Id 5000 has no first name while id 1 has a last name, so one half of the pair is empty and the
  // other is still filled in.
  for (int read = 0; read < 2; ++read) {  // the same gap read twice warns once
    const auto [first, last] = qel::QelGame::get_hero_name(5000, 1, is_male);
    hero["firstName"] = first;
    hero["lastName"] = last;
  }
  EXPECT_EQ(hero["firstName"], "");
  // The two escapes are the UTF-8 bytes of one accented letter. The second ends before the g,
  // which is no hex digit.
  EXPECT_EQ(hero["lastName"], "D\xC3\xBAgheli");
  EXPECT_EQ(data.log_lines(),
            std::vector<std::string>{
                "Warning: No name with id 5000 in maleFirstNames.txt (2 names supplied)"});
  // Level 12 is in the third band: 16000 + 3 x 4000 = 28000. This and the lines below show that
  // the gap in the names left the other parts of the record intact.
  EXPECT_EQ(hero["xp_needed"], 28000);
  EXPECT_EQ(hero["prof_stat1"], "Strength");
  EXPECT_EQ(hero["classInfo"], "D:Warrior<br/>R1:Warrior<br/>R2:Warrior<br/>R3:Warrior");
  EXPECT_EQ(hero["hairStyle"][0], "(B1) Battle Hawk");
}

}  // namespace
