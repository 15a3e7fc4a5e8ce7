/*
 * Pins the odds and costs of summoning a hero from two parents. The first tests take the steps
 * singly: mutation of a gene pair, offspring chances of one trait, rarity odds and cost. The later
 * ones send two decoded parents through calculate_summon_details and hand the result to
 * format_summoning_data, which lays it out as four tables. Chances run from 0 to 1 in the single
 * steps and from 0 to 100 in the details. A changed mutation rule therefore shows at several
 * levels at once.
 */
#include "game/heroes/heroes.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::QelGame;
using qel::test::TraitGenes;
using test_rig::thrown_message;
using Outcomes = std::vector<std::pair<int, double>>;

/// A decoded hero whose every trait holds the same gene in all four slots, but for `overrides`
/// (stat trait index or 12 + visual trait index, then D, R1, R2, R3).
ordered_json summoning_hero(int rarity, bool valid_crafting,
                            const std::vector<std::pair<unsigned, TraitGenes>>& overrides = {}) {
  // Zero-filled genes make two parents alike in each trait that is not overridden. Such a trait
  // has a single outcome at 100 percent, so a test's other gene odds come from its overrides
  // alone.
  std::array<TraitGenes, 12> stats{};
  std::array<TraitGenes, 12> visuals{};
  for (const auto& [trait, genes] : overrides) {
    (trait < 12 ? stats[trait] : visuals[trait - 12]) = genes;
  }
  ordered_json hero{{"rarity", rarity}, {"hasValidCraftingGenes", valid_crafting}};
  hero.update(QelGame::parse_stat_genes(qel::test::encode_genes(stats)));
  hero.update(QelGame::parse_visual_genes(qel::test::encode_genes(visuals)));
  return hero;
}

constexpr unsigned kClass = 0;
constexpr unsigned kStatBoost1 = 7;
// Visual traits are numbered after the twelve stat traits, so 16 reaches entry 4 of the visual
// genes.
constexpr unsigned kHairStyle = 12 + 4;

// Two genes mutate when they differ by 1 and the smaller one is even. The result is 16 + smaller /
// 2, so 2 with 3 gives 17 and 22 with 23 gives 27. It is held at 30, since 30 with 31 would
// otherwise come to 31.
TEST(SummoningMutation, RulesForPairs) {
  // first, second, can mutate, mutation value
  const std::vector<std::tuple<int, int, bool, std::optional<int>>> cases = {
      {2, 3, true, 17},
      {3, 2, true, 17},             // the order does not matter
      {3, 4, false, std::nullopt},  // adjacent but the smaller is odd
      {2, 4, false, std::nullopt},
      {5, 5, false, std::nullopt},
      {0, 1, true, 16},
      {14, 15, true, 23},
      {15, 14, true, 23},  // Basic to Advanced
      {16, 17, true, 24},
      {22, 23, true, 27},  // Advanced to Elite
      {24, 25, true, 28},
      {27, 26, true, 29},  // Elite to Exalted
      {28, 29, true, 30},
      {31, 30, true, 30},  // Exalted stays at 30
  };
  for (const auto& [first, second, mutates, value] : cases) {
    EXPECT_EQ(QelGame::can_mutate(first, second), mutates) << first << "/" << second;
    EXPECT_EQ(QelGame::get_mutation_value(first, second), value) << first << "/" << second;
  }
  // Both ends of each level's range are listed: 0 to 15, 16 to 23, 24 to 27 and 28 to 31. An
  // off-by-one in a limit fails here.
  const std::vector<std::pair<int, int>> levels = {{0, 0},  {15, 0}, {16, 1}, {23, 1},
                                                   {24, 2}, {27, 2}, {28, 3}, {31, 3}};
  for (const auto& [value, level] : levels) {
    EXPECT_EQ(QelGame::get_mutation_level_value(value), level) << value;
  }
}

TEST(SummoningOdds, OffspringChancesOfOneTrait) {
  struct Case {
    const char* title;
    qel::TraitGeneValues first;
    qel::TraitGeneValues second;
    bool skip_mutation;
    Outcomes expected;
  };
  const std::vector<Case> cases = {
      {"same genes", {0, 0, 0, 0}, {0, 0, 0, 0}, false, {{0, 1.0}}},
      // Every pair mutates with a quarter; ties keep ascending gene order.
      {"Warrior with Knight",
       {0, 0, 0, 0},
       {1, 1, 1, 1},
       false,
       {{0, 0.375}, {1, 0.375}, {16, 0.25}}},
      {"Knight with Warrior",
       {1, 1, 1, 1},
       {0, 0, 0, 0},
       false,
       {{0, 0.375}, {1, 0.375}, {16, 0.25}}},
      {"mutation left out", {0, 0, 0, 0}, {1, 1, 1, 1}, true, {{0, 0.5}, {1, 0.5}}},
      // Elite genes mutate with an eighth.
      {"Elite pair",
       {24, 24, 24, 24},
       {25, 25, 25, 25},
       false,
       {{24, 0.4375}, {25, 0.4375}, {28, 0.125}}},
      // The first parent's slots carry 3/4, 3/16, 3/64, 1/64.
      {"recessive slots",
       {0, 2, 4, 6},
       {0, 0, 0, 0},
       false,
       {{0, 0.875}, {2, 0.09375}, {4, 0.0234375}, {6, 0.0078125}}},
  };
  // Outcomes come with the largest chance first, and ties go by gene value whichever parent is
  // named first. These chances are sums of powers of two, exact in a double, so no tolerance is
  // needed.
  for (const auto& [title, first, second, skip, expected] : cases) {
    EXPECT_EQ(QelGame::calculate_resulting_percentages(first, second, skip), expected) << title;
  }
}

TEST(SummoningOdds, ChancesSumToOne) {
  const std::vector<std::pair<qel::TraitGeneValues, qel::TraitGeneValues>> cases = {
      {{16, 17, 0, 1}, {17, 16, 1, 0}},  // mutations in every slot pair
      {{28, 3, 9, 30}, {29, 2, 8, 31}},
      {{5, 7, 11, 13}, {6, 8, 12, 14}},
  };
  // A mutation moves chance from the parents' genes to a new one, so the total has to be 1 with
  // mutations and without. Outcomes that cannot happen must be left out, not listed with 0.
  for (const auto& [first, second] : cases) {
    for (const bool skip : {false, true}) {
      double total = 0.0;
      for (const auto& [value, chance] :
           QelGame::calculate_resulting_percentages(first, second, skip)) {
        EXPECT_GT(chance, 0.0) << value;
        total += chance;
      }
      EXPECT_NEAR(total, 1.0, 1e-12);
    }
  }
  // The bad gene sits in the last slot, which weighs just 1/64: the range check covers recessive
  // slots too.
  EXPECT_EQ(thrown_message([] {
              (void)QelGame::calculate_resulting_percentages({0, 0, 0, 32}, {0, 0, 0, 0});
            }),
            "Gene value 32 is not between 0 and 31");
}

// The odds are filled in for lesser <= greater, so a caller has to order the two rarities first.
// The other half gives an empty optional, while an id outside 0 to 4 throws.
TEST(SummoningOdds, RarityTable) {
  for (int lesser = 0; lesser < 5; ++lesser) {
    for (int greater = 0; greater < 5; ++greater) {
      const auto odds = QelGame::get_expected_rarity(lesser, greater);
      if (lesser > greater) {
        EXPECT_FALSE(odds.has_value()) << lesser << "/" << greater;  // lower triangle
        continue;
      }
      ASSERT_TRUE(odds.has_value()) << lesser << "/" << greater;
      double total = 0.0;
      for (const double chance : *odds) {
        total += chance;
      }
      // The stored lists sum to 1 give or take 0.0001.
      EXPECT_NEAR(total, 1.0, 1e-4 + 1e-12) << lesser << "/" << greater;
    }
  }
  EXPECT_EQ(QelGame::get_expected_rarity(0, 0), (qel::RarityOdds{0.583, 0.27, 0.125, 0.02, 0.002}));
  EXPECT_EQ(QelGame::get_expected_rarity(4, 4), (qel::RarityOdds{0.4, 0.325, 0.175, 0.065, 0.035}));
  EXPECT_EQ(QelGame::get_expected_rarity(0, 3), QelGame::get_expected_rarity(1, 2));
  EXPECT_EQ(thrown_message([] { (void)QelGame::get_expected_rarity(-1, 2); }),
            "Invalid rarity id: -1");
  EXPECT_EQ(thrown_message([] { (void)QelGame::get_expected_rarity(2, 5); }),
            "Invalid rarity id: 5");
}

// The costs fit 6 + 10 * generation + 2 for each counted summon. Generation 0 gives 6 + 2 * 12 =
// 30 for 12 summons and for 13. Later generations count maximum less remaining: generation 1 with
// 8 of 10 left costs 16 + 2 * 2 = 20, and generation 3 with 0 of 5 left costs 36 + 2 * 5 = 46.
TEST(SummoningCost, ByGeneration) {
  // gen, summons, summons remaining, max summons, cost
  const std::vector<std::tuple<int, int, int, int, std::int64_t>> cases = {
      {0, 13, 11, 11, 30},  // generation 0 counts at most 12 summons
      {0, 12, 11, 11, 30}, {0, 0, 11, 11, 6},
      {0, 5, 11, 11, 16},  {1, 0, 8, 10, 20},  // later generations count the summons used
      {1, 0, 10, 10, 16},  {3, 0, 0, 5, 46},
  };
  for (const auto& [gen, summons, remaining, max_summons, cost] : cases) {
    EXPECT_EQ(QelGame::calculate_summon_cost(gen, summons, remaining, max_summons), cost)
        << gen << " " << summons << " " << remaining << " " << max_summons;
  }
}

TEST(SummoningCost, SampleOutputOfTheGameDataModule) {
  std::ostringstream out;
  qel::print_summon_cost_demo(out);
  EXPECT_EQ(out.str(), "30\n");
}

// The parents differ in class, first stat boost and rarity, so these categories have several
// outcomes and the rest stay at 100 percent. The class figures are the 0.375, 0.375 and 0.25 of
// the single-trait test times 100.
TEST(SummonDetails, OutcomesByCategory) {
  const ordered_json warrior = summoning_hero(4, true, {{kStatBoost1, {0, 0, 0, 0}}});
  const ordered_json knight = summoning_hero(
      0, true, {{kClass, {1, 1, 1, 1}}, {kStatBoost1, {2, 2, 2, 2}}, {kHairStyle, {0, 0, 0, 0}}});
  const ordered_json details = QelGame::calculate_summon_details(warrior, knight);
  EXPECT_EQ(details["class"], R"([["Warrior", 37.5], ["Knight", 37.5], ["Paladin", 25.0]])"_json);
  EXPECT_EQ(details["subClass"], R"([["Warrior", 100.0]])"_json);
  // Stat boosts never mutate.
  EXPECT_EQ(details["statBoost1"], R"([["Strength", 50.0], ["Agility", 50.0]])"_json);
  EXPECT_EQ(details["profession"], R"([["Mining", 100.0]])"_json);
  EXPECT_EQ(details["gender"], R"([["Female", 100.0]])"_json);
  EXPECT_EQ(details["active1"], R"([["(B1) Poisoned Blade", 100.0]])"_json);
  EXPECT_EQ(details["crafting1"], R"([["Blacksmithing", 100.0]])"_json);
  EXPECT_EQ(details["eyeColor"][0][0].size(), 2U);  // a colour pair
  EXPECT_EQ(details["eyeColor"][0][1], 100.0);
  // Mythic with Common, whichever comes first.
  const ordered_json mythic_common =
      R"([["Common", 49.15], ["Uncommon", 29.75], ["Rare", 15.0], ["Legendary", 4.25],
          ["Mythic", 1.85]])"_json;
  EXPECT_EQ(details["rarity"], mythic_common);
  // get_expected_rarity gives nothing when the greater id comes first, so the two orders agree
  // only if the ids are sorted before the lookup.
  EXPECT_EQ(QelGame::calculate_summon_details(knight, warrior)["rarity"], mythic_common);

  std::vector<std::string> keys;
  for (const auto& [key, outcomes] : details.items()) {
    keys.push_back(key);
    double total = 0.0;
    for (const auto& outcome : outcomes) {
      total += outcome[1].get<double>();
    }
    // The tolerance grows with the number of outcomes, 0.01 for each, as each percentage may carry
    // a rounding error of its own.
    EXPECT_NEAR(total, 100.0, 0.01 * static_cast<double>(outcomes.size())) << key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "class",          "subClass",       "statBoost1",    "statBoost2",
                      "profession",     "active1",        "active2",       "passive1",
                      "passive2",       "element",        "background",    "gender",
                      "eyeColor",       "skinColor",      "hairStyle",     "hairColor",
                      "headAppendage",  "appendageColor", "backAppendage", "backAppendageColor",
                      "visualUnknown1", "visualUnknown2", "crafting1",     "crafting2",
                      "rarity"}));
}

// One parent without valid crafting genes is enough to treat the pair as unknown. Traits 9 and 11
// then appear as statsUnknown1 and statsUnknown2, and crafting1 is absent although the other
// parent's genes are valid.
TEST(SummonDetails, UnknownStatGenesWithoutValidCrafting) {
  const ordered_json valid = summoning_hero(1, true);
  const ordered_json unknown = summoning_hero(1, false, {{9, {0, 0, 0, 0}}, {11, {1, 1, 1, 1}}});
  const ordered_json details = QelGame::calculate_summon_details(valid, unknown);
  EXPECT_FALSE(details.contains("crafting1"));
  EXPECT_EQ(details["statsUnknown1"], R"([["Basic1", 100.0]])"_json);
  // The unknown stat genes mutate like skills.
  EXPECT_EQ(details["statsUnknown2"],
            R"([["Basic1", 37.5], ["Basic2", 37.5], ["Advanced1", 25.0]])"_json);
}

// Dominant genes alone decide. Hair styles 2 and 4 cannot mutate, and the second parent's
// recessive 3, which could with 2, does not count.
TEST(SummonDetails, PossibleMutationsOfDominantGenes) {
  const ordered_json first = summoning_hero(0, false, {{kHairStyle, {2, 0, 0, 0}}});
  const ordered_json second =
      summoning_hero(0, false, {{kClass, {1, 0, 0, 0}}, {kHairStyle, {4, 3, 3, 3}}});
  const auto mutations = QelGame::find_possible_mutations(first, second);
  ASSERT_EQ(mutations.size(), 14U);
  EXPECT_EQ(mutations.front(), (std::pair<std::string_view, bool>{"class", true}));
  EXPECT_EQ(mutations[1], (std::pair<std::string_view, bool>{"subClass", false}));
  EXPECT_EQ(mutations[6], (std::pair<std::string_view, bool>{"hairStyle", false}));  // 2 and 4
  EXPECT_EQ(mutations.back().first, "visualUnknown2");
}

// A row holds six categories, each with a name, a percentage and an empty spacer, but no spacer
// after the last: 6 * 3 - 1 = 17 cells. The false flag makes the crafting columns of the fourth
// table read the statsUnknown keys.
TEST(SummoningTables, Layout) {
  const ordered_json warrior = summoning_hero(4, false);
  const ordered_json knight = summoning_hero(0, false, {{kClass, {1, 1, 1, 1}}});
  const ordered_json tables =
      qel::format_summoning_data(QelGame::calculate_summon_details(warrior, knight), false);
  ASSERT_EQ(tables.size(), 4U);
  EXPECT_EQ(tables[0][0], R"(["Class", "", "", "Sub Class", "", "", "Profession", "", "",
      "Rarity", "", "", "Stat Boost 1", "", "", "Stat Boost 2", ""])"_json);
  EXPECT_EQ(tables[3][0][6], "Crafting 1");  // the header keeps its title for unknown genes
  for (const auto& table : tables) {
    for (const auto& row : table) {
      EXPECT_EQ(row.size(), 17U);
    }
  }
  // The longest category sets the number of rows. Rarity has five outcomes and class three, so row
  // 4 is empty but for its rarity cells.
  const ordered_json& first = tables[0];
  ASSERT_EQ(first.size(), 6U);  // header and the five rarities
  EXPECT_EQ(first[1], R"(["Warrior", "37.5 %", "", "Warrior", "100.0 %", "", "Mining",
      "100.0 %", "", "Common", "49.15 %", "", "Strength", "100.0 %", "", "Strength",
      "100.0 %"])"_json);
  EXPECT_EQ(first[3][0], "Paladin");
  EXPECT_EQ(first[3][1], "25.0 %");
  // Shorter categories leave their later rows empty.
  EXPECT_EQ(first[4], R"(["", "", "", "", "", "", "", "", "", "Legendary", "4.25 %", "", "",
      "", "", "", ""])"_json);
  EXPECT_EQ(tables[3][1][6], "Basic1");
  EXPECT_EQ(tables[3][1][0].size(), 2U);  // eye colour pair as it is
}

TEST(SummoningTables, HandMadeDetails) {
  ordered_json details = ordered_json::object();
  for (const char* key :
       {"class",         "subClass",           "profession",     "rarity",
        "statBoost1",    "statBoost2",         "active1",        "active2",
        "passive1",      "passive2",           "element",        "background",
        "hairStyle",     "hairColor",          "headAppendage",  "appendageColor",
        "backAppendage", "backAppendageColor", "eyeColor",       "skinColor",
        "crafting1",     "crafting2",          "visualUnknown1", "visualUnknown2"}) {
    details[key] = R"([["x", 50.0], ["y", 50.0]])"_json;
  }
  details["profession"] = R"([["Mining", 56.25], ["Fishing", 43.75]])"_json;
  // A null name passes through this table unchanged, whereas a null in the class column of the
  // first table throws, as checked further down.
  details["active1"] = R"([[null, 100.0]])"_json;
  const ordered_json tables = qel::format_summoning_data(details, true);
  EXPECT_EQ(tables[0][1][6], "Mining");
  EXPECT_EQ(tables[0][1][7], "56.25 %");
  EXPECT_EQ(tables[1][1][0], nullptr);  // other tables show the name as it is
  EXPECT_EQ(tables[1].size(), 3U);

  // The flag alone picks the keys. These details hold crafting1, but with false there is no
  // falling back to it.
  EXPECT_EQ(
      thrown_message<support::KeyError>([&] { (void)qel::format_summoning_data(details, false); }),
      "Summoning details have no 'statsUnknown1'");
  details["class"] = R"([["Warrior", 75.0], [null, 25.0]])"_json;
  EXPECT_EQ(thrown_message([&] { (void)qel::format_summoning_data(details, true); }),
            "A 'class' outcome of the summoning names no member");
  // Outcomes that are no [name, percentage] pair fail the same way, whatever the table.
  for (const char* outcomes : {R"([["x"]])", R"(["x"])", R"([["x", "50.0"]])"}) {
    // The null class name set above throws by itself, so a good pair has to replace it before the
    // element outcomes are broken.
    details["class"] = R"([["Warrior", 100.0]])"_json;
    // The three texts break the pair in different ways: an item short, no array at all, and a
    // percentage given as text.
    details["element"] = ordered_json::parse(outcomes);
    EXPECT_EQ(thrown_message([&] { (void)qel::format_summoning_data(details, true); }),
              "A 'element' outcome of the summoning is not a [name, percentage] pair")
        << outcomes;
  }
}

}  // namespace
