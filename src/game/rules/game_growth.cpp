#include "game/rules/game_data.hpp"

#include <algorithm>
#include <cmath>

namespace qel {
namespace {

using QelTypes::ClassEnum;
using QelTypes::StatEnum;

/// Main-class growth in percent, by ClassEnum declaration order; stats in StatEnum order
/// (STR, AGI, INT, WIS, LCK, VIT, END, DEX).
constexpr std::array<std::array<double, StatEnum::count>, ClassEnum::count> kGrowthRates{{
    {75, 50, 20, 20, 35, 65, 65, 70},  // Warrior
    {70, 45, 20, 25, 35, 75, 75, 55},  // Knight
    {55, 70, 25, 35, 65, 50, 45, 55},  // Thief
    {55, 50, 40, 25, 40, 50, 60, 80},  // Archer
    {30, 40, 70, 80, 40, 50, 60, 30},  // Priest
    {30, 40, 80, 80, 40, 50, 50, 30},  // Wizard
    {60, 60, 25, 50, 30, 60, 55, 60},  // Monk
    {70, 50, 20, 20, 55, 60, 55, 70},  // Pirate
    {80, 55, 20, 20, 40, 65, 60, 60},  // Berserker
    {30, 55, 70, 80, 35, 50, 50, 30},  // Seer
    {75, 35, 20, 25, 25, 75, 80, 65},  // Legionnaire
    {30, 30, 80, 70, 50, 55, 55, 30},  // Scholar
    {80, 35, 30, 65, 40, 80, 80, 40},  // Paladin
    {85, 35, 70, 35, 35, 75, 60, 55},  // DarkKnight
    {45, 50, 85, 85, 40, 50, 50, 45},  // Summoner
    {50, 85, 50, 40, 60, 50, 40, 75},  // Ninja
    {65, 80, 25, 45, 45, 65, 55, 70},  // Shapeshifter
    {50, 65, 50, 60, 65, 50, 40, 70},  // Bard
    {80, 65, 50, 60, 50, 60, 70, 65},  // Dragoon
    {40, 75, 90, 90, 55, 60, 50, 40},  // Sage
    {40, 60, 85, 60, 60, 60, 45, 90},  // SpellBow
    {85, 60, 65, 65, 60, 65, 75, 75},  // DreadKnight
}};

/// Level-up gain chances by ClassEnum declaration order: HP small, medium, large, then MP.
struct GainRow {
  GainChances hp;
  GainChances mp;
};
constexpr std::array<GainRow, ClassEnum::count> kGainChances{{
    {{0.15, 0.4, 0.45}, {0.5, 0.35, 0.15}},  // Warrior
    {{0.15, 0.35, 0.5}, {0.4, 0.4, 0.2}},    // Knight
    {{0.25, 0.5, 0.25}, {0.3, 0.4, 0.3}},    // Thief
    {{0.25, 0.5, 0.25}, {0.3, 0.4, 0.3}},    // Archer
    {{0.35, 0.4, 0.25}, {0.15, 0.35, 0.5}},  // Priest
    {{0.35, 0.4, 0.25}, {0.15, 0.35, 0.5}},  // Wizard
    {{0.25, 0.35, 0.4}, {0.3, 0.4, 0.3}},    // Monk
    {{0.15, 0.45, 0.4}, {0.45, 0.4, 0.15}},  // Pirate
    {{0.15, 0.45, 0.4}, {0.45, 0.4, 0.15}},  // Berserker
    {{0.35, 0.45, 0.2}, {0.15, 0.35, 0.5}},  // Seer
    {{0.15, 0.35, 0.5}, {0.5, 0.35, 0.15}},  // Legionnaire
    {{0.35, 0.4, 0.25}, {0.15, 0.35, 0.5}},  // Scholar
    {{0.1, 0.4, 0.5}, {0.25, 0.4, 0.35}},    // Paladin
    {{0.2, 0.55, 0.25}, {0.2, 0.4, 0.4}},    // DarkKnight
    {{0.4, 0.4, 0.2}, {0.15, 0.35, 0.5}},    // Summoner
    {{0.25, 0.5, 0.25}, {0.25, 0.5, 0.25}},  // Ninja
    {{0.25, 0.35, 0.4}, {0.3, 0.4, 0.3}},    // Shapeshifter
    {{0.35, 0.4, 0.25}, {0.2, 0.4, 0.4}},    // Bard
    {{0.15, 0.35, 0.5}, {0.35, 0.45, 0.2}},  // Dragoon
    {{0.4, 0.35, 0.25}, {0.1, 0.3, 0.6}},    // Sage
    {{0.35, 0.35, 0.3}, {0.15, 0.3, 0.55}},  // SpellBow
    {{0.1, 0.4, 0.5}, {0.25, 0.5, 0.25}},    // DreadKnight
}};

/// A sub-class gives a quarter of its main-class growth.
constexpr double kSecondaryShare = 4.0;

}  // namespace

StatGrowth QelGame::get_stat_growth(ClassEnum class_enum, bool is_primary) {
  StatGrowth growth;
  const auto& rates = kGrowthRates[class_enum.index()];
  for (const StatEnum stat : StatEnum::members()) {
    const double rate = rates[stat.index()];
    growth.emplace(stat, is_primary ? rate : rate / kSecondaryShare);
  }
  return growth;
}

GainChances QelGame::get_hp_increase_chances(ClassEnum hero_class) noexcept {
  return kGainChances[hero_class.index()].hp;
}

GainChances QelGame::get_mp_increase_chances(ClassEnum hero_class) noexcept {
  return kGainChances[hero_class.index()].mp;
}

int QelGame::get_hp_increase(std::string_view size, int vit) noexcept {
  if (size == "small") {
    return 10 + static_cast<int>(std::floor(vit / 2.0));
  }
  if (size == "medium") {
    return 20 + vit;
  }
  return 30 + static_cast<int>(vit * 1.5);
}

int QelGame::get_mp_increase(std::string_view size, int int_, int wis) noexcept {
  const double m = 0.6 * int_ + 0.4 * wis;
  if (size == "small") {
    return 2 + static_cast<int>(m * 0.075);
  }
  if (size == "medium") {
    return 5 + static_cast<int>(m * 0.15);
  }
  return 9 + static_cast<int>(m * 0.225);
}

int QelGame::genes_matching_profession(std::optional<QelTypes::ProfessionEnum> profession,
                                       std::optional<StatEnum> gene1,
                                       std::optional<StatEnum> gene2) {
  const auto stats = get_profession_stats(profession);
  const auto matches = [&stats](std::optional<StatEnum> gene) {
    return gene && std::find(stats.begin(), stats.end(), *gene) != stats.end() ? 1 : 0;
  };
  return matches(gene1) + matches(gene2);
}

}  // namespace qel
