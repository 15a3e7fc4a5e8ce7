/*
 * Turns an item's raw numbers and a hero's stats into combat figures, and its identity into texts,
 * image links and display rows. Items hold parallel lists of bonuses and scalars; for_each_slot
 * pairs them by index, and CombatBonuses looks the bonus up in a constexpr table that says which
 * CombatStats fields change and how. Changes accumulate in the CombatStats the caller passes in,
 * so order matters where a bonus multiplies a field that others add to. Hero stats are read
 * strictly from a JSON record and throw when missing, whereas an unreadable catalog merely leaves
 * texts empty.
 */
#include "game/equipment/equipment.hpp"

#include "game/tables/data_files.hpp"
#include "support/errors.hpp"
#include "support/settings.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qel {

namespace detail {

// Does not return. A value of 99 with the type name "StatEnum" gives the message "99 is not a
// valid StatEnum".
void raise_invalid_number(int value, std::string_view type_name) {
  throw support::ValueError(fmt::format("{} is not a valid {}", value, type_name));
}

}  // namespace detail

namespace {

using nlohmann::ordered_json;

// Read from the settings at every image_url call; no copy of the host is kept here.
constexpr std::string_view kArtHostSetting = "game_api.art_host";

/// The catalog entry's field for (type, id); "" when the entry is absent. A catalog that
/// cannot be read gives "" too (and one warning), so that names never fail.
std::string catalog_text(EquipmentKind kind, int type, std::int64_t id, const char* field) {
  try {
    const ordered_json entry = EquipmentInfo::get(kind, type, id);
    // On a JSON null or any other non-object, find gives end(), so such an entry takes the same
    // path as one that lacks the field.
    const auto found = entry.find(field);
    return found == entry.end() ? std::string() : found->get<std::string>();
  } catch (const support::Error& error) {
    game_info::warn_data_gap_once(EquipmentInfo::kFile, -1,
                                  fmt::format("Equipment catalog unavailable: {}", error.what()));
    return {};
  }
}

/// Base value plus, per slot with a stat, min(stat × value, cap); rounded up.
int scaled_attack(int base, const std::vector<std::optional<QelTypes::StatEnum>>& stats,
                  const std::vector<double>& values, const std::vector<int>& maxes,
                  const ordered_json& hero) {
  // The sum stays in double and is rounded up once at the end. Two slots worth 0.4 each on a base
  // of 10 give 10.8 and so 11; rounding per slot would give 12.
  double total = base;
  // The three lists are parallel, and the shortest sets the slot count, so a stat without a value
  // or a maximum is ignored instead of being read out of range.
  const std::size_t slots = std::min({stats.size(), values.size(), maxes.size()});
  for (std::size_t i = 0; i < slots; ++i) {
    // An empty slot is skipped before the hero record is consulted, so it cannot raise a
    // missing-key error.
    if (stats[i]) {
      // The cap limits this slot's share and not the total: stat 50 × 0.5 = 25 with a maximum of
      // 20 adds 20.
      total += std::min(hero_stat(hero, stats[i]->key()) * values[i], double(maxes[i]));
    }
  }
  return static_cast<int>(std::ceil(total));
}

/// The accuracy factor of a chance modifier: rises towards 1.35 with a surplus of the stat
/// and falls towards 0 with a shortfall.
double accuracy_factor(double chance) noexcept {
  // With chance 18 this is 1.35 - 140 / 800 = 1.175. At chance 0 it is about 1.003, so meeting the
  // requirement exactly gives slightly more than the base accuracy.
  if (chance >= 0) {
    return 1.35 - 0.35 * 400 / ((chance + 2) * (chance + 2) + 400);
  }
  // Squaring drops the sign, which is why the branch above must separate surplus from shortfall
  // first. A chance of -10 gives 150 / 250 = 0.6.
  return 150 / (chance * chance + 150);
}

// The cap covers the stat-based part only; raw is added after it, and the sum is then taken from
// percent to a fraction. Scalar 0.5, stat 80, cap 30 and raw 12 give (30 + 12) / 100 = 0.42.
double capped_defense(double scalar, double stat, int cap, int raw) noexcept {
  return (std::min(scalar * stat, double(cap)) + raw) / 100;
}

/// Defense over half the average level; a level of 0 would put an infinite figure on a page.
double defense_reduction(double defense, double average_level) {
  if (average_level == 0) {
    throw support::ValueError("Average level is 0: the defense reduction divides by it");
  }
  // A defense of 0.42 at an average level of 20 gives 0.42 / 10 = 0.042.
  return defense / (0.5 * average_level);
}

// Backs the get_bonus methods. The first matching slot wins, so a bonus held twice reports its
// first scalar, although apply_bonuses applies both slots. A result of 0.0 can mean that the bonus
// is absent, that its scalar is missing or that the scalar is really 0.
template <class Bonus>
double first_scalar(const std::vector<Bonus>& bonuses, const std::vector<double>& scalars,
                    Bonus bonus) noexcept {
  for (std::size_t i = 0; i < bonuses.size(); ++i) {
    if (bonuses[i] == bonus) {
      return slot_scalar(scalars, i);
    }
  }
  return 0.0;
}

/// Calls visit(bonus, scalar) for each slot, in slot order.
template <class Bonus, class Visit>
void for_each_slot(const std::vector<Bonus>& bonuses, const std::vector<double>& scalars,
                   Visit visit) {
  // The bonus list sets the slot count: surplus scalars are ignored, and a bonus without a scalar
  // is visited with 0.0.
  for (std::size_t i = 0; i < bonuses.size(); ++i) {
    visit(bonuses[i], slot_scalar(scalars, i));
  }
}

// Flattens typed bonuses into one common form for display. Slots named NoBonus are kept, because
// bonus_rows numbers its labels by position and drops them itself.
template <class Bonus>
std::vector<BonusSlot> slots_of(const std::vector<Bonus>& bonuses,
                                const std::vector<double>& scalars) {
  std::vector<BonusSlot> slots;
  for_each_slot(bonuses, scalars, [&slots](const auto& slot, double scalar) {
    // An accessory slot holds one of two bonus kinds.
    const auto add = [&](const auto& bonus) {
      slots.push_back({bonus.name(), bonus.value(), scalar});
    };
    // The choice has to be made at compile time, since std::visit accepts the accessory variant
    // but not the plain bonus types of weapons and armor.
    if constexpr (std::is_same_v<Bonus, AccessorySlotBonus>) {
      std::visit(add, slot);
    } else {
      add(slot);
    }
  });
  return slots;
}

// --- bonus effects --------------------------------------------------------------------------

enum class Op : std::uint8_t { Add, Subtract, Scale };  // Scale: field *= 1 - s / divisor

// One edit to one CombatStats field. The default field is a null member pointer, so a Change must
// be given a field, as the three helpers below do, before apply_change uses it.
struct Change {
  double CombatStats::*field = nullptr;
  Op op = Op::Add;
  double divisor = 1.0;
};

// Maps one bonus to one or two edits; when second is set, it is applied with the same scalar as
// first.
template <class Bonus>
struct EffectRow {
  typename Bonus::Value bonus;
  Change first;
  std::optional<Change> second;
};

// The default divisor treats the scalar as a percentage, so 25 adds 0.25. Passing 1.0 adds the
// scalar as it stands.
constexpr Change add(double CombatStats::*field, double divisor = 100.0) {
  return {field, Op::Add, divisor};
}
constexpr Change subtract(double CombatStats::*field, double divisor = 100.0) {
  return {field, Op::Subtract, divisor};
}
// Takes a percentage off the current value: a scalar of 20 multiplies the field by 0.8.
constexpr Change scale(double CombatStats::*field) { return {field, Op::Scale, 100.0}; }

// For a value of 0.5, a scalar of 10 and a divisor of 100, Add gives 0.6, Subtract 0.4 and Scale
// 0.45. A scalar of 0 leaves the value as it is under all three.
double changed(double value, const Change& change, double scalar) noexcept {
  const double s = scalar / change.divisor;
  switch (change.op) {
    case Op::Add:
      return value + s;
    case Op::Subtract:
      return value - s;
    case Op::Scale:
      return value * (1 - s);
  }
  // Reached only if op holds something other than the three enumerators; the field then keeps its
  // value.
  return value;
}

// The member pointer lets the tables name a field as data, so a new effect needs a table row and
// no new code.
void apply_change(CombatStats& stats, const Change& change, double scalar) {
  stats.*change.field = changed(stats.*change.field, change, scalar);
}

// Linear search that stops at the first match. A bonus without a row changes nothing and raises no
// error. A second row for the same bonus would never be reached, so a further edit belongs in the
// row's second member.
template <class Bonus, std::size_t N>
void apply_effect(const std::array<EffectRow<Bonus>, N>& table, CombatStats& stats, Bonus bonus,
                  double scalar) {
  for (const EffectRow<Bonus>& row : table) {
    if (row.bonus == bonus) {
      apply_change(stats, row.first, scalar);
      if (row.second) {
        apply_change(stats, *row.second, scalar);
      }
      return;
    }
  }
}

using QelTypes::AccessoryBonus;
using QelTypes::ArmorBonus;
using QelTypes::OffhandBonus;
using QelTypes::WeaponBonus;
using S = CombatStats;

// The defense row scales instead of subtracting, so repeated slots compound: two scalars of 15
// leave 0.85 × 0.85 = 0.7225 of the defense present at that moment.
constexpr std::array kWeaponEffects{
    EffectRow<WeaponBonus>{WeaponBonus::IncreaseBlock, add(&S::block), {}},
    EffectRow<WeaponBonus>{WeaponBonus::IncreaseSpellBlock, add(&S::spell_block), {}},
    EffectRow<WeaponBonus>{WeaponBonus::IncreaseCritHitChance, add(&S::crit), {}},
    EffectRow<WeaponBonus>{WeaponBonus::DecreasePhysicalAndMagicalDefense,
                           scale(&S::physical_defense), scale(&S::magic_defense)},
};

// Recovery takes the scalar as a percentage, speed takes it in whole points: 3 means 0.03 more
// recovery, or 3 less speed.
constexpr std::array kArmorEffects{
    EffectRow<ArmorBonus>{ArmorBonus::IncreaseRecovery, add(&S::recovery), {}},
    EffectRow<ArmorBonus>{ArmorBonus::DecreaseSpeed, subtract(&S::speed, 1.0), {}},
};

// The divisor decides the unit of each row. Those with 1.0 apply the scalar unchanged, so 5 adds 5
// to speed, while rows with the default turn 5 into 0.05 of evasion. Check which unit the target
// field uses before adding a row.
constexpr std::array kAccessoryEffects{
    EffectRow<AccessoryBonus>{
        AccessoryBonus::IncreasePhysicalAccuracy, add(&S::physical_accuracy), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseMagicalAccuracy, add(&S::magic_accuracy), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseBlock, add(&S::block), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseSpellBlock, add(&S::spell_block), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseSpeed, add(&S::speed, 1.0), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseEvasion, add(&S::evasion), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::IncreaseStatusEffectResistance, add(&S::status_resist), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::IncreaseCriticalHitMultiplier, add(&S::crit, 1.0), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::IncreasePhysicalDefense, add(&S::physical_defense, 1.0), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::IncreaseMagicalDefense, add(&S::magic_defense, 1.0), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::DecreasePhysicalAccuracy, subtract(&S::physical_accuracy), {}},
    EffectRow<AccessoryBonus>{
        AccessoryBonus::DecreaseMagicalAccuracy, subtract(&S::magic_accuracy), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreasePhysicalDamage, add(&S::attack, 1.0), {}},
    EffectRow<AccessoryBonus>{AccessoryBonus::IncreaseMagicalDamage, add(&S::spell, 1.0), {}},
};

// Separate from the accessory table because an accessory slot may hold either bonus type, and the
// two are applied by different calls.
constexpr std::array kOffhandEffects{
    EffectRow<OffhandBonus>{OffhandBonus::IncreaseBlock, add(&S::block), {}},
    EffectRow<OffhandBonus>{OffhandBonus::IncreaseSpellBlock, add(&S::spell_block), {}},
};

}  // namespace

// --- CombatStats ----------------------------------------------------------------------------

ordered_json CombatStats::to_dict() const {
  // ordered_json keeps insertion order, so the order of these pairs is the order in which
  // consumers see the keys. A field added to CombatStats appears in the output only once it is
  // listed here.
  return {{"name", name},
          {"weapon1_name", weapon1_name},
          {"weapon1_desc", weapon1_desc},
          {"accessory_name", accessory_name},
          {"accessory_desc", accessory_desc},
          {"armor_name", armor_name},
          {"armor_desc", armor_desc},
          {"strength_s", strength_s},
          {"dexterity_s", dexterity_s},
          {"agility_s", agility_s},
          {"vitality_s", vitality_s},
          {"endurance_s", endurance_s},
          {"intelligence_s", intelligence_s},
          {"strength", strength},
          {"dexterity", dexterity},
          {"agility", agility},
          {"vitality", vitality},
          {"endurance", endurance},
          {"intelligence", intelligence},
          {"wisdom", wisdom},
          {"luck", luck},
          {"wisdom_s", wisdom_s},
          {"luck_s", luck_s},
          {"crit", crit},
          {"speed", speed},
          {"block", block},
          {"evasion", evasion},
          {"recovery", recovery},
          {"status_resist", status_resist},
          {"spell_block", spell_block},
          {"focus", focus},
          {"attack", attack},
          {"spell", spell},
          {"physical_accuracy", physical_accuracy},
          {"magic_accuracy", magic_accuracy},
          {"physical_defense", physical_defense},
          {"magic_defense", magic_defense},
          {"physical_reduction", physical_reduction},
          {"magic_reduction", magic_reduction}};
}

// Strict on purpose of the figures: there is no default of 0, so an incomplete record raises
// KeyError and a null or text value raises ValueError. Integers and floating-point numbers are
// both accepted and returned as double.
double hero_stat(const ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end()) {
    throw support::KeyError(fmt::format("Hero record has no '{}'", key));
  }
  if (!found->is_number()) {
    throw support::ValueError(fmt::format("Hero record's '{}' is not a number", key));
  }
  return found->get<double>();
}

// Zero is the neutral scalar for every operation in the effect tables, so a list shorter than its
// bonuses leaves the unmatched slots without effect.
double slot_scalar(const std::vector<double>& scalars, std::size_t index) noexcept {
  return index < scalars.size() ? scalars[index] : 0.0;
}

// --- QelEquipmentInfo -----------------------------------------------------------------------

QelEquipmentInfo::QelEquipmentInfo(EquipmentKind kind, std::int64_t id, int type,
                                   std::int64_t display_id, std::optional<std::string> name,
                                   std::optional<std::string> desc,
                                   std::optional<std::int64_t> variant)
    : id(id),
      type(type),
      display_id(display_id),
      stored_name(std::move(name)),
      stored_desc(std::move(desc)),
      variant(variant),
      kind_(kind) {}

// A stored name wins, and an empty one counts as missing. The fallback looks the item up by id,
// not display_id, on each call and may itself give an empty string.
std::string QelEquipmentInfo::name() const {
  if (stored_name && !stored_name->empty()) {
    return *stored_name;
  }
  return catalog_text(kind_, type, id, "name");
}

// Same precedence as name(), but the catalog calls this field "description".
std::string QelEquipmentInfo::desc() const {
  if (stored_desc && !stored_desc->empty()) {
    return *stored_desc;
  }
  return catalog_text(kind_, type, id, "description");
}

// Built from display_id and not id, so items that share artwork share a link. Type 3 with
// display_id 12 ends in "/3-12.png".
std::string QelEquipmentInfo::image_url() const {
  std::string host = support::settings().text(kArtHostSetting);
  while (!host.empty() && host.back() == '/') {
    host.pop_back();  // the path brings its own
  }
  return fmt::format("{}/art-assets/equipment/{}/{}-{}.png", host, kind_word(kind_), type,
                     display_id);
}

// Packs the parts into decimal ranges: id in the lowest six digits, type above it, variant from
// 10^12 up. Type 3 and id 42 give 3000042, and variant 2 makes that 2000003000042. Results stay
// distinct only while id and type are non-negative and below 1000000. A missing variant and
// variant 0 give the same number.
std::int64_t QelEquipmentInfo::unique_id() const noexcept {
  // Type is widened before the multiplication, because a 32-bit int would overflow from type 2148
  // on.
  const std::int64_t base = std::int64_t{type} * 1'000'000 + id;
  if (variant && *variant != 0) {
    return *variant * 1'000'000'000'000 + base;
  }
  return base;
}

// Labels follow the slot position and not the row count: with NoBonus in the second of three
// slots, the rows are B1 and B3.
std::vector<EquipmentStatRow> QelEquipmentInfo::bonus_rows(const std::vector<BonusSlot>& slots) {
  std::vector<EquipmentStatRow> rows;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].name != "NoBonus") {
      rows.push_back({fmt::format("B{}", i + 1), std::string(slots[i].name), slots[i].scalar});
    }
  }
  return rows;
}

// --- QelWeaponInfo --------------------------------------------------------------------------

QelWeaponInfo::QelWeaponInfo(
    std::int64_t id, int type, std::int64_t display_id, int base_damage, int base_potency,
    std::vector<std::optional<QelTypes::StatEnum>> physical_scalar_stats,
    std::vector<double> physical_scalar_values, std::vector<int> physical_scalar_maxes,
    std::vector<std::optional<QelTypes::StatEnum>> magical_scalar_stats,
    std::vector<double> magical_scalar_values, std::vector<int> magical_scalar_maxes,
    std::vector<QelTypes::WeaponBonus> bonuses, std::vector<double> bonus_scalars,
    int accuracy_requirement, double physical_acc_at_req, int focus_requirement,
    double magical_acc_at_req, double speed_mod_raw, std::optional<std::string> name,
    std::optional<std::string> desc, std::optional<std::int64_t> variant)
    : QelEquipmentInfo(EquipmentKind::Weapon, id, type, display_id, std::move(name),
                       std::move(desc), variant),
      base_damage(base_damage),
      base_potency(base_potency),
      physical_scalar_stats(std::move(physical_scalar_stats)),
      physical_scalar_values(std::move(physical_scalar_values)),
      physical_scalar_maxes(std::move(physical_scalar_maxes)),
      magical_scalar_stats(std::move(magical_scalar_stats)),
      magical_scalar_values(std::move(magical_scalar_values)),
      magical_scalar_maxes(std::move(magical_scalar_maxes)),
      bonuses(std::move(bonuses)),
      bonus_scalars(std::move(bonus_scalars)),
      accuracy_requirement(accuracy_requirement),
      physical_acc_at_req(physical_acc_at_req),
      focus_requirement(focus_requirement),
      magical_acc_at_req(magical_acc_at_req),
      speed_mod_raw(speed_mod_raw) {}

// The hero must have a numeric entry for every stat named in a counted slot; otherwise hero_stat
// throws.
int QelWeaponInfo::physical_attack(const ordered_json& hero) const {
  return scaled_attack(base_damage, physical_scalar_stats, physical_scalar_values,
                       physical_scalar_maxes, hero);
}

// Same formula as physical_attack, but fed from base_potency and the magical lists.
int QelWeaponInfo::magical_attack(const ordered_json& hero) const {
  return scaled_attack(base_potency, magical_scalar_stats, magical_scalar_values,
                       magical_scalar_maxes, hero);
}

// physical_acc_at_req is the accuracy around the point where dexterity meets the requirement.
// Dexterity 30 against 40 is a chance of -10, so 0.9 becomes 0.9 × 0.6 = 0.54.
double QelWeaponInfo::physical_accuracy(const ordered_json& hero) const {
  const double chance = hero_stat(hero, "dexterity") - accuracy_requirement;
  return physical_acc_at_req * accuracy_factor(chance);
}

// The stat compared with the requirement is a blend: wisdom 50 and dexterity 25 give 30 + 10 = 40,
// which against a requirement of 22 is a chance of 18 and a factor of 1.175.
double QelWeaponInfo::magical_accuracy(const ordered_json& hero) const {
  const double chance =
      0.6 * hero_stat(hero, "wisdom") + 0.4 * hero_stat(hero, "dexterity") - focus_requirement;
  return magical_acc_at_req * accuracy_factor(chance);
}

// Decodes sign and magnitude: raw values from 0 to below 128 are positive, and those from 128 to
// below 256 are negative with 128 taken off. Raw 5 gives 5, and raw 130 gives (1 - 2) × 2 = -2.
double QelWeaponInfo::speed_modifier() const noexcept {
  return (1 - 2 * std::floor(speed_mod_raw / 128)) * std::fmod(speed_mod_raw, 128.0);
}

// Inverse of speed_modifier for magnitudes below 128: -2 becomes 130, and 5 stays 5.
double QelWeaponInfo::calculate_raw_speed_modifier(double speed_modifier) noexcept {
  return speed_modifier < 0 ? 128 - speed_modifier : speed_modifier;
}

double QelWeaponInfo::get_bonus(QelTypes::WeaponBonus bonus) const noexcept {
  return first_scalar(bonuses, bonus_scalars, bonus);
}

// Adds to what stats already holds, so calling it twice counts the weapon twice. The
// defense-lowering bonus scales the defenses present now; anything added to them afterwards is not
// reduced.
void QelWeaponInfo::apply_bonuses(CombatStats& stats) const {
  stats.speed += speed_modifier();
  for_each_slot(bonuses, bonus_scalars, [&stats](QelTypes::WeaponBonus bonus, double scalar) {
    CombatBonuses::apply_weapon_bonus(stats, bonus, scalar);
  });
}

std::vector<BonusSlot> QelWeaponInfo::bonus_slots() const {
  return slots_of(bonuses, bonus_scalars);
}

std::vector<EquipmentStatRow> QelWeaponInfo::get_stats() const { return bonus_rows(bonus_slots()); }

// --- QelArmorInfo ---------------------------------------------------------------------------

QelArmorInfo::QelArmorInfo(std::int64_t id, int type, std::int64_t display_id,
                           int raw_physical_defense, double physical_defense_scalar,
                           int physical_defense_max, int raw_magic_defense,
                           double magic_defense_scalar, int magic_defense_max, double evasion,
                           std::vector<QelTypes::ArmorBonus> bonuses,
                           std::vector<double> bonus_scalars, std::optional<std::string> name,
                           std::optional<std::string> desc, std::optional<std::int64_t> variant)
    : QelEquipmentInfo(EquipmentKind::Armor, id, type, display_id, std::move(name), std::move(desc),
                       variant),
      raw_physical_defense(raw_physical_defense),
      physical_defense_scalar(physical_defense_scalar),
      physical_defense_max(physical_defense_max),
      raw_magic_defense(raw_magic_defense),
      magic_defense_scalar(magic_defense_scalar),
      magic_defense_max(magic_defense_max),
      evasion(evasion),
      bonuses(std::move(bonuses)),
      bonus_scalars(std::move(bonus_scalars)) {}

// The physical side scales with endurance, the magical side below with wisdom. Both return
// fractions, not percentages.
double QelArmorInfo::physical_defense(const ordered_json& hero) const {
  return capped_defense(physical_defense_scalar, hero_stat(hero, "endurance"), physical_defense_max,
                        raw_physical_defense);
}

double QelArmorInfo::magical_defense(const ordered_json& hero) const {
  return capped_defense(magic_defense_scalar, hero_stat(hero, "wisdom"), magic_defense_max,
                        raw_magic_defense);
}

// Recomputes the defense from the hero on each call, so it fails on a missing stat as well as on a
// level of 0.
double QelArmorInfo::physical_defense_reduction(const ordered_json& hero,
                                                double average_level) const {
  return defense_reduction(physical_defense(hero), average_level);
}

double QelArmorInfo::magical_defense_reduction(const ordered_json& hero,
                                               double average_level) const {
  return defense_reduction(magical_defense(hero), average_level);
}

double QelArmorInfo::get_bonus(QelTypes::ArmorBonus bonus) const noexcept {
  return first_scalar(bonuses, bonus_scalars, bonus);
}

// Evasion is stored as a percentage and applied as a fraction, so 5 adds 0.05. The item's own
// defense is not added here; it has to be obtained from physical_defense and magical_defense.
void QelArmorInfo::apply_bonuses(CombatStats& stats) const {
  stats.evasion += evasion / 100;
  for_each_slot(bonuses, bonus_scalars, [&stats](QelTypes::ArmorBonus bonus, double scalar) {
    CombatBonuses::apply_armor_bonus(stats, bonus, scalar);
  });
}

// Gives the same short labels and unscaled values as the fixed rows of get_stats. An unknown key
// yields nullopt and does not throw.
std::optional<std::pair<std::string, double>> QelArmorInfo::get_individual_stat(
    std::string_view key) const {
  if (key == "phy_def_scalar") {
    return std::pair{std::string("PDS"), physical_defense_scalar};
  }
  if (key == "mag_def_scalar") {
    return std::pair{std::string("MDS"), magic_defense_scalar};
  }
  if (key == "evasion") {
    return std::pair{std::string("EVA"), evasion};
  }
  return std::nullopt;
}

std::vector<BonusSlot> QelArmorInfo::bonus_slots() const {
  return slots_of(bonuses, bonus_scalars);
}

// The three fixed rows come first and are present even when their value is 0; bonus rows follow in
// slot order.
std::vector<EquipmentStatRow> QelArmorInfo::get_stats() const {
  std::vector<EquipmentStatRow> rows{{"EVA", "Evasion", evasion},
                                     {"PDS", "Phy Def Scalar", physical_defense_scalar},
                                     {"MDS", "Mag Def Scalar", magic_defense_scalar}};
  // The temporary vector lives until the loop ends and is not used again, so its rows can be moved
  // out.
  for (EquipmentStatRow& row : bonus_rows(bonus_slots())) {
    rows.push_back(std::move(row));
  }
  return rows;
}

// --- QelAccessoryInfo -----------------------------------------------------------------------

QelAccessoryInfo::QelAccessoryInfo(std::int64_t id, int type, std::int64_t display_id,
                                   std::vector<AccessorySlotBonus> bonuses,
                                   std::vector<double> bonus_scalars,
                                   std::optional<std::string> name, std::optional<std::string> desc,
                                   std::optional<std::int64_t> variant)
    : QelEquipmentInfo(EquipmentKind::Accessory, id, type, display_id, std::move(name),
                       std::move(desc), variant),
      bonuses(std::move(bonuses)),
      bonus_scalars(std::move(bonus_scalars)) {}

// Applies the accessory kind only. Offhand slots are passed over but still count as positions,
// which keeps the later scalars aligned; their effect needs a call to apply_offhand_bonuses.
void QelAccessoryInfo::apply_bonuses(CombatStats& stats) const {
  for_each_slot(bonuses, bonus_scalars, [&stats](const AccessorySlotBonus& slot, double scalar) {
    if (const auto* bonus = std::get_if<QelTypes::AccessoryBonus>(&slot)) {
      CombatBonuses::apply_accessory_bonus(stats, *bonus, scalar);
    }
  });
}

// Counterpart of apply_bonuses for the other alternative of the slot variant. No slot is handled
// by both, so calling the two in turn counts nothing twice.
void QelAccessoryInfo::apply_offhand_bonuses(CombatStats& stats) const {
  for_each_slot(bonuses, bonus_scalars, [&stats](const AccessorySlotBonus& slot, double scalar) {
    if (const auto* bonus = std::get_if<QelTypes::OffhandBonus>(&slot)) {
      CombatBonuses::apply_offhand_bonus(stats, *bonus, scalar);
    }
  });
}

// Lists both bonus kinds, so the displayed rows can include offhand bonuses that apply_bonuses
// skips.
std::vector<BonusSlot> QelAccessoryInfo::bonus_slots() const {
  return slots_of(bonuses, bonus_scalars);
}

std::vector<EquipmentStatRow> QelAccessoryInfo::get_stats() const {
  return bonus_rows(bonus_slots());
}

// --- catalog access per kind ----------------------------------------------------------------

template <EquipmentKind Kind>
std::vector<std::string> CatalogOf<Kind>::equipment_types() {
  return EquipmentInfo::equipment_types(Kind);
}

template <EquipmentKind Kind>
ordered_json CatalogOf<Kind>::display_ids(std::int64_t equipment_type) {
  return EquipmentInfo::display_ids(Kind, equipment_type);
}

// Fixes the kind at compile time and forwards the rest, so errors from EquipmentInfo reach the
// caller here, unlike in catalog_text.
template <EquipmentKind Kind>
ordered_json CatalogOf<Kind>::get(std::int64_t equipment_type, std::int64_t display_id) {
  return EquipmentInfo::get(Kind, equipment_type, display_id);
}

template <EquipmentKind Kind>
std::optional<std::pair<std::int64_t, std::int64_t>> CatalogOf<Kind>::reverse(
    std::string_view name) {
  return EquipmentInfo::reverse(Kind, name);
}

// The member templates are defined in this source file, so other sources can link only against the
// kinds instantiated here. A new EquipmentKind needs its own line.
template struct CatalogOf<EquipmentKind::Weapon>;
template struct CatalogOf<EquipmentKind::Armor>;
template struct CatalogOf<EquipmentKind::Accessory>;

// --- CombatBonuses --------------------------------------------------------------------------

void CombatBonuses::apply_weapon_bonus(CombatStats& stats, QelTypes::WeaponBonus bonus,
                                       double scalar) {
  // Changes stats in place, and a bonus missing from the table is silently without effect; the
  // three functions below behave alike with their own tables.
  apply_effect(kWeaponEffects, stats, bonus, scalar);
}

void CombatBonuses::apply_armor_bonus(CombatStats& stats, QelTypes::ArmorBonus bonus,
                                      double scalar) {
  apply_effect(kArmorEffects, stats, bonus, scalar);
}

void CombatBonuses::apply_accessory_bonus(CombatStats& stats, QelTypes::AccessoryBonus bonus,
                                          double scalar) {
  apply_effect(kAccessoryEffects, stats, bonus, scalar);
}

void CombatBonuses::apply_offhand_bonus(CombatStats& stats, QelTypes::OffhandBonus bonus,
                                        double scalar) {
  apply_effect(kOffhandEffects, stats, bonus, scalar);
}

}  // namespace qel
