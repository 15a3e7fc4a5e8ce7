/*
 * Works out what two parent heroes can produce: the chance of each gene value for the listed
 * traits, and the offspring's rarity odds. calculate_summon_details drives the work, taking each
 * category's four genes from both records, passing them to calculate_resulting_percentages and
 * turning the values into page entries through the category's own naming function. Mutation is
 * applied inside that calculation with get_mutation_value and skipped for categories that do not
 * mutate. Rarity odds are read from a fixed table instead of being computed. The tables here are
 * constant, and no result is kept between calls.
 */
#include "game/rules/game_data.hpp"

#include "game/rules/hero_record_keys.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::RarityEnum;

// The five odds stand in RarityEnum order, Common to Mythic, because calculate_summon_details
// reads them by member.index(). A row's lesser id is never above its greater id.
struct RarityOddsRow {
  int lesser;
  int greater;
  RarityOdds odds;
};

/// Offspring rarity odds by the parents' rarity ids, lesser first; the values are the game's
/// own, so a few rows sum to 0.9999 or 1.0001.
constexpr std::array<RarityOddsRow, 15> kRarityTable{{
    {0, 0, {0.583, 0.27, 0.125, 0.02, 0.002}},
    {0, 1, {0.5601, 0.2769, 0.1312, 0.0256, 0.0061}},
    {0, 2, {0.5373, 0.2838, 0.1375, 0.0312, 0.0102}},
    {0, 3, {0.5144, 0.2906, 0.1437, 0.0369, 0.0144}},
    {0, 4, {0.4915, 0.2975, 0.15, 0.0425, 0.0185}},
    {1, 1, {0.53725, 0.28375, 0.1375, 0.03125, 0.01025}},
    {1, 2, {0.5144, 0.2906, 0.1437, 0.0369, 0.0144}},
    {1, 3, {0.4915, 0.2975, 0.15, 0.0425, 0.0185}},
    {1, 4, {0.4686, 0.3044, 0.1562, 0.0481, 0.0226}},
    {2, 2, {0.4915, 0.2975, 0.15, 0.0425, 0.0185}},
    {2, 3, {0.4686, 0.3044, 0.1562, 0.0481, 0.0226}},
    {2, 4, {0.4457, 0.3113, 0.1625, 0.0538, 0.0268}},
    {3, 3, {0.44575, 0.31125, 0.1625, 0.05375, 0.02675}},
    {3, 4, {0.4229, 0.3181, 0.1688, 0.0594, 0.0309}},
    {4, 4, {0.4, 0.325, 0.175, 0.065, 0.035}},
}};

/// Chance that a parent passes on its D, R1, R2 or R3 gene.
constexpr std::array<double, 4> kInheritance{0.75, 0.1875, 0.046875, 0.015625};

// Gene values run from 0 to 31; this is also the size of the array that
// calculate_resulting_percentages indexes by gene value.
constexpr int kGeneValues = 32;

/// Traits whose dominant genes may mutate, in the order the pages list them.
constexpr std::array<std::string_view, 14> kMutatingTraits{
    "class",         "subClass",           "active1",        "active2",       "passive1",
    "passive2",      "hairStyle",          "hairColor",      "headAppendage", "appendageColor",
    "backAppendage", "backAppendageColor", "visualUnknown1", "visualUnknown2"};

using Namer = ordered_json (*)(int);

// Names a gene value through the enum's own from_value; when that finds no member, the entry
// becomes JSON null and keeps its chance in the list.
template <class E>
ordered_json member_name(int value) {
  const auto member = E::from_value(value);
  return member ? ordered_json(std::string(member->name())) : ordered_json(nullptr);
}

ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json color_pair(const ColorPair& color) {
  return ordered_json::array({color.first, color.second});
}

ordered_json crafting_name(int value) {
  const auto name = QelTypes::CraftingEnum::name_from_value(value);
  return name ? ordered_json(std::string(*name)) : ordered_json(nullptr);
}

// One trait of the result. The key is both the name looked up in the hero records and the key
// written to the details. Namer is a plain function pointer, so a name entry may be a function or
// a lambda without captures.
struct Category {
  std::string_view key;
  bool mutates;
  Namer name;
};

// The categories of the summoning pages, in their order; the last pair depends on whether both
// parents carry valid crafting genes.
const std::array<Category, 22> kCategories{{
    {"class", true, &member_name<QelTypes::ClassEnum>},
    {"subClass", true, &member_name<QelTypes::ClassEnum>},
    {"statBoost1", false, &member_name<QelTypes::StatEnum>},
    {"statBoost2", false, &member_name<QelTypes::StatEnum>},
    {"profession", false, &member_name<QelTypes::ProfessionEnum>},
    {"active1", true, [](int v) { return optional_text(QelGame::parse_active_ability(v)); }},
    {"active2", true, [](int v) { return optional_text(QelGame::parse_active_ability(v)); }},
    {"passive1", true, [](int v) { return optional_text(QelGame::parse_passive_ability(v)); }},
    {"passive2", true, [](int v) { return optional_text(QelGame::parse_passive_ability(v)); }},
    {"element", false, [](int v) { return optional_text(QelGame::parse_element(v)); }},
    {"background", false, [](int v) { return ordered_json(QelGame::parse_background(v)); }},
    {"gender", false, [](int v) { return ordered_json(std::string(QelGame::parse_gender(v))); }},
    {"eyeColor", false, [](int v) { return color_pair(QelGame::parse_eye_color(v)); }},
    {"skinColor", false, [](int v) { return color_pair(QelGame::parse_skin_color(v)); }},
    {"hairStyle", true, [](int v) { return ordered_json(QelGame::parse_hairstyle_options(v)); }},
    {"hairColor", true, [](int v) { return color_pair(QelGame::parse_hair_color(v)); }},
    {"headAppendage", true, [](int v) { return ordered_json(QelGame::parse_head_appendage(v)); }},
    {"appendageColor", true, [](int v) { return color_pair(QelGame::parse_appendage_color(v)); }},
    {"backAppendage", true, [](int v) { return ordered_json(QelGame::parse_back_appendage(v)); }},
    {"backAppendageColor", true,
     [](int v) { return color_pair(QelGame::parse_appendage_color(v)); }},
    {"visualUnknown1", true, [](int v) { return ordered_json(QelGame::parse_skill(v)); }},
    {"visualUnknown2", true, [](int v) { return ordered_json(QelGame::parse_skill(v)); }},
}};
const std::array<Category, 2> kCraftingCategories{{
    {"crafting1", false, &crafting_name},
    {"crafting2", false, &crafting_name},
}};
// These two take the place of the crafting pair and, unlike it, allow mutation.
const std::array<Category, 2> kUnknownStatCategories{{
    {"statsUnknown1", true, [](int v) { return ordered_json(QelGame::parse_skill(v)); }},
    {"statsUnknown2", true, [](int v) { return ordered_json(QelGame::parse_skill(v)); }},
}};

using hero_record::required;

/// The raw gene lists of a trait: the stat map's, else the visual map's.
TraitGeneValues trait_genes(const ordered_json& hero, std::string_view key) {
  // The stat map wins when both maps hold the key. rawVisuals is consulted only after a miss, so a
  // trait found among the stats does not need it.
  const ordered_json& stats = required(hero, "raw");
  const auto found = stats.find(key);
  const ordered_json& genes =
      found != stats.end() ? *found : required(required(hero, "rawVisuals"), key);
  // Position carries meaning: index 0 is the dominant gene, and index i is weighted by
  // kInheritance[i]. A list of any other length is refused before conversion.
  if (!genes.is_array() || genes.size() != 4) {
    throw support::ValueError(fmt::format("Gene list of '{}' does not hold four genes", key));
  }
  return genes.get<TraitGeneValues>();
}

// A missing flag, a value that is not a boolean and a plain false all count as no; none of them is
// an error.
bool has_valid_crafting_genes(const ordered_json& hero) {
  const auto flag = hero.find("hasValidCraftingGenes");
  return flag != hero.end() && flag->is_boolean() && flag->get<bool>();
}

int rarity_id(const ordered_json& hero) {
  const int id = required(hero, "rarity").get<int>();
  if (!RarityEnum::from_value(id)) {
    throw support::ValueError(fmt::format("Invalid rarity id: {}", id));
  }
  return id;
}

// A chance of 0.140625 becomes 14.06. Each entry is rounded on its own, so a rounded list may not
// add up to exactly 100.
double percentage(double chance) { return support::py::round(chance * 100.0, 2); }

}  // namespace

// Only lesser-first pairs are in the table, so (1, 3) finds a row while (3, 1) passes the range
// check and ends at nullopt. Callers must order the ids first.
std::optional<RarityOdds> QelGame::get_expected_rarity(int lesser_parent_rarity,
                                                       int greater_parent_rarity) {
  for (const int id : {lesser_parent_rarity, greater_parent_rarity}) {
    if (id < 0 || id >= static_cast<int>(RarityEnum::count)) {
      throw support::ValueError(fmt::format("Invalid rarity id: {}", id));
    }
  }
  for (const auto& row : kRarityTable) {
    if (row.lesser == lesser_parent_rarity && row.greater == greater_parent_rarity) {
      return row.odds;
    }
  }
  return std::nullopt;
}

// Integer division maps two neighbouring values onto one value of the next tier: 0 and 1 give 16,
// 4 and 5 give 18, 18 and 19 give 25, 26 and 27 give 29. From 28 up the result is 30. Only
// first_stat enters the arithmetic; second_stat matters to can_mutate alone.
std::optional<int> QelGame::get_mutation_value(int first_stat, int second_stat) {
  if (!can_mutate(first_stat, second_stat)) {
    return std::nullopt;
  }
  const int a = first_stat;
  if (a < 16) {
    return 16 + a / 2;
  }
  if (a < 24) {
    return 24 + (a - 16) / 2;
  }
  if (a < 28) {
    return 28 + (a - 24) / 2;
  }
  return 30;
}

// Compares dominant genes only, so a mutation between recessive genes does not show up here,
// though calculate_resulting_percentages counts it. Each trait gets an entry, with false where
// can_mutate says no. The returned views point at string literals and stay valid after the call.
std::vector<std::pair<std::string_view, bool>> QelGame::find_possible_mutations(
    const ordered_json& genes_1, const ordered_json& genes_2) {
  std::vector<std::pair<std::string_view, bool>> out;
  for (const std::string_view trait : kMutatingTraits) {
    out.emplace_back(trait,
                     can_mutate(trait_genes(genes_1, trait)[0], trait_genes(genes_2, trait)[0]));
  }
  return out;
}

std::vector<std::pair<int, double>> QelGame::calculate_resulting_percentages(
    const TraitGeneValues& hero1_values, const TraitGeneValues& hero2_values, bool skip_mutation) {
  // Checked before any arithmetic because gene values index chances directly; a value of 32 would
  // write past its end.
  for (const auto& values : {hero1_values, hero2_values}) {
    for (const int value : values) {
      if (value < 0 || value >= kGeneValues) {
        throw support::ValueError(fmt::format("Gene value {} is not between 0 and 31", value));
      }
    }
  }
  std::array<double, kGeneValues> chances{};
  // Visits all 16 pairings of one gene from each parent. The weights in kInheritance add up to 1,
  // so the pairings do too, and the steps below only divide up each pairing's own weight.
  for (std::size_t i = 0; i < kInheritance.size(); ++i) {
    for (std::size_t j = 0; j < kInheritance.size(); ++j) {
      const int first = hero1_values[i];
      const int second = hero2_values[j];
      double pair = kInheritance[i] * kInheritance[j];
      // The mutation takes its part first, and the parents' genes share what is left. Two dominant
      // Basic genes that can mutate start at 0.75 * 0.75 = 0.5625; a quarter of that, 0.140625,
      // goes to the mutated value and 0.421875 remains, or 0.2109375 for each gene if they differ.
      if (const auto mutation = get_mutation_value(first, second); !skip_mutation && mutation) {
        // The chance follows the rank of the first gene: 0.25 for values up to 23, 0.125 from 24.
        const double share = pair * QelTypes::get_rank(first).mutation_chance();
        chances[static_cast<std::size_t>(*mutation)] += share;
        pair -= share;
      }
      if (first == second) {
        chances[static_cast<std::size_t>(first)] += pair;
      } else {
        chances[static_cast<std::size_t>(first)] += pair / 2;
        chances[static_cast<std::size_t>(second)] += pair / 2;
      }
    }
  }
  std::vector<std::pair<int, double>> out;
  // Values that no pairing reached still hold their initial 0.0 and are left out.
  for (int value = 0; value < kGeneValues; ++value) {
    if (chances[static_cast<std::size_t>(value)] != 0.0) {
      out.emplace_back(value, chances[static_cast<std::size_t>(value)]);
    }
  }
  // Entries were added by rising gene value, and the stable sort keeps that order between equal
  // chances.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

ordered_json QelGame::calculate_summon_details(const ordered_json& hero1,
                                               const ordered_json& hero2) {
  // Both parents must qualify; a single one without the flag switches the last pair to
  // statsUnknown1 and statsUnknown2.
  const bool crafting = has_valid_crafting_genes(hero1) && has_valid_crafting_genes(hero2);
  std::vector<Category> categories(kCategories.begin(), kCategories.end());
  const auto& last_pair = crafting ? kCraftingCategories : kUnknownStatCategories;
  categories.insert(categories.end(), last_pair.begin(), last_pair.end());

  // ordered_json keeps insertion order, so the keys come out as the categories are listed, with
  // rarity last.
  ordered_json details = ordered_json::object();
  for (const auto& category : categories) {
    ordered_json outcomes = ordered_json::array();
    // The final argument is skip_mutation, hence the negated mutates.
    for (const auto& [value, chance] :
         calculate_resulting_percentages(trait_genes(hero1, category.key),
                                         trait_genes(hero2, category.key), !category.mutates)) {
      outcomes.push_back(ordered_json::array({category.name(value), percentage(chance)}));
    }
    details[std::string(category.key)] = std::move(outcomes);
  }

  const int rarity1 = rarity_id(hero1);
  const int rarity2 = rarity_id(hero2);
  ordered_json rarity = ordered_json::array();
  // The optional holds a value here: rarity_id has admitted only known ids, min and max put the
  // lesser one first, and the table has a row for all 15 such pairs.
  const RarityOdds odds =
      *get_expected_rarity(std::min(rarity1, rarity2), std::max(rarity1, rarity2));
  for (const RarityEnum member : RarityEnum::members()) {
    rarity.push_back(
        ordered_json::array({std::string(member.name()), percentage(odds[member.index()])}));
  }
  details["rarity"] = std::move(rarity);
  return details;
}

void print_summon_cost_demo(std::ostream& out) {
  out << QelGame::calculate_summon_cost(0, 13, 11, 11) << '\n';
}

}  // namespace qel
