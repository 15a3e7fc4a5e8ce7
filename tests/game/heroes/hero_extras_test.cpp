// The hero section's extras: population statistics, price-model features, alpha data and the
// section's descriptor.

#include "game/heroes/alpha_data.hpp"
#include "game/heroes/apps.hpp"
#include "game/heroes/auction_features.hpp"
#include "game/heroes/hero_statistics.hpp"

#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "game/tables/game_data_files.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::HeroAuctionFeatures;
using qel::HeroAuctionModels;
using qel::test::TraitGenes;
using F = qel::HeroAuctionFeatures;

// Ten plain stats with no statistics keys yet. Strength, agility and hp stand off the averages the
// first test gives them, while wisdom sits exactly on its average of 10.
ordered_json stat_hero() {
  return {{"strength", 12}, {"agility", 8},    {"intelligence", 10}, {"wisdom", 10}, {"luck", 10},
          {"vitality", 10}, {"endurance", 10}, {"dexterity", 10},    {"hp", 200},    {"mp", 40}};
}

TEST(HeroStatistics, DeviationsQuartilesAndTheStatisticsText) {
  ordered_json hero = stat_hero();
  // The entries take different paths: strength has its quartiles worked out, agility brings its
  // own, wisdom has no spread, luck is empty and hp gives a deviation that has to be rounded. The
  // other stats have no entry, and note is no stat at all, so it must come through untouched.
  ordered_json population = ordered_json::parse(R"({
    "note": "kept first",
    "strength": {"min": 9, "max": 20, "avg": 10, "std": 2},
    "agility": {"min": 1, "max": 30, "avg": 10, "std": 4, "q1": 7, "q3": 13},
    "wisdom": {"min": 10, "max": 10, "avg": 10, "std": 0},
    "luck": {},
    "hp": {"min": 100, "max": 300, "avg": 150, "std": 30}
  })");
  // A deviation is (value - avg) / std, rounded to two places: strength (12 - 10) / 2 = 1.0,
  // agility (8 - 10) / 4 = -0.5, hp (200 - 150) / 30 = 1.67. The total adds them with their signs:
  // 1.0 - 0.5 + 0 + 1.67 = 2.17.
  qel::add_statistics(hero, population);
  EXPECT_EQ(hero["strength_std_dev"], 1.0);
  EXPECT_EQ(hero["agility_std_dev"], -0.5);
  EXPECT_TRUE(hero["wisdom_std_dev"].is_number_integer()) << "std 0 gives a whole 0";
  EXPECT_EQ(hero["wisdom_std_dev"], 0);
  EXPECT_EQ(hero["hp_std_dev"], 1.67);
  EXPECT_FALSE(hero.contains("luck_std_dev")) << "an empty entry is skipped";
  EXPECT_FALSE(hero.contains("mp_std_dev")) << "a missing entry is skipped";
  EXPECT_EQ(hero["total_std_dev"], 2.17);
  // q1 of strength: the minimum 9, above 10 - 0.675 x 2 = 8.65; q3 11.35 below the maximum.
  const ordered_json expected = ordered_json::parse(R"({
    "note": "kept first",
    "STR": {"act": 12, "min": 9, "max": 20, "avg": 10, "std": 2, "q1": 9, "q3": 11.35},
    "AGI": {"act": 8, "min": 1, "max": 30, "avg": 10, "std": 4, "q1": 7, "q3": 13},
    "WIS": {"act": 10, "min": 10, "max": 10, "avg": 10, "std": 0, "q1": 10.0, "q3": 10.0},
    "HP": {"act": 200, "min": 100, "max": 300, "avg": 150, "std": 30, "q1": 129.75,
           "q3": 170.25}
  })");
  // The call rewrites its argument: stat keys become short names, act goes first in an entry and
  // the empty luck is dropped. Agility keeps the quartiles it came with, while hp gets 150 - 20.25
  // = 129.75 and 150 + 20.25 = 170.25.
  EXPECT_EQ(population, expected) << "the map given is changed";
  // JSON equality takes 10 and 10.0 as the same number, so it is this text that pins their form:
  // strength's q1 is the minimum itself, a whole 9, while wisdom's computed quartiles are written
  // 10.0.
  EXPECT_EQ(hero["statistics"],
            R"({"note": "kept first", "STR": {"act": 12, "min": 9, "max": 20, "avg": 10, )"
            R"("std": 2, "q1": 9, "q3": 11.35}, "AGI": {"act": 8, "min": 1, "max": 30, )"
            R"("avg": 10, "std": 4, "q1": 7, "q3": 13}, "WIS": {"act": 10, "min": 10, "max": )"
            R"(10, "avg": 10, "std": 0, "q1": 10.0, "q3": 10.0}, "HP": {"act": 200, "min": 100, )"
            R"("max": 300, "avg": 150, "std": 30, "q1": 129.75, "q3": 170.25}})");
}

TEST(HeroStatistics, OnlyStdZeroEntriesGiveAWholeZeroTotal) {
  ordered_json hero = stat_hero();
  ordered_json population =
      ordered_json::parse(R"({"wisdom": {"min": 10, "max": 12, "avg": 10, "std": 0}})");
  qel::add_statistics(hero, population);
  // Compared as text because a JSON 0 also equals 0.0. With no fractional deviation to add, the
  // total must stay an integer.
  EXPECT_EQ(support::py::dumps(hero["total_std_dev"]), "0");
  // With std 0 both quartiles fall on the average, so q3 is 10.0 and not the maximum of 12.
  EXPECT_EQ(hero["statistics"], R"({"WIS": {"act": 10, "min": 10, "max": 12, "avg": 10, )"
                                R"("std": 0, "q1": 10.0, "q3": 10.0}})");
}

TEST(HeroStatistics, AnEntryWithoutItsFiguresIsAnError) {
  ordered_json hero = stat_hero();
  ordered_json population =
      ordered_json::parse(R"({"strength": {"max": 20, "avg": 10, "std": 2}})");
  // Only min is absent here. An empty entry is skipped, but one that holds some of its figures and
  // lacks this one makes the call throw.
  EXPECT_THROW(qel::add_statistics(hero, population), support::KeyError);
}

/// A decoded hero: class, sub-class and abilities from the stat genes, hair and appendages
/// from the visual genes, the stats and growth of the API.
ordered_json extras_decoded_hero(int generation, int summons_remaining, TraitGenes hero_class,
                                 TraitGenes sub_class) {
  // Slots not set below stay zero. In a TraitGenes the first number is the dominant gene and the
  // second is R1, so {7, 8, 0, 0} in slot 5 is later read as Act1 7 and Act1R1 8.
  std::array<TraitGenes, 12> stat_genes{};
  stat_genes[0] = hero_class;
  stat_genes[1] = sub_class;
  stat_genes[3] = {3, 4, 0, 0};   // passive1
  stat_genes[4] = {5, 6, 0, 0};   // passive2
  stat_genes[5] = {7, 8, 0, 0};   // active1
  stat_genes[6] = {9, 10, 0, 0};  // active2
  std::array<TraitGenes, 12> visual_genes{};
  visual_genes[1] = {11, 0, 0, 0};  // head appendage
  visual_genes[2] = {12, 0, 0, 0};  // back appendage
  visual_genes[4] = {13, 0, 0, 0};  // hair style
  ordered_json hero{{"rarity", 3},
                    {"level", 7},
                    {"hp", 180},
                    {"mp", 35},
                    {"pjStatus", "SURVIVED"},
                    {"generation", generation},
                    {"summonsRemaining", summons_remaining}};
  // The stats run from 20 to 27 in the order of the list, so no two are equal and a feature wired
  // to the wrong stat shows up. Endurance is 21 with primary growth 21 x 2.5 = 52.5; luck is 26
  // with secondary growth 26 x 0.5 = 13.0.
  int value = 20;
  for (const char* stat : {"strength", "endurance", "vitality", "intelligence", "wisdom", "agility",
                           "luck", "dexterity"}) {
    hero[stat] = value;
    hero[std::string(stat) + "GrowthP"] = value * 2.5;
    hero[std::string(stat) + "GrowthS"] = value * 0.5;
    ++value;
  }
  // Merged after the plain fields: update overwrites a key that is already there, so a decoded
  // value wins over one set above.
  hero.update(qel::QelGame::parse_stat_genes(qel::test::encode_genes(stat_genes)));
  hero.update(qel::QelGame::parse_visual_genes(qel::test::encode_genes(visual_genes)));
  return hero;
}

TEST(HeroAuctionFeatures, EachFeatureOfADecodedHero) {
  const qel::test::GameDataScope data;
  const ordered_json hero = extras_decoded_hero(1, 10, {24, 28, 0, 0}, {16, 0, 0, 0});
  // The record has no purchase price, and the feature still gives 0.0. Class 24 counts as elite,
  // 28 as exalted and sub-class 16 as advanced; generation 1 with 10 summons left makes
  // IsGen1TenOfTen true. A JSON true does not equal 1, so the boolean rows pin the type as well as
  // the value.
  const std::vector<std::pair<F, ordered_json>> rows = {
      {F::PurchasePrice, 0.0},
      {F::Rarity, 3},
      {F::Level, 7},
      {F::HP, 180},
      {F::MP, 35},
      {F::SurvivedPj, true},
      {F::Gen, 1},
      {F::SummonsRemaining, 10},
      {F::MainClass, 24},
      {F::MainClassR1, 28},
      {F::SubClass, 16},
      {F::SubClassR1, 0},
      {F::Strength, 20},
      {F::Dexterity, 27},
      {F::EnduranceGrowthPri, 52.5},
      {F::LuckGrowthSec, 13.0},
      {F::Act1, 7},
      {F::Act1R1, 8},
      {F::Act2, 9},
      {F::Pass1, 3},
      {F::Pass2R1, 6},
      {F::HairStyle, 13},
      {F::HeadApp, 11},
      {F::BackApp, 12},
      {F::IsGen0, false},
      {F::IsGen1TenOfTen, true},
      {F::MakesDread, true},
      {F::MainClassBasic, false},
      {F::MainClassElite, true},
      {F::MainClassExalted, false},
      {F::SubClassAdvanced, true},
      {F::SubClassBasic, false},
      {F::TotalStats, 20 * 8 + 28},
      {F::MainClassR1Elite, false},
      {F::MainClassR1Exalted, true},
      {F::ElementCraftingAlignment, 0},
  };
  for (const auto& [feature, expected] : rows) {
    EXPECT_EQ(qel::feature_value(hero, feature), expected) << feature.name();
  }
  // Dread Knights come of classes 0-7, 16-19, 24, 25 and 28.
  for (const auto& [main, dread] : std::vector<std::pair<unsigned, bool>>{
           {7, true}, {8, false}, {19, true}, {20, false}, {26, false}, {28, true}}) {
    // The classes tried sit on both sides of the range ends, 7 and 8, 19 and 20, with 26 in the
    // gap between 25 and 28.
    EXPECT_EQ(qel::feature_value(extras_decoded_hero(1, 10, {main, 0, 0, 0}, {0, 0, 0, 0}),
                                 F::MakesDread),
              dread)
        << main;
  }
}

TEST(HeroAuctionFeatures, CraftingAlignment) {
  const qel::test::GameDataScope data;
  // The rows fix which flag wins: without valid crafting genes the result is 0 even for a
  // specialized hero, specialized then gives 2 even where the first element does not match, and a
  // matching element alone gives 1.
  const struct {
    ordered_json flags;
    int expected;
  } rows[] = {
      {{{"hasValidCraftingGenes", false}, {"crafting_specialized", true}}, 0},
      {{{"hasValidCraftingGenes", true},
        {"crafting_specialized", true},
        {"craft1_element_match", false}},
       2},
      {{{"hasValidCraftingGenes", true},
        {"crafting_specialized", false},
        {"craft2_element_match", true}},
       1},
      {{{"hasValidCraftingGenes", true}}, 0},  // missing keys count as false
  };
  for (const auto& [flags, expected] : rows) {
    ordered_json hero = extras_decoded_hero(0, 10, {0, 0, 0, 0}, {0, 0, 0, 0});
    hero.update(flags);
    EXPECT_EQ(qel::feature_value(hero, F::ElementCraftingAlignment), expected) << flags.dump();
  }
  // A specialized hero's Gen0s vector ends in 2.
  ordered_json specialized = extras_decoded_hero(0, 10, {0, 0, 0, 0}, {0, 0, 0, 0});
  specialized.update({{"hasValidCraftingGenes", true}, {"crafting_specialized", true}});
  // Values follow the model's column order. The Gen0s columns start with PurchasePrice and end
  // with ElementCraftingAlignment, hence 0.0 at the front and 2 at the back.
  const ordered_json vector = qel::hero_to_obj(specialized, HeroAuctionModels::Gen0s);
  EXPECT_EQ(vector.back(), 2);
  EXPECT_EQ(vector.size(), qel::model_data(HeroAuctionModels::Gen0s).columns.size());
  EXPECT_EQ(vector.front(), 0.0);
}

TEST(HeroAuctionModels, ColumnsNamesAndGenerations) {
  const auto columns = [](HeroAuctionModels model) { return qel::model_data(model).columns; };
  // The order of the names is checked as well as their presence, because the feature vector
  // carries values by position and no names. Moving a column changes what each later position
  // means.
  const std::vector<std::string> basic{"PurchasePrice", "Rarity",   "Level",     "HP", "MP",
                                       "MainClass",     "SubClass", "TotalStats"};
  const std::vector<std::string> stats{"Strength", "Endurance", "Vitality", "Intelligence",
                                       "Wisdom",   "Agility",   "Luck",     "Dexterity"};
  std::vector<std::string> growth;
  for (const auto& stat : stats) growth.push_back(stat + "GrowthPri");
  const std::vector<std::string> abilities{"Act1", "Act2", "Pass1", "Pass2"};
  const std::vector<std::string> visuals{"HairStyle", "HeadApp", "BackApp"};
  // Flattens the blocks in the order given, so the expectations below show how the models differ:
  // Gen0s has no abilities or visuals, and the last block is particular to the model.
  const auto join = [](std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
  };
  EXPECT_EQ(columns(HeroAuctionModels::Gen0s),
            join({basic, stats, growth, {"MainClassR1", "ElementCraftingAlignment"}}));
  EXPECT_EQ(columns(HeroAuctionModels::Gen1s),
            join({basic, abilities, stats, growth, visuals, {"SummonsRemaining", "SurvivedPj"}}));
  EXPECT_EQ(columns(HeroAuctionModels::Gen2s),
            join({basic, abilities, stats, growth, visuals, {"MainClassR1Elite", "SurvivedPj"}}));
  EXPECT_EQ(columns(HeroAuctionModels::LateGens),
            join({basic,
                  abilities,
                  stats,
                  growth,
                  visuals,
                  {"MainClassR1Elite", "MainClassR1Exalted", "SurvivedPj"}}));
  EXPECT_EQ(qel::model_data(HeroAuctionModels::Gen2s).model_name, "Gen2HeroAuctionModel");
  EXPECT_EQ(qel::model_data(HeroAuctionModels::LateGens).model_name, "LateGenHeroAuctionModel");

  // Generations 3 and up share LateGens. The model that from_hero picks must also accept that
  // generation in its own filter, so both are checked on the same pairs.
  const std::vector<std::pair<int, HeroAuctionModels>> by_generation = {
      {0, HeroAuctionModels::Gen0s},
      {1, HeroAuctionModels::Gen1s},
      {2, HeroAuctionModels::Gen2s},
      {3, HeroAuctionModels::LateGens},
      {7, HeroAuctionModels::LateGens}};
  for (const auto& [generation, model] : by_generation) {
    EXPECT_EQ(qel::from_hero(generation), model) << generation;
    EXPECT_TRUE(qel::model_data(model).filter(generation)) << generation;
  }
  // Generation 2 lies just above Gen1s and just below LateGens, so these two catch a filter that
  // is open at the wrong end.
  EXPECT_FALSE(qel::model_data(HeroAuctionModels::Gen1s).filter(2));
  EXPECT_FALSE(qel::model_data(HeroAuctionModels::LateGens).filter(2));

  // A feature's value is a variant: a text for some features and a number for others. std::get
  // throws when the other alternative is held, so these lines check the kind too. The text is not
  // the record's own key, which is strengthGrowthS.
  EXPECT_EQ(std::get<std::string_view>(HeroAuctionFeatures(F::StrengthGrowthSec).value()),
            "strength_growth_sec");
  EXPECT_EQ(std::get<int>(HeroAuctionFeatures(F::ElementCraftingAlignment).value()), 14);
}

TEST(HeroAuctionModels, AMissingKeyIsAnError) {
  const qel::test::GameDataScope data;
  ordered_json hero = extras_decoded_hero(2, 5, {0, 0, 0, 0}, {0, 0, 0, 0});
  // The record is otherwise complete, so the KeyError can only come from the missing raw entry. No
  // default is put in its place, unlike the crafting flags, which count as false when absent.
  hero.erase("raw");
  EXPECT_THROW((void)qel::hero_to_obj(hero, HeroAuctionModels::Gen2s), support::KeyError);
}

// A model with a fixed answer that notes what it was asked. get_alpha is const in the interface,
// so the list of questions has to be mutable to be written from it.
class FixedAlphas final : public qel::AlphaModel {
 public:
  [[nodiscard]] ordered_json get_alpha(const ordered_json& hero_id) const override {
    asked.push_back(hero_id);
    // Two plain strings in braces make a JSON array, not an object with one key and value.
    return {"strength", "luck"};
  }
  mutable std::vector<ordered_json> asked;
};

TEST(HeroAlphaData, TheModelsReportForTheHerosId) {
  FixedAlphas model;
  ordered_json hero{{"id", 77}};
  qel::add_alpha_data(hero, model);
  EXPECT_EQ(hero["alpha_types"], (ordered_json{"strength", "luck"}));
  // One question, holding the bare id 77 and not the whole hero record. The braces build a list
  // with the single element 77, not 77 empty elements.
  EXPECT_EQ(model.asked, std::vector<ordered_json>{77});
}

TEST(HeroesApp, DescriptorTextsAndCardImage) {
  EXPECT_EQ(qel::qel_heroes::APP_CLASS::name, "qel_heroes");
  EXPECT_EQ(qel::qel_heroes::APP_CLASS::friendly_name, "Hero Data");
  EXPECT_EQ(qel::qel_heroes::APP_CLASS::summary,
            "View Hero Stats, Genetics and Descendants. Compare Heroes to see where Mutations are "
            "possible!");
  const support::ScopedSettings settings(support::Settings(
      ordered_json{{"image_hosts", {{"heroes_card", "http://images.test/heroes.png"}}}}));
  EXPECT_EQ(qel::QelHeroesAppConfig::image_url(), "http://images.test/heroes.png");
  // Opened while the first settings are still in scope, and it takes their place: the lookup now
  // finds no image_hosts and must throw, not fall back to the earlier address.
  const support::ScopedSettings none(support::Settings(ordered_json::object()));
  EXPECT_THROW((void)qel::QelHeroesAppConfig::image_url(), support::SettingError);
}

}  // namespace
