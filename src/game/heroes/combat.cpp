/*
 * Turns a hero's stats and a party level into combat figures by walking two constexpr tables. Each
 * row pairs a pointer to a CombatStats field with the stat keys and curves that feed it, so a
 * figure is retuned by editing its row and not the loops. The loops evaluate the curves and damp
 * high results; focus alone is computed outside the tables.
 */
#include "game/heroes/combat.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace qel {
namespace {

/// (a × stat + b × level + c) / (d × level + e), with growth above `cutoff` counting a third.
struct SingleStatCurve {
  double a, b, c, d, e, cutoff;
  // The divisor is positive for any level from zero up, because d and e are above zero in every
  // row.
  [[nodiscard]] constexpr double raw(double stat, double level) const noexcept {
    return (a * stat + b * level + c) / (d * level + e);
  }
};

/// Values above the cut-off k become k + (v - k) / 3.
[[nodiscard]] constexpr double cut(double value, double cutoff) noexcept {
  return value > cutoff ? cutoff + (value - cutoff) / 3 : value;
}

struct SingleRow {
  double CombatStats::*field;
  std::string_view stat;  // key of the hero's stat
  SingleStatCurve curve;
};

/// Two single-stat parts summed, then cut.
struct DoubleRow {
  double CombatStats::*field;
  std::string_view first_stat;
  SingleStatCurve first;
  std::string_view second_stat;
  SingleStatCurve second;
  double cutoff;
};

using S = CombatStats;

// Feeds both luck_s and crit, so those two figures are equal for any hero and level.
constexpr SingleStatCurve kLuckCurve{0.115, -0.0147375, -0.4627375, 2.12, 19.1325, 0.1};

constexpr std::array kSingleRows{
    SingleRow{&S::strength_s, "strength", {0.115, -0.020675, -0.281925, 2.245, 24.995, 0.1}},
    SingleRow{&S::dexterity_s, "dexterity", {0.115, -0.019425, -0.428175, 2.37, 21.87, 0.1}},
    SingleRow{&S::agility_s, "agility", {0.115, -0.02005, -0.31255, 2.3075, 21.9325, 0.1}},
    SingleRow{&S::vitality_s, "vitality", {0.115, -0.051925, -0.425675, 1.995, 19.245, 0.1}},
    SingleRow{&S::endurance_s, "endurance", {0.115, -0.0363, -0.4313, 2.12, 20.12, 0.1}},
    SingleRow{&S::intelligence_s, "intelligence", {0.115, -0.0038, -0.2988, 2.495, 24.745, 0.1}},
    SingleRow{&S::wisdom_s, "wisdom", {0.115, -0.0038, -0.2988, 2.495, 24.745, 0.1}},
    SingleRow{&S::luck_s, "luck", kLuckCurve},
    SingleRow{&S::crit, "luck", kLuckCurve},
    SingleRow{&S::speed, "agility", {20, 87.5, 372.5, 1.1875, 5.8125, 120}},
};

// The luck part of block, evasion and spell block.
constexpr SingleStatCurve kLuckDefense{0.023, -0.0029475, -0.0925475, 2.12, 19.1325, 0};

// For block, evasion and spell block, a, b and c are four fifths of the first stat's curve in
// kSingleRows plus one fifth of kLuckCurve, so retuning one table calls for the same change in the
// other.
constexpr std::array kDoubleRows{
    DoubleRow{&S::block,
              "dexterity",
              {0.092, -0.01554, -0.34254, 2.37, 21.87, 0},
              "luck",
              kLuckDefense,
              0.1},
    DoubleRow{&S::evasion,
              "agility",
              {0.092, -0.01604, -0.25004, 2.3075, 21.9325, 0},
              "luck",
              kLuckDefense,
              0.1},
    DoubleRow{&S::recovery,
              "vitality",
              {0.072, -0.02904, -0.23304, 1.995, 19.245, 0},
              "luck",
              {0.018, -0.001385, -0.06411, 2.12, 19.1325, 0},
              0.075},
    DoubleRow{&S::status_resist,
              "endurance",
              {0.126, -0.04392, -0.51192, 2.12, 20.12, 0},
              "luck",
              {0.014, -0.002255, -0.0604925, 2.12, 19.1325, 0},
              0.12},
    DoubleRow{&S::spell_block,
              "intelligence",
              {0.092, -0.00304, -0.23904, 2.495, 24.745, 0},
              "luck",
              kLuckDefense,
              0.1},
};

}  // namespace

CombatStats calculate_dynamic_stats(const nlohmann::ordered_json& hero, double party_level) {
  CombatStats stats;
  for (const SingleRow& row : kSingleRows) {
    // Agility 60 at level 10 gives a raw speed of 2447.5 / 17.6875, about 138.4, which is cut to
    // 120 + 18.4 / 3, about 126.1.
    stats.*row.field = cut(row.curve.raw(hero_stat(hero, row.stat), party_level), row.curve.cutoff);
  }
  for (const DoubleRow& row : kDoubleRows) {
    // raw() leaves both parts uncut, so only their sum meets the row's cutoff.
    const double value = row.first.raw(hero_stat(hero, row.first_stat), party_level) +
                         row.second.raw(hero_stat(hero, row.second_stat), party_level);
    stats.*row.field = cut(value, row.cutoff);
  }
  // Focus depends on neither level nor a cutoff: wisdom 20 and intelligence 10 give 12 + 4 = 16.
  stats.focus = 0.6 * hero_stat(hero, "wisdom") + 0.4 * hero_stat(hero, "intelligence");
  return stats;
}

}  // namespace qel
