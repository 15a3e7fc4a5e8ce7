/*
 * Turns hero enumeration members into stat pairs, element names and stat points by indexing
 * constant tables with a member's declaration position. Reordering an enumeration therefore means
 * reordering its tables too. The crafting look-ups share one helper that rejects an absent value,
 * and the profession look-up makes the same check itself. The two point formulas are noexcept and
 * give an absent rarity a number instead of raising.
 */
#include "game/rules/game_data.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

namespace qel {
namespace {

using QelTypes::CraftingEnum;
using QelTypes::ProfessionEnum;
using QelTypes::RankEnum;
using QelTypes::RarityEnum;
using QelTypes::StatEnum;

// The element views a string literal, so it can be returned without copying and stays valid for
// the whole run.
struct CraftingRow {
  StatEnum first;
  StatEnum second;
  std::string_view element;
};

/// By CraftingEnum declaration order.
constexpr std::array<CraftingRow, CraftingEnum::count> kCraftingRows{{
    {StatEnum::Strength, StatEnum::Wisdom, "Fire"},         // Blacksmithing
    {StatEnum::Dexterity, StatEnum::Luck, "Water"},         // Goldsmithing
    {StatEnum::Endurance, StatEnum::Agility, "Earth"},      // Armorsmithing
    {StatEnum::Vitality, StatEnum::Dexterity, "Wind"},      // Woodworking
    {StatEnum::Agility, StatEnum::Strength, "Lightning"},   // Leatherworking
    {StatEnum::Wisdom, StatEnum::Endurance, "Ice"},         // Tailoring
    {StatEnum::Intelligence, StatEnum::Vitality, "Light"},  // Enchanting
    {StatEnum::Luck, StatEnum::Intelligence, "Dark"},       // Alchemy
}};

/// By ProfessionEnum declaration order.
constexpr std::array<std::array<StatEnum, 2>, ProfessionEnum::count> kProfessionStats{{
    {StatEnum::Strength, StatEnum::Endurance},      // Mining
    {StatEnum::Wisdom, StatEnum::Vitality},         // Gardening
    {StatEnum::Agility, StatEnum::Luck},            // Fishing
    {StatEnum::Dexterity, StatEnum::Intelligence},  // Foraging
}};

// The check comes before the optional is dereferenced. The reference points into the constant
// table, so callers may keep it.
const CraftingRow& crafting_row(std::optional<CraftingEnum> crafting) {
  if (!crafting) {
    throw support::ValueError("Invalid Crafting: None");
  }
  return kCraftingRows[crafting->index()];
}

}  // namespace

std::array<StatEnum, 2> QelGame::get_profession_stats(std::optional<ProfessionEnum> profession) {
  if (!profession) {
    throw support::ValueError("Invalid Profession: None");
  }
  return kProfessionStats[profession->index()];
}

int QelGame::get_base_stat_points(std::optional<RarityEnum> rarity,
                                  QelTypes::ClassEnum hero_class) noexcept {
  static constexpr std::array<int, RarityEnum::count> kByRarity{0, 2, 4, 6, 10};
  static constexpr std::array<int, RankEnum::count> kByRank{0, 5, 10, 15};
  // Rarity index 3 in a class of rank index 2 gives 62 + 6 + 10 = 78.
  return 62 + (rarity ? kByRarity[rarity->index()] : 0) +
         kByRank[get_class_rank(hero_class).index()];
}

int QelGame::get_extra_fifth_level_stats(std::optional<RarityEnum> rarity) noexcept {
  // Not interchangeable with the base-point table: index 3 holds 7 here, not 6.
  static constexpr std::array<int, RarityEnum::count> kByRarity{0, 2, 4, 7, 10};
  return rarity ? kByRarity[rarity->index()] : 10;
}

std::array<StatEnum, 2> QelGame::get_crafting_stats(std::optional<CraftingEnum> crafting) {
  const auto& row = crafting_row(crafting);
  return {row.first, row.second};
}

std::string_view QelGame::get_crafting_element_str(std::optional<CraftingEnum> crafting) {
  return crafting_row(crafting).element;
}

// An absent kind raises in crafting_row before the name is looked up. The looked-up result is
// dereferenced unchecked, so each row's text must match an ElementEnum member name.
QelTypes::Hero::ElementEnum QelGame::get_crafting_element(std::optional<CraftingEnum> crafting) {
  // Every element text of the crafting rows names a hero element.
  return *QelTypes::Hero::ElementEnum::named(crafting_row(crafting).element);
}

}  // namespace qel
