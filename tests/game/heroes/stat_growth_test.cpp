/*
 * Pins the game's stat formulas with literal expected values: base growth by class, the split of
 * extra growth into blue gene, enhancement stones and tears, level-up gains, profession and
 * crafting lookups, and a hero's text summary. Records are built by encoding hand-picked genes and
 * decoding them with parse_stat_genes, after which a test overwrites single fields to set up its
 * case. Growth comparisons also write `_stone_boost_base_stats` and `_stone_boost_stats` into the
 * record. add_stat_details counts on those base points, so the growth step has to run before it.
 */
#include "game/heroes/heroes.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::GrowthBoostSource;
using qel::QelGame;
using qel::QelTypes::ClassEnum;
using qel::QelTypes::CraftingEnum;
using qel::QelTypes::ProfessionEnum;
using qel::QelTypes::StatEnum;
using qel::test::TraitGenes;
using test_rig::thrown_message;

constexpr unsigned kNoStat = 1;  // an odd boost gene names no stat

/// A decoded hero whose growth is its classes' base growth plus the blue gene's boost.
ordered_json growth_record(unsigned main_class, unsigned sub_class, unsigned blue_gene) {
  // Trait 0 is the class, 1 the sub-class and 8 the blue gene, with the dominant gene first of the
  // four values. Slots left at 0 are not empty: 0 is a real gene, naming Warrior as a class and
  // Strength as a stat.
  std::array<TraitGenes, 12> genes{};
  genes[0] = {main_class, 0, 0, 0};
  genes[1] = {sub_class, 0, 0, 0};
  genes[8] = {blue_gene, 0, 0, 0};
  ordered_json hero = QelGame::parse_stat_genes(qel::test::encode_genes(genes));
  // from_value gives an empty optional for a gene that names no stat, such as kNoStat. An empty
  // optional equals no stat, so the comparison in the loop is then false throughout and no blue
  // boost is added.
  const auto blue = StatEnum::from_value(static_cast<int>(blue_gene));
  for (const bool primary : {true, false}) {
    const auto hero_class =
        ClassEnum::from_value(static_cast<int>(primary ? main_class : sub_class));
    if (!hero_class) continue;  // a gene naming no class has no base growth to add
    const auto base = QelGame::get_stat_growth(*hero_class, primary);
    for (const auto& [stat, rate] : base) {
      // With gene 14, Dexterity, a Warrior main class gets 70 + 2 = 72 here, and the sub-class
      // pass adds 4 instead of 2. Adding the boost keeps the rates in step with the gene, so a
      // comparison finds no surplus that it would have to explain by a stone or tears.
      const double boost = blue == stat ? QelGame::get_blue_gene_boost(primary) : 0.0;
      hero[stat.key() + (primary ? "GrowthP" : "GrowthS")] = rate + boost;
    }
  }
  return hero;
}

using Entries = std::vector<std::pair<GrowthBoostSource, double>>;

// Turns the boosts into pairs that compare with ==. Their order is kept, so the tests also check
// the order in which the sources are reported.
Entries entries_of(const std::vector<qel::GrowthBoost>& boosts) {
  Entries out;
  for (const auto& boost : boosts) {
    out.emplace_back(boost.source, boost.amount);
  }
  return out;
}

TEST(StatGrowth, BaseTablesByClass) {
  const std::vector<std::pair<ClassEnum, std::vector<double>>> primary = {
      {ClassEnum::Warrior, {75, 50, 20, 20, 35, 65, 65, 70}},      // first row
      {ClassEnum::Scholar, {30, 30, 80, 70, 50, 55, 55, 30}},      // last basic class
      {ClassEnum::Paladin, {80, 35, 30, 65, 40, 80, 80, 40}},      // first advanced class
      {ClassEnum::Sage, {40, 75, 90, 90, 55, 60, 50, 40}},         // elite
      {ClassEnum::DreadKnight, {85, 60, 65, 65, 60, 65, 75, 75}},  // last row
  };
  for (const auto& [hero_class, expected] : primary) {
    std::vector<double> rates;
    // The expected lists carry no stat names, so they mean something only if the map runs through
    // the StatEnum members in order: Strength, Agility, Intelligence, Wisdom, Luck, Vitality,
    // Endurance, Dexterity. That is why the stats are gathered next to the rates.
    std::vector<StatEnum> order;
    for (const auto& [stat, rate] : QelGame::get_stat_growth(hero_class, true)) {
      order.push_back(stat);
      rates.push_back(rate);
    }
    EXPECT_EQ(rates, expected) << hero_class.name();
    EXPECT_EQ(order,
              (std::vector<StatEnum>(StatEnum::members().begin(), StatEnum::members().end())));
  }
  // A sub-class gives a quarter.
  EXPECT_EQ(QelGame::get_stat_growth(ClassEnum::Warrior, false).at(StatEnum::Strength), 18.75);
  // 17.5 is a quarter of a primary rate of 70. Quarters of whole numbers are exact in binary, so
  // the doubles can be compared without a tolerance.
  EXPECT_EQ(QelGame::get_stat_growth(ClassEnum::Knight, false).at(StatEnum::Strength), 17.5);
}

// Sub-class sizes are larger than main class ones: 5, 13 and 21 against 3, 5 and 7 for lesser,
// regular and greater. The same surplus can therefore mean different stones, as 5 is a regular
// stone in the primary growth but a lesser one in the secondary.
TEST(StatGrowth, BoostSizes) {
  struct Case {
    bool primary;
    bool lesser;
    bool greater;
    double boost;
  };
  const std::vector<Case> cases = {
      {true, false, false, 5.0},  {false, false, false, 13.0},  // regular when no flag
      {true, true, false, 3.0},   {false, true, false, 5.0},   {true, false, true, 7.0},
      {false, false, true, 21.0}, {false, true, true, 5.0},  // both flags: lesser wins
      {true, true, true, 3.0},
  };
  for (const auto& [primary, lesser, greater, boost] : cases) {
    EXPECT_EQ(QelGame::get_enhancement_boost(primary, lesser, greater), boost)
        << primary << lesser << greater;
  }
  EXPECT_EQ(QelGame::get_blue_gene_boost(true), 2.0);
  EXPECT_EQ(QelGame::get_blue_gene_boost(false), 4.0);
}

// The surplus over the base growth is used up in a fixed order: blue gene, greater, regular, then
// lesser stone, at most one of each, and the rest becomes tears. For 89.0 the surplus is 89 - 75 =
// 14. Taking 7 leaves 7, taking 5 leaves 2, and 2 is too small for the lesser stone's 3, so it
// goes to tears.
TEST(StatGrowth, PrimaryComparison) {
  using S = GrowthBoostSource;
  struct Case {
    const char* title;
    unsigned blue_gene;
    double strength;  // the hero's primary Strength growth (Warrior base 75)
    Entries expected;
    // The boost of the last stone found plus 1: 7 + 1 = 8 for greater, 5 + 1 = 6 for regular, 3 +
    // 1 = 4 for lesser. It is 0 without a stone, since neither the blue gene nor tears count.
    int base_stats;
    double stone_stats;
  };
  // A rate under the base is no error. The shortfall comes out as negative tears, 70 - 75 = -5.
  const std::vector<Case> cases = {
      {"base growth, no blue stat", kNoStat, 75.0, {}, 0, 0.0},
      {"blue gene only", 0, 77.0, {{S::BlueGene, 2.0}}, 0, 0.0},
      {"greater, regular and tears",
       8,
       89.0,
       {{S::GreaterStone, 7.0}, {S::RegularStone, 5.0}, {S::Tears, 2.0}},
       6,  // the last stone found sets both keys
       5.0},
      {"exactly a greater stone", 8, 82.0, {{S::GreaterStone, 7.0}}, 8, 7.0},  // d == boost
      {"all three stones",
       8,
       90.0,
       {{S::GreaterStone, 7.0}, {S::RegularStone, 5.0}, {S::LesserStone, 3.0}},
       4,
       3.0},
      {"lesser stone", 8, 78.0, {{S::LesserStone, 3.0}}, 4, 3.0},
      {"just below a lesser stone", 8, 77.5, {{S::Tears, 2.5}}, 0, 0.0},
      {"blue gene and a stone", 0, 84.0, {{S::BlueGene, 2.0}, {S::GreaterStone, 7.0}}, 8, 7.0},
      {"below the base", 8, 70.0, {{S::Tears, -5.0}}, 0, 0.0},
  };
  for (const auto& [title, blue_gene, strength, expected, base_stats, stone_stats] : cases) {
    ordered_json hero = growth_record(0, 1, blue_gene);
    // This replaces the rate from growth_record, blue boost included. The cases with blue gene 0
    // therefore carry the boost in their own number: 84 = 75 + 2 + 7.
    hero["strengthGrowthP"] = strength;
    const auto found = qel::find_stat_growth_boosts(hero, true);
    ASSERT_EQ(found.size(), StatEnum::count) << title;
    // The other stats still have the rates growth_record gave them. Gene 8 is Luck, which then
    // shows its blue boost of 2, and a stat without a surplus gets an empty list rather than tears
    // of 0.
    for (const auto& [stat, boosts] : found) {
      if (stat == StatEnum::Strength) {
        EXPECT_EQ(entries_of(boosts), expected) << title;
      } else if (StatEnum::from_value(static_cast<int>(blue_gene)) == stat) {
        EXPECT_EQ(entries_of(boosts), (Entries{{S::BlueGene, 2.0}})) << title;
      } else {
        EXPECT_TRUE(boosts.empty()) << title << " " << stat.name();
      }
    }
    EXPECT_EQ(hero["_stone_boost_base_stats"], base_stats) << title;
    EXPECT_EQ(hero["_stone_boost_stats"], stone_stats) << title;
  }
}

// 38.5 - 17.5 = 21 is exactly one greater stone at sub-class size, and Luck, gene 8, carries the
// sub-class blue boost of 4. Base points belong to the primary comparison, so that key reads 0
// although a stone was found, while `_stone_boost_stats` is set here too.
TEST(StatGrowth, SecondaryComparisonLeavesBaseStatPoints) {
  ordered_json hero = growth_record(0, 1, 8);  // Knight sub-class: Strength 17.5
  hero["strengthGrowthS"] = 38.5;
  const auto found = qel::find_stat_growth_boosts(hero, false);
  EXPECT_EQ(entries_of(found.at(StatEnum::Strength)),
            (Entries{{GrowthBoostSource::GreaterStone, 21.0}}));
  EXPECT_EQ(entries_of(found.at(StatEnum::Luck)), (Entries{{GrowthBoostSource::BlueGene, 4.0}}));
  EXPECT_EQ(hero["_stone_boost_stats"], 21.0);
  EXPECT_EQ(hero["_stone_boost_base_stats"], 0);
}

// The raw flag changes the form of the entries and not the split itself: short words, or pairs of
// label and amount. The record gets the same base points either way, and a stat without boosts
// holds an empty array, not null.
TEST(StatGrowth, ComparisonGivesWordsWhenRawElsePairs) {
  // 16 over the Warrior's Strength base: every stone and 1 of tears; the blue gene on Dexterity.
  const std::vector<std::tuple<bool, ordered_json, ordered_json>> cases = {
      {true, R"(["greater", "regular", "lesser", "tears"])"_json, R"(["blue"])"_json},
      {false,
       R"([["Greater Enhancement Stone", 7.0], ["Regular Enhancement Stone", 5.0],
           ["Lesser Enhancement Stone", 3.0], ["Gaia's Tears", 1.0]])"_json,
       R"([["Blue Stat Gene", 2.0]])"_json},
  };
  for (const auto& [raw, strength, dexterity] : cases) {
    ordered_json hero = growth_record(0, 1, 14);
    hero["strengthGrowthP"] = 91.0;
    const qel::StatGrowthEntries found = qel::compare_stat_growth(hero, true, raw);
    ASSERT_EQ(found.size(), StatEnum::count) << raw;
    EXPECT_EQ(found.at(StatEnum::Strength), strength) << raw;
    EXPECT_EQ(found.at(StatEnum::Dexterity), dexterity) << raw;
    EXPECT_EQ(found.at(StatEnum::Luck), ordered_json::array()) << raw;
    EXPECT_EQ(hero["_stone_boost_base_stats"], 4) << raw;  // the last stone, lesser: 3 + 1
  }
}

// Both growths are compared in one call and stored under separate keys. A surplus of 5 is found in
// each, but Strength's is a regular stone at main class size and Wisdom's a lesser one at
// sub-class size.
TEST(StatGrowth, StoredInTheRecordByLabel) {
  ordered_json hero = growth_record(0, 1, 14);  // blue gene Dexterity
  hero["strengthGrowthP"] = 80.0;               // a regular stone
  hero["wisdomGrowthS"] = 6.25 + 5.0;           // a lesser stone in the sub-class growth
  hero["existing"] = true;
  qel::add_stat_growth_base_data(hero);
  // ordered_json compares objects with their key order, so this also pins the order in which the
  // labels are stored.
  EXPECT_EQ(hero["statGrowthDataP"], ordered_json::parse(R"({
      "STR": [["Regular Enhancement Stone", 5.0]], "AGI": [], "INT": [], "WIS": [], "LCK": [],
      "VIT": [], "END": [], "DEX": [["Blue Stat Gene", 2.0]]})"));
  EXPECT_EQ(hero["statGrowthDataS"]["WIS"], R"([["Lesser Enhancement Stone", 5.0]])"_json);
  EXPECT_EQ(hero["statGrowthDataS"]["DEX"], R"([["Blue Stat Gene", 4.0]])"_json);
  // The primary stone's base points survive the secondary comparison.
  EXPECT_EQ(hero["_stone_boost_base_stats"], 6);
  EXPECT_EQ(hero["_stone_boost_stats"], 5.0);

  ordered_json raw = growth_record(0, 1, 14);
  raw["strengthGrowthP"] = 91.0;  // 16 over the base: every stone and 1 of tears
  qel::add_stat_growth_base_data(raw, true);
  EXPECT_EQ(raw["statGrowthDataP"]["STR"], R"(["greater", "regular", "lesser", "tears"])"_json);
  EXPECT_EQ(raw["statGrowthDataP"]["DEX"], R"(["blue"])"_json);
}

// The class is looked up before the rates are read. growth_record adds no primary rates for gene
// 12, yet the message names the class gene and not a missing rate.
TEST(StatGrowth, ComparisonErrors) {
  ordered_json no_class = growth_record(12, 1, 0);  // 12 names no class
  EXPECT_EQ(thrown_message<support::KeyError>(
                [&] { (void)qel::compare_stat_growth(no_class, true, false); }),
            "The dominant 'class' gene names no class");

  // Stats are handled one after the other and the record changes along the way. Strength's surplus
  // of 82 - 75 = 7 is a greater stone, written before Luck turns out to be missing, and the throw
  // does not undo it. A caller that catches the error holds a partly updated record.
  ordered_json missing = growth_record(0, 1, 2);  // blue gene Agility
  missing["strengthGrowthP"] = 82.0;
  missing.erase("luckGrowthP");
  EXPECT_EQ(thrown_message<support::KeyError>(
                [&] { (void)qel::compare_stat_growth(missing, true, true); }),
            "Hero record has no 'luckGrowthP'");
  // Strength came first: its stone stays recorded.
  EXPECT_EQ(missing["_stone_boost_base_stats"], 8);
}

TEST(StatGrowth, StoneBaseStatsFeedTheStatDetails) {
  ordered_json hero = growth_record(0, 1, kNoStat);
  hero["strengthGrowthP"] = 82.0;  // greater stone: 8 base points
  // Has to come before add_stat_details, which takes the stone's points off the total: 80 - 62 - 8
  // = 10, spread over the single level-up from 1 to 2. Without this call those 8 points would not
  // be in the record to subtract.
  qel::add_stat_growth_base_data(hero);
  hero["level"] = 2;
  hero["rarity"] = 0;
  for (const auto stat : StatEnum::members()) {
    hero[stat.key()] = 10;  // 80 points: 62 base + 8 from the stone + 10 of growth
  }
  qel::add_stat_details(hero);
  EXPECT_EQ(hero["average_stat_gain"], 10.0);
}

TEST(LevelUpGains, ChancesOfEveryClassSumToOne) {
  for (const ClassEnum hero_class : ClassEnum::members()) {
    for (const auto& chances : {QelGame::get_hp_increase_chances(hero_class),
                                QelGame::get_mp_increase_chances(hero_class)}) {
      // Decimals such as 0.15 and 0.45 have no exact binary form, so a sum may miss 1 by a
      // rounding error. The bound lets that pass but still catches a mistyped table value.
      EXPECT_NEAR(chances[0] + chances[1] + chances[2], 1.0, 1e-12) << hero_class.name();
    }
  }
  EXPECT_EQ(QelGame::get_hp_increase_chances(ClassEnum::Warrior),
            (qel::GainChances{0.15, 0.4, 0.45}));
  EXPECT_EQ(QelGame::get_mp_increase_chances(ClassEnum::Warrior),
            (qel::GainChances{0.5, 0.35, 0.15}));
  EXPECT_EQ(QelGame::get_hp_increase_chances(ClassEnum::DreadKnight),
            (qel::GainChances{0.1, 0.4, 0.5}));
  EXPECT_EQ(QelGame::get_mp_increase_chances(ClassEnum::Sage), (qel::GainChances{0.1, 0.3, 0.6}));
}

// The gains fit a fixed part plus a share of vitality, cut to a whole number: 10 + vit / 2 for
// small, 20 + vit for medium and 30 + 1.5 * vit for large. Large with 15 is 30 + 22 = 52. An
// unknown size raises no error.
TEST(LevelUpGains, HpBySize) {
  const std::vector<std::tuple<const char*, int, int>> cases = {
      {"small", 15, 17},  // 7.5 rounds down
      {"small", 16, 18},  {"small", 0, 10},
      {"medium", 15, 35}, {"large", 15, 52},  // 22.5 rounds toward zero
      {"large", 1, 31},   {"huge", 15, 52},   // any other text is the large gain
  };
  for (const auto& [size, vit, gain] : cases) {
    EXPECT_EQ(QelGame::get_hp_increase(size, vit), gain) << size << " " << vit;
  }
}

// m weighs intelligence above wisdom: 0.6 * 20 + 0.4 * 10 = 16. The figure in each remark is the
// share of m before it is cut to a whole number, 0.075, 0.15 or 0.225 of it for small, medium and
// large. It comes on top of a fixed 2, 5 or 9, so large at m = 16 gives 9 + 3 = 12. An empty size
// counts as large.
TEST(LevelUpGains, MpBySize) {
  const std::vector<std::tuple<const char*, int, int, int>> cases = {
      {"small", 20, 10, 3},                                          // m = 16: 1.2
      {"medium", 20, 10, 7},                                         // 2.4
      {"large", 20, 10, 12},                                         // 3.6
      {"small", 10, 10, 2},                                          // m = 10: 0.75
      {"large", 10, 10, 11},                                         // 2.25
      {"small", 0, 0, 2},    {"", 0, 0, 9}, {"medium", 50, 50, 12},  // m = 50: 7.5
  };
  for (const auto& [size, int_, wis, gain] : cases) {
    EXPECT_EQ(QelGame::get_mp_increase(size, int_, wis), gain) << size << " " << int_ << " " << wis;
  }
}

// The two genes are tested independently, so the result is 0, 1 or 2. A gene without a stat simply
// fails to match, whereas a missing profession is an error.
TEST(GameFormulas, GenesMatchingProfession) {
  const std::vector<
      std::tuple<ProfessionEnum, std::optional<StatEnum>, std::optional<StatEnum>, int>>
      cases = {
          {ProfessionEnum::Mining, StatEnum::Strength, StatEnum::Endurance, 2},
          {ProfessionEnum::Mining, StatEnum::Strength, StatEnum::Strength, 2},  // counted twice
          {ProfessionEnum::Mining, StatEnum::Agility, StatEnum::Endurance, 1},
          {ProfessionEnum::Fishing, StatEnum::Strength, StatEnum::Wisdom, 0},
          {ProfessionEnum::Foraging, std::nullopt, StatEnum::Intelligence,
           1},  // gene naming no stat
      };
  for (const auto& [profession, gene1, gene2, matches] : cases) {
    EXPECT_EQ(QelGame::genes_matching_profession(profession, gene1, gene2), matches)
        << profession.name();
  }
  EXPECT_EQ(thrown_message([] {
              (void)QelGame::genes_matching_profession(std::nullopt, StatEnum::Strength,
                                                       StatEnum::Strength);
            }),
            "Invalid Profession: None");
}

// An empty craft has no element to fall back on, so the lookup throws and writes the empty value
// as None.
TEST(GameFormulas, CraftingElement) {
  using qel::QelTypes::Hero::ElementEnum;
  const std::vector<std::pair<CraftingEnum, ElementEnum>> cases = {
      {CraftingEnum::Blacksmithing, ElementEnum::Fire},
      {CraftingEnum::Goldsmithing, ElementEnum::Water},
      {CraftingEnum::Armorsmithing, ElementEnum::Earth},
      {CraftingEnum::Woodworking, ElementEnum::Wind},
      {CraftingEnum::Leatherworking, ElementEnum::Lightning},
      {CraftingEnum::Tailoring, ElementEnum::Ice},
      {CraftingEnum::Enchanting, ElementEnum::Light},
      {CraftingEnum::Alchemy, ElementEnum::Dark},
  };
  for (const auto& [crafting, element] : cases) {
    EXPECT_EQ(QelGame::get_crafting_element(crafting), element) << crafting.name();
  }
  EXPECT_EQ(thrown_message([] { (void)QelGame::get_crafting_element(std::nullopt); }),
            "Invalid Crafting: None");
}

// Joined in table order, the positions have to read 0 to 23 without a gap or repeat, so no two
// labels share one. The table has an order of its own: DEX is second, while Dexterity is the last
// StatEnum member.
TEST(GameFormulas, EnhancementIndexesNameEveryStatOnce) {
  std::vector<int> indexes;
  for (const auto& [label, positions] : QelGame::enhancement_boosts_to_index) {
    EXPECT_TRUE(StatEnum::from_label(label).has_value()) << label;
    indexes.insert(indexes.end(), positions.begin(), positions.end());
  }
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(indexes[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(QelGame::enhancement_boosts_to_index[1].first, "DEX");
}

// The defaults put both boosts on Strength, leave the crafting genes not valid and show summons
// and professions, so a test sets just what it varies. An odd boost gene names no stat and makes
// the summary throw.
struct SummaryHero {
  unsigned boost1 = 0;
  unsigned boost2 = 0;
  bool crafting_valid = false;
  int max_summons = 10;
  bool professions = true;
};

/// A decoded Rare Warrior/Knight miner with hand-picked stats and genes.
ordered_json summary_record(const SummaryHero& spec) {
  // Each row is one trait as D, R1, R2, R3. Class and profession get four different genes because
  // the summary lists those slots in full, while for skills it shows the dominant gene alone.
  std::array<TraitGenes, 12> genes{};
  genes[0] = {0, 1, 16, 2};  // Warrior, Knight, Paladin, Thief
  genes[1] = {1, 0, 0, 0};   // Knight
  genes[2] = {0, 2, 4, 6};   // mining, gardening, fishing, foraging
  genes[3] = {0, 0, 0, 0};   // passive1: (B1) Duelist
  genes[4] = {16, 0, 0, 0};  // passive2: (A1) Leadership
  genes[5] = {0, 0, 0, 0};   // active1: (B1) Poisoned Blade
  genes[6] = {2, 0, 0, 0};   // active2: (B3) Heal
  genes[7] = {spec.boost1, 0, 0, 0};
  genes[8] = {spec.boost2, 0, 0, 0};
  genes[9] = {14, 0, 0, 0};  // Alchemy
  genes[10] = {0, 0, 0, 0};  // Fire
  genes[11] = {0, 0, 0, 0};  // Blacksmithing
  ordered_json hero = QelGame::parse_stat_genes(qel::test::encode_genes(genes));
  // The eight stats have different values, so two swapped labels in the summary would change the
  // text.
  hero.update(ordered_json{{"rarity", 2},
                           {"generation", 1},
                           {"level", 10},
                           {"maxSummons", spec.max_summons},
                           {"summonsRemaining", 7},
                           {"hp", 150},
                           {"mp", 30},
                           {"strength", 20},
                           {"dexterity", 11},
                           {"agility", 12},
                           {"vitality", 13},
                           {"endurance", 14},
                           {"intelligence", 15},
                           {"wisdom", 16},
                           {"luck", 17},
                           {"hasValidCraftingGenes", spec.crafting_valid}});
  // Without these values the summary drops both profession lines instead of printing zeros.
  if (spec.professions) {
    hero.update(
        ordered_json{{"mining", 5.25}, {"gardening", 0}, {"fishing", 1.05}, {"foraging", 3}});
  }
  return hero;
}

// (P) marks a stat named by both boost genes; on different stats the first gene gives (G) and the
// second (B), as Variants shows. The crafting line is replaced as a whole when the genes are not
// valid, although the record still holds them.
TEST(HeroSummary, FullText) {
  const ordered_json hero = summary_record({});  // both boosts on Strength
  EXPECT_EQ(QelGame::format_hero_info_str(hero, hero["raw"]),
            "Rare Gen1 Level10 Warrior/Knight Mining Summons: 7/10\n"
            "HP: 150  MP: 30 Element: Fire\n"
            "Unknown Crafting Genes\n"
            "A1:B1 A2:B3 P1:B1 P2:A1\n"
            "\n"
            "STR(P): 20   DEX: 11\n"
            "AGI: 12   VIT: 13\n"
            "END: 14   INT: 15\n"
            "WIS: 16   LCK: 17\n"
            "Mining: 5.2  Gardening: 0.0\n"  // 5.25 rounds half to even
            "Fishing: 1.1  Foraging 3.0\n"   // 1.05 is just above the half
            "\n"
            "Genes (D/R1/R2/R3):\n"
            "Class: Warrior, Knight, Paladin, Thief\n"
            "Sub Class: Knight, Warrior, Warrior, Warrior\n"
            "Profession: mining, gardening, fishing, foraging\n");
}

TEST(HeroSummary, Variants) {
  SummaryHero spec;
  spec.boost1 = 0;   // Strength
  spec.boost2 = 14;  // Dexterity
  spec.crafting_valid = true;
  spec.max_summons = 11;
  spec.professions = false;
  const ordered_json hero = summary_record(spec);
  const std::string text = QelGame::format_hero_info_str(hero, hero["raw"]);
  // With 11 maximum summons the summons part is left out, but the space before it stays, hence the
  // trailing blank in the expected line.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Rare Gen1 Level10 Warrior/Knight Mining ");
  EXPECT_NE(text.find("\nAlchemy/Blacksmithing\n"), std::string::npos);
  EXPECT_NE(text.find("\nSTR(G): 20   DEX(B): 11\n"), std::string::npos);
  EXPECT_EQ(text.find("Mining:"), std::string::npos);
  EXPECT_NE(text.find("WIS: 16   LCK: 17\n\nGenes (D/R1/R2/R3):\n"), std::string::npos);

  const std::vector<std::tuple<unsigned, unsigned, std::string>> invalid = {
      {1, 0, "Invalid Stat Boost 1"},
      {0, 15, "Invalid Stat Boost 2"},
  };
  for (const auto& [boost1, boost2, message] : invalid) {
    SummaryHero bad;
    bad.boost1 = boost1;
    bad.boost2 = boost2;
    const ordered_json record = summary_record(bad);
    // Caught by hand because the kind is checked along with the text. ADD_FAILURE covers the path
    // where nothing is thrown, which would otherwise pass unnoticed.
    try {
      (void)QelGame::format_hero_info_str(record, record["raw"]);
      ADD_FAILURE() << message << ": nothing thrown";
    } catch (const support::Error& error) {
      EXPECT_EQ(error.kind(), "Error");
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
