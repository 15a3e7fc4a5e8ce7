/*
 * Turns a decoded hero record into the row of values that a price model takes. hero_to_obj walks
 * the chosen model's columns and calls read for each one; read fetches stored values and gene
 * numbers itself and passes derived features on to computed. The models are put together once, on
 * first use, from shared column groups. Much rests on order: the model enum indexes the array of
 * models, and the stat and growth features must be declared in the order of kStatKeys.
 */
#include "game/heroes/auction_features.hpp"

#include "game/heroes/stat_total.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel {
namespace {

using nlohmann::ordered_json;
using F = HeroAuctionFeatures;

// The constants cut class numbers into bands: below 16 basic, 16 to 23 advanced, 24 to 27 elite,
// and 28 exalted. Each one starts its band, so the band before ends one below it.
constexpr int kFirstAdvanced = 16;
constexpr int kFirstElite = 24;
constexpr int kExalted = 28;

// Serves nested maps as well: gene calls it for the gene map and again for the trait inside that
// map.
const ordered_json& key(const ordered_json& hero, std::string_view name) {
  return hero_record::required(hero, name);
}

// A fraction is refused even when it is whole in value, so a generation of 0.0 is an error and not
// generation 0.
std::int64_t whole_feature(const ordered_json& hero, std::string_view name) {
  const ordered_json& value = key(hero, name);
  if (!value.is_number_integer()) {
    throw support::ValueError(fmt::format("Hero record '{}' is not a whole number", name));
  }
  return value.get<std::int64_t>();
}

// Gene `position` (0 dominant, 1 the first recessive) of a trait in a raw gene map.
int gene(const ordered_json& hero, std::string_view map, std::string_view trait,
         std::size_t position) {
  const ordered_json& genes = key(key(hero, map), trait);
  // The order of the tests matters: indexing a constant JSON array is unchecked, so the kind and
  // the size must be settled before the element is looked at.
  if (!genes.is_array() || genes.size() <= position || !genes[position].is_number_integer()) {
    throw support::ValueError(fmt::format("Raw gene list '{}' has no gene {}", trait, position));
  }
  return genes[position].get<int>();
}

int class_gene(const ordered_json& hero, std::string_view trait, std::size_t position) {
  return gene(hero, "raw", trait, position);
}

// Unlike key, this does not throw for a missing entry: absent, none and values that are not
// booleans all count as false.
bool flag(const ordered_json& hero, std::string_view name) {
  const auto found = hero.find(name);
  return found != hero.end() && found->is_boolean() && found->get<bool>();
}

bool in_range(int value, int first, int last) { return value >= first && value <= last; }

// The record's keys for the stats. read and stat_group use a stat's place in this list as its
// offset in each feature group, so the order must match the feature list in the header.
constexpr std::array<std::string_view, 8> kStatKeys{
    "strength", "endurance", "vitality", "intelligence", "wisdom", "agility", "luck", "dexterity"};

// Without valid crafting genes the other flags are not looked at and the score is 0.
// Specialization is tested before the element matches, so a hero with both scores 2.
int crafting_alignment(const ordered_json& hero) {
  if (!flag(hero, "hasValidCraftingGenes")) return 0;
  if (flag(hero, "crafting_specialized")) return 2;
  return flag(hero, "craft1_element_match") || flag(hero, "craft2_element_match") ? 1 : 0;
}

ordered_json computed(const ordered_json& hero, F feature) {
  // The genes are read through lambdas so that a case needs just the keys it uses: IsGen0 works on
  // a record that has no "raw" map.
  const auto main = [&] { return class_gene(hero, "class", 0); };
  const auto sub = [&] { return class_gene(hero, "subClass", 0); };
  const auto main_r1 = [&] { return class_gene(hero, "class", 1); };
  switch (feature) {
    case F::IsGen0:
      return whole_feature(hero, "generation") == 0;
    case F::IsGen1TenOfTen:
      // The remaining summons are read for generation 1 alone, so other heroes may lack that key
      // here.
      return whole_feature(hero, "generation") == 1 &&
             whole_feature(hero, "summonsRemaining") == 10;
    case F::MakesDread: {
      const int d = main();
      // Both ends of in_range count. Thus 7, 19 and 25 give true, while 8, 20 and 26 give false.
      return in_range(d, 0, 7) || in_range(d, 16, 19) || d == 24 || d == 25 || d == kExalted;
    }
    case F::MainClassBasic:
      return main() < kFirstAdvanced;
    case F::MainClassAdvanced:
      // The upper end is 24 - 1 = 23, so class 24 belongs to the elite case alone.
      return in_range(main(), kFirstAdvanced, kFirstElite - 1);
    case F::MainClassElite:
      return in_range(main(), kFirstElite, kExalted - 1);
    case F::MainClassExalted:
      return main() == kExalted;
    case F::SubClassBasic:
      return sub() < kFirstAdvanced;
    case F::SubClassAdvanced:
      return in_range(sub(), kFirstAdvanced, kFirstElite - 1);
    case F::SubClassElite:
      return in_range(sub(), kFirstElite, kExalted - 1);
    case F::SubClassExalted:
      return sub() == kExalted;
    case F::TotalStats:
      return stat_total(hero, kStatKeys);
    case F::MainClassR1Elite:
      return in_range(main_r1(), kFirstElite, kExalted - 1);
    case F::MainClassR1Exalted:
      return main_r1() == kExalted;
    case F::ElementCraftingAlignment:
      return crafting_alignment(hero);
    // A feature added to the header without a case here or in read ends up at this error.
    default:
      throw support::ValueError(fmt::format("{} is no computed feature", feature.name()));
  }
}

// The growth key of a stat feature ("strengthGrowthP").
std::string growth_key(std::string_view stat, bool primary) {
  return std::string(stat) + (primary ? "GrowthP" : "GrowthS");
}

ordered_json read(const ordered_json& hero, F feature) {
  const auto index = static_cast<std::size_t>(feature.index());
  // The range tests rely on the eight members of a group being declared side by side. Wisdom is
  // member 16 and Strength 12, so the offset 4 picks "wisdom".
  if (feature >= F::Strength && feature <= F::Dexterity) {
    return key(hero, kStatKeys[index - F(F::Strength).index()]);
  }
  if (feature >= F::StrengthGrowthPri && feature <= F::DexterityGrowthPri) {
    // The offset counts from the group's own first member: LuckGrowthPri is 26 - 20 = 6, which
    // gives "luck" and the key "luckGrowthP".
    return key(hero, growth_key(kStatKeys[index - F(F::StrengthGrowthPri).index()], true));
  }
  if (feature >= F::StrengthGrowthSec && feature <= F::DexterityGrowthSec) {
    return key(hero, growth_key(kStatKeys[index - F(F::StrengthGrowthSec).index()], false));
  }
  switch (feature) {
    // The column still gets a number, so that the row stays as long as the model's list of column
    // names.
    case F::PurchasePrice:
      return 0.0;  // the price the model predicts has no value yet
    case F::Rarity:
      return key(hero, "rarity");
    case F::Level:
      return key(hero, "level");
    case F::HP:
      return key(hero, "hp");
    case F::MP:
      return key(hero, "mp");
    case F::SurvivedPj:
      // Just the exact text "SURVIVED" is true. Another value, none included, is false, but a
      // missing key is an error.
      return key(hero, "pjStatus") == "SURVIVED";
    case F::Gen:
      return key(hero, "generation");
    case F::SummonsRemaining:
      return key(hero, "summonsRemaining");
    case F::MainClass:
      return class_gene(hero, "class", 0);
    case F::MainClassR1:
      return class_gene(hero, "class", 1);
    case F::SubClass:
      return class_gene(hero, "subClass", 0);
    case F::SubClassR1:
      return class_gene(hero, "subClass", 1);
    case F::Act1:
      return class_gene(hero, "active1", 0);
    case F::Act1R1:
      return class_gene(hero, "active1", 1);
    case F::Act2:
      return class_gene(hero, "active2", 0);
    case F::Act2R1:
      return class_gene(hero, "active2", 1);
    case F::Pass1:
      return class_gene(hero, "passive1", 0);
    case F::Pass1R1:
      return class_gene(hero, "passive1", 1);
    case F::Pass2:
      return class_gene(hero, "passive2", 0);
    case F::Pass2R1:
      return class_gene(hero, "passive2", 1);
    case F::HairStyle:
      return gene(hero, "rawVisuals", "hairStyle", 0);
    case F::HeadApp:
      return gene(hero, "rawVisuals", "headAppendage", 0);
    case F::BackApp:
      return gene(hero, "rawVisuals", "backAppendage", 0);
    // Whatever is not stored in the record is derived; computed throws if it does not know the
    // feature either.
    default:
      return computed(hero, feature);
  }
}

// Builds a group by counting on from its first member, one feature per entry of kStatKeys: from
// StrengthGrowthPri it yields members 20 to 27.
FeatureColumns stat_group(F first) {
  FeatureColumns group;
  for (std::size_t i = 0; i < kStatKeys.size(); ++i) {
    group.emplace_back(static_cast<F::Value>(F(first).index() + i));
  }
  return group;
}

// Keeps the order of the lists and does not drop duplicates, so groups joined for one model should
// not overlap. The order here becomes the order of the values in a row.
FeatureColumns joined(std::initializer_list<FeatureColumns> lists) {
  FeatureColumns all;
  for (const FeatureColumns& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Holds one column list in two forms, features for reading values and names for callers. Both come
// from the same vector in model(), so position i means the same column in each.
struct Model {
  FeatureColumns columns;
  HeroAuctionModelData data;
};

std::vector<std::string> names_of(const FeatureColumns& columns) {
  std::vector<std::string> names;
  for (const F feature : columns) names.emplace_back(feature.name());
  return names;
}

Model model(std::string name, FeatureColumns columns, bool (*filter)(std::int64_t)) {
  // The names must be taken before the next statement moves `columns` away. The filter is a plain
  // function pointer, so the rules passed in can be lambdas only as long as they capture nothing.
  HeroAuctionModelData data{std::move(name), names_of(columns), filter};
  return {std::move(columns), std::move(data)};
}

const std::array<Model, 4>& models() {
  using C = HeroAuctionColumns;
  // A local static is built on the first call, once even with several threads. The column groups
  // are local statics too, so nothing depends on the order in which globals are set up. The
  // entries must stand in the order of HeroAuctionModels, which indexes them. Their lengths are
  // 26, 33, 33 and 34 columns; the first is 8 basic, 8 stats, 8 growth and 2 extras.
  static const std::array<Model, 4> all{
      model("Gen0HeroAuctionModel",
            joined({C::basic(),
                    C::stats(),
                    C::primary_growth(),
                    {F::MainClassR1, F::ElementCraftingAlignment}}),
            [](std::int64_t generation) { return generation == 0; }),
      model("Gen1HeroAuctionModel",
            joined({C::basic(),
                    C::abilities(),
                    C::stats(),
                    C::primary_growth(),
                    C::visuals(),
                    {F::SummonsRemaining, F::SurvivedPj}}),
            [](std::int64_t generation) { return generation == 1; }),
      model("Gen2HeroAuctionModel",
            joined({C::basic(),
                    C::abilities(),
                    C::stats(),
                    C::primary_growth(),
                    C::visuals(),
                    {F::MainClassR1Elite, F::SurvivedPj}}),
            [](std::int64_t generation) { return generation == 2; }),
      model("LateGenHeroAuctionModel",
            joined({C::basic(),
                    C::abilities(),
                    C::stats(),
                    C::primary_growth(),
                    C::visuals(),
                    {F::MainClassR1Elite, F::MainClassR1Exalted, F::SurvivedPj}}),
            [](std::int64_t generation) { return generation > 2; }),
  };
  return all;
}

}  // namespace

// Each model starts with this group, which makes PurchasePrice the first column of every row.
const FeatureColumns& HeroAuctionColumns::basic() {
  static const FeatureColumns columns{F::PurchasePrice, F::Rarity,   F::Level,     F::HP, F::MP,
                                      F::MainClass,     F::SubClass, F::TotalStats};
  return columns;
}
const FeatureColumns& HeroAuctionColumns::abilities() {
  static const FeatureColumns columns{F::Act1, F::Act2, F::Pass1, F::Pass2};
  return columns;
}
const FeatureColumns& HeroAuctionColumns::stats() {
  static const FeatureColumns columns = stat_group(F::Strength);
  return columns;
}
const FeatureColumns& HeroAuctionColumns::primary_growth() {
  static const FeatureColumns columns = stat_group(F::StrengthGrowthPri);
  return columns;
}
const FeatureColumns& HeroAuctionColumns::secondary_growth() {
  static const FeatureColumns columns = stat_group(F::StrengthGrowthSec);
  return columns;
}
const FeatureColumns& HeroAuctionColumns::visuals() {
  static const FeatureColumns columns{F::HairStyle, F::HeadApp, F::BackApp};
  return columns;
}

const HeroAuctionModelData& model_data(HeroAuctionModels model) {
  // The enum's number is used as the index without a check, so `model` must be one of the four
  // enumerators.
  return models()[static_cast<std::size_t>(model)].data;
}

const FeatureColumns& model_columns(HeroAuctionModels model) {
  return models()[static_cast<std::size_t>(model)].columns;
}

HeroAuctionModels from_hero(std::int64_t generation) noexcept {
  switch (generation) {
    case 0:
      return HeroAuctionModels::Gen0s;
    case 1:
      return HeroAuctionModels::Gen1s;
    case 2:
      return HeroAuctionModels::Gen2s;
    default:
      return HeroAuctionModels::LateGens;
  }
}

// Takes any feature, including those that are in no model's columns.
ordered_json feature_value(const ordered_json& hero_data, HeroAuctionFeatures feature) {
  return read(hero_data, feature);
}

ordered_json hero_to_obj(const ordered_json& hero_data, HeroAuctionModels model_type) {
  ordered_json values = ordered_json::array();
  // An error in one feature ends the whole call, so a caller does not get a row with gaps.
  for (const F feature : model_columns(model_type)) values.push_back(read(hero_data, feature));
  return values;
}

}  // namespace qel
