/*
 * Builds the constant equipment records behind the gear enumerations and joins them into lists.
 * Small builder functions turn compact literals into the parallel vectors that the record
 * constructors take. Each records() function runs them once, on its first call, and keeps the
 * result in a function-local static, so the returned references stay valid while the program runs.
 * A member finds its record by position, so the rows must stand in the order of the member list in
 * the header. The get_default functions map a hero class to a member, and GearSets copies the
 * separate sets into one list per kind of gear.
 */
#include "game/heroes/combat_gear.hpp"

#include <optional>
#include <tuple>

namespace qel {
namespace {

using QelTypes::AccessoryBonus;
using QelTypes::ArmorBonus;
using QelTypes::ClassEnum;
using QelTypes::OffhandBonus;
using QelTypes::StatEnum;
using QelTypes::WeaponBonus;

using Scaling = std::vector<std::tuple<StatEnum, double, int>>;  // stat × value (cap) per slot
// Pairs of bonus and scalar, kept together here so that a literal cannot give one without the
// other; the builders split them into two vectors.
template <class Bonus>
using Bonuses = std::vector<std::pair<Bonus, double>>;
using Text = std::optional<std::string>;

// Length of each scaling vector of a real weapon. A Scaling with more entries than this loses the
// extra ones in make_weapon.
constexpr std::size_t kScalingSlots = 3;
// Minimum length of the padded bonus lists. Longer lists are passed on whole, not shortened.
constexpr std::size_t kGearBonusSlots = 5;

// Filled by position in the record tables below, so reordering fields changes the meaning of every
// literal; neighbours of the same type, such as damage and potency, would swap without a compile
// error.
struct WeaponSpec {
  // Zero means the empty hand and makes make_weapon ignore the combat fields.
  int type;
  // Not unique by itself: the Squire weapons share id 0 and differ by type, while the two Gore
  // bows share type 3 and differ by id.
  std::int64_t id;
  // Left absent in the Gore and Demons tables, whereas the Squire table supplies its own text.
  Text name;
  Text desc;
  int damage, potency;
  Scaling physical, magical;
  Bonuses<WeaponBonus> bonuses;
  int accuracy_requirement;
  double physical_accuracy;
  int focus_requirement;
  double magical_accuracy;
  // Speed before conversion; make_weapon passes it through calculate_raw_speed_modifier, so the
  // record does not hold this number as written.
  double speed;
};

// Splits the pairs into two vectors of equal length, filled up with NoBonus and 0.0. Two accuracy
// bonuses of 15.0 become five slots with the scalars {15, 15, 0, 0, 0}. Slot differs from Bonus
// where the record stores a wrapper type, as accessories do.
template <class Bonus, class Slot = Bonus>
std::pair<std::vector<Slot>, std::vector<double>> padded_bonuses(const Bonuses<Bonus>& bonuses) {
  std::vector<Slot> slots;
  std::vector<double> scalars;
  for (const auto& [bonus, scalar] : bonuses) {
    slots.emplace_back(bonus);
    scalars.push_back(scalar);
  }
  // The loop tests only the slots, so both vectors must grow together here and above, or the
  // scalars would no longer line up with their bonuses.
  while (slots.size() < kGearBonusSlots) {
    // Naming Bonus first makes the conversion to Slot start from the bonus type itself, as it does
    // for the listed bonuses.
    slots.emplace_back(Bonus(Bonus::NoBonus));
    scalars.push_back(0.0);
  }
  return {slots, scalars};
}

// Expands a WeaponSpec into the constructor's long argument list, with fixed-length scaling
// vectors and padded bonuses.
QelWeaponInfo make_weapon(const WeaponSpec& spec) {
  if (spec.type == 0) {  // the empty hand has no slots at all
    // Only the id and the two texts are taken from the spec. The vectors stay empty instead of
    // being padded, so code that reads slots by index must check their size first.
    return QelWeaponInfo(spec.id, 0, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0.0, 0, 0.0, 0.0,
                         spec.name, spec.desc);
  }
  // Turns one Scaling into three parallel vectors of stat, value and cap, each kScalingSlots long.
  // The Squire's Bow gives {Dexterity, Strength, nullopt}, {0.8, 0.2, 0.0} and {40, 10, 0}.
  const auto slots = [](const Scaling& scaling) {
    std::tuple<std::vector<std::optional<StatEnum>>, std::vector<double>, std::vector<int>> out;
    for (std::size_t i = 0; i < kScalingSlots; ++i) {
      // Guards the reads of scaling[i] below: an entry past the end of the list becomes an empty
      // stat with zeros.
      const bool listed = i < scaling.size();
      std::get<0>(out).push_back(listed ? std::optional(std::get<0>(scaling[i])) : std::nullopt);
      std::get<1>(out).push_back(listed ? std::get<1>(scaling[i]) : 0.0);
      std::get<2>(out).push_back(listed ? std::get<2>(scaling[i]) : 0);
    }
    return out;
  };
  auto [p_stats, p_values, p_maxes] = slots(spec.physical);
  auto [m_stats, m_values, m_maxes] = slots(spec.magical);
  auto [bonuses, scalars] = padded_bonuses(spec.bonuses);
  return QelWeaponInfo(spec.id, spec.type, 0, spec.damage, spec.potency, p_stats, p_values, p_maxes,
                       m_stats, m_values, m_maxes, bonuses, scalars, spec.accuracy_requirement,
                       spec.physical_accuracy, spec.focus_requirement, spec.magical_accuracy,
                       QelWeaponInfo::calculate_raw_speed_modifier(spec.speed), spec.name,
                       spec.desc);
}

// The two tuples are unpacked in order, physical before magic. An empty bonus list still yields
// five NoBonus slots, as with the Squire armor.
QelArmorInfo make_armor(int type, std::int64_t id, Text name, Text desc,
                        std::tuple<int, double, int> physical, std::tuple<int, double, int> magic,
                        double evasion, const Bonuses<ArmorBonus>& bonus_list) {
  auto [bonuses, scalars] = padded_bonuses(bonus_list);
  return QelArmorInfo(id, type, 0, std::get<0>(physical), std::get<1>(physical),
                      std::get<2>(physical), std::get<0>(magic), std::get<1>(magic),
                      std::get<2>(magic), evasion, bonuses, scalars, std::move(name),
                      std::move(desc));
}

// The variant separates records that share both type and id, as the Secondhand Pants do. The
// argument after the name is passed as absent.
QelAccessoryInfo make_accessory(int type, std::int64_t id, std::optional<std::int64_t> variant,
                                Text name, const Bonuses<AccessoryBonus>& bonus_list) {
  // Both template arguments are written out because Slot appears only in the return type and
  // cannot be deduced; left out, it would fall back to AccessoryBonus.
  auto [bonuses, scalars] = padded_bonuses<AccessoryBonus, AccessorySlotBonus>(bonus_list);
  return QelAccessoryInfo(id, type, 0, bonuses, scalars, std::move(name), std::nullopt, variant);
}

// Stands for nothing worn. Its type 0 is what id_name_pairs tests to leave it out of the choice
// lists, and its bonus vectors are empty.
QelAccessoryInfo empty_slot() { return QelAccessoryInfo(0, 0, 0, {}, {}, "None", "None"); }

// Wraps the bonuses in AccessorySlotBonus but adds no padding, so the record has exactly as many
// slots as the list. The name fills both text arguments, which is why it is copied and not moved.
QelAccessoryInfo offhand(int type, std::int64_t id, Text name,
                         const Bonuses<OffhandBonus>& bonus_list) {
  std::vector<AccessorySlotBonus> bonuses;
  std::vector<double> scalars;
  for (const auto& [bonus, scalar] : bonus_list) {
    bonuses.emplace_back(bonus);
    scalars.push_back(scalar);
  }
  return QelAccessoryInfo(id, type, 0, bonuses, scalars, name, name);
}

// The literal text "None", which is a present value and so differs from an absent Text.
const Text kNone = "None";
// Intelligence at 0.1 with a cap of 10, the magical scaling shared by most of the Squire and Gore
// weapons; staffs and the wand list their own.
Scaling intelligence_tenth() { return {{StatEnum::Intelligence, 0.1, 10}}; }

}  // namespace

// Row 0 is the empty hand, so NoWeapon and index 0 must stay together. The type number is
// unrelated to the position: Sword is member 1 but has type 11.
const std::vector<QelWeaponInfo>& SquireWeapons::records() {
  static const std::vector<QelWeaponInfo> records = [] {
    // Fixes what the Squire weapons have in common, id 0 and the "None" description, and passes
    // the rest on in WeaponSpec order. The type comes first and the id is inserted after it.
    const auto squire = [](int type, std::string name, int damage, int potency, Scaling physical,
                           Scaling magical, Bonuses<WeaponBonus> bonuses, int acc_req,
                           double phys_acc, int focus_req, double mag_acc, double speed) {
      return make_weapon({type, 0, std::move(name), kNone, damage, potency, std::move(physical),
                          std::move(magical), std::move(bonuses), acc_req, phys_acc, focus_req,
                          mag_acc, speed});
    };
    const auto minor = intelligence_tenth();
    // Inserting or moving a row without the same change in QEL_SQUIRE_WEAPONS_MEMBERS would give
    // the later members another weapon's record, and nothing here would report it.
    return std::vector<QelWeaponInfo>{
        squire(0, "None", 0, 0, {}, {}, {}, 0, 0.0, 0, 0.0, 0),
        squire(11, "Squire's Sword", 43, 5, {{StatEnum::Strength, 0.9, 50}}, minor, {}, 15, 0.9, 9,
               0.9, 0),
        squire(10, "Squire's Staff", 15, 45, {{StatEnum::Intelligence, 1.0, 50}},
               {{StatEnum::Intelligence, 0.7, 35}, {StatEnum::Wisdom, 0.3, 15}},
               {{WeaponBonus::IncreaseBlock, 5.0}, {WeaponBonus::IncreaseSpellBlock, 10.0}}, 10,
               0.9, 16, 0.9, 0),
        squire(3, "Squire's Bow", 30, 5,
               {{StatEnum::Dexterity, 0.8, 40}, {StatEnum::Strength, 0.2, 10}}, minor, {}, 18, 0.9,
               9, 0.9, -10),
        squire(8, "Squire's Light Spear", 25, 5,
               {{StatEnum::Strength, 0.6, 35}, {StatEnum::Dexterity, 0.5, 25}}, minor, {}, 14, 0.9,
               9, 0.9, 0),
        squire(9, "Squire's Heavy Spear", 40, 5,
               {{StatEnum::Strength, 0.6, 35}, {StatEnum::Dexterity, 0.5, 25}}, minor, {}, 16, 0.9,
               9, 0.9, -8),
        squire(12, "Squire's Great Sword", 50, 5, {{StatEnum::Strength, 1.2, 65}}, minor, {}, 15,
               0.9, 9, 0.9, 0),
        squire(2, "Squire's Great Axe", 60, 5, {{StatEnum::Strength, 1.3, 75}}, minor, {}, 15, 0.8,
               9, 0.85, 0),
        squire(5, "Squire's Gloves", 25, 5,
               {{StatEnum::Strength, 0.8, 30}, {StatEnum::Dexterity, 0.8, 30}}, minor, {}, 13, 0.9,
               9, 0.9, 8),
        squire(13, "Squire's Wand", 15, 45, {{StatEnum::Intelligence, 0.8, 40}},
               {{StatEnum::Intelligence, 0.8, 40}, {StatEnum::Wisdom, 0.2, 10}}, {}, 10, 0.9, 16,
               0.9, 0),
        squire(6, "Squire's Mace", 38, 5, {{StatEnum::Strength, 0.9, 50}}, minor,
               {{WeaponBonus::DazeOnHit, 5.0}}, 13, 0.9, 9, 0.9, 0),
        squire(4, "Squire's Dagger", 20, 5,
               {{StatEnum::Strength, 0.7, 30}, {StatEnum::Dexterity, 0.6, 20}}, minor,
               {{WeaponBonus::IncreaseCritHitChance, 5.0},
                {WeaponBonus::IncreaseCritHitDamageMultiplier, 1.0},
                {WeaponBonus::BleedOnHit, 5.0}},
               10, 0.9, 9, 0.9, 15),
    };
  }();
  return records;
}

// The rows stand for Bow, LongBow, Staff, Blade and Axe in turn. The lambda exists so that the
// scalings shared by several rows can be named once and dropped after the list is built.
const std::vector<QelWeaponInfo>& GoreWeapons::records() {
  static const std::vector<QelWeaponInfo> records = [] {
    const auto minor = intelligence_tenth();
    // Used by both bows, which otherwise differ only in id, damage (35 and 36) and speed (0 and
    // -10).
    const Scaling bow{{StatEnum::Dexterity, 1.0, 50}, {StatEnum::Strength, 0.3, 20}};
    return std::vector<QelWeaponInfo>{
        make_weapon({3,
                     1,
                     {},
                     {},
                     35,
                     5,
                     bow,
                     minor,
                     {{WeaponBonus::BleedOnHit, 5.0}},
                     20,
                     0.9,
                     9,
                     0.9,
                     0}),
        make_weapon({3,
                     5,
                     {},
                     {},
                     36,
                     5,
                     bow,
                     minor,
                     {{WeaponBonus::BleedOnHit, 5.0}},
                     20,
                     0.9,
                     9,
                     0.9,
                     -10}),
        make_weapon({10,
                     1,
                     {},
                     {},
                     17,
                     50,
                     {{StatEnum::Intelligence, 1.1, 60}},
                     {{StatEnum::Intelligence, 0.8, 45}, {StatEnum::Wisdom, 0.4, 25}},
                     {{WeaponBonus::BasicAttackDazeOnChanneler, 5.0},
                      {WeaponBonus::IncreaseBlock, 5.0},
                      {WeaponBonus::IncreaseSpellBlock, 10.0}},
                     11,
                     0.9,
                     18,
                     0.9,
                     0}),
        make_weapon({11,
                     1,
                     {},
                     {},
                     50,
                     5,
                     {{StatEnum::Strength, 1.1, 60}, {StatEnum::Dexterity, 0.2, 10}},
                     minor,
                     {{WeaponBonus::BleedOnHit, 5.0}},
                     17,
                     0.9,
                     9,
                     0.9,
                     0}),
        make_weapon({2,
                     1,
                     {},
                     {},
                     65,
                     5,
                     {{StatEnum::Strength, 1.5, 90}},
                     minor,
                     {{WeaponBonus::CritGainsLifesteal, 20.0},
                      {WeaponBonus::IncreaseCritHitChance, 5.0},
                      {WeaponBonus::DecreasePhysicalAndMagicalDefense, 20.0}},
                     15,
                     0.8,
                     9,
                     0.85,
                     -15}),
    };
  }();
  return records;
}

// Both weapons spell out their magical scaling, so no shared locals are needed and the vector is
// initialised directly. Eggscalibur lists four bonuses and gets one NoBonus slot; Drumstick lists
// two and gets three.
const std::vector<QelWeaponInfo>& DemonsWeapons::records() {
  static const std::vector<QelWeaponInfo> records{
      make_weapon({12,
                   1,
                   {},
                   {},
                   60,
                   25,
                   {{StatEnum::Strength, 1.2, 75}, {StatEnum::Dexterity, 0.6, 30}},
                   {{StatEnum::Intelligence, 1.0, 50}},
                   {{WeaponBonus::GainPierce, 15.0},
                    {WeaponBonus::BleedOnHit, 5.0},
                    {WeaponBonus::SlowOnHit, 20.0},
                    {WeaponBonus::IncreaseBlock, 5.0}},
                   20,
                   0.85,
                   13,
                   0.9,
                   -8}),
      make_weapon({13,
                   1,
                   {},
                   {},
                   17,
                   50,
                   {{StatEnum::Intelligence, 1.1, 60}},
                   {{StatEnum::Intelligence, 1.0, 55}, {StatEnum::Wisdom, 0.2, 15}},
                   {{WeaponBonus::ConfuseOnHit, 5.0},
                    {WeaponBonus::IncreaseMagicDamageReduceHealingPotency, 5.0}},
                   11,
                   0.9,
                   18,
                   0.9,
                   0}),
  };
  return records;
}

// Light and heavy armor mirror each other: the physical tuple of one is the magic tuple of the
// other, and the evasion goes from 5 through 0 to -5. Types 1 to 3 follow the member order, so
// type is index plus one.
const std::vector<QelArmorInfo>& SquireArmor::records() {
  static const std::vector<QelArmorInfo> records{
      make_armor(1, 0, "Squire's Light Armor", kNone, {20, 1.0, 40}, {65, 1.5, 100}, 5.0, {}),
      make_armor(2, 0, "Squire's Medium Armor", kNone, {40, 1.2, 75}, {40, 1.2, 75}, 0.0, {}),
      make_armor(3, 0, "Squire's Heavy Armor", kNone, {65, 1.5, 100}, {20, 1.0, 40}, -5.0, {}),
  };
  return records;
}

// Uses the same types 1 to 3 as the Squire armor, with id 1 instead of 0 to keep the two sets
// apart. The heavy mail fills all five bonus slots; the light and medium pieces are padded with
// one and two NoBonus entries.
const std::vector<QelArmorInfo>& DemonsArmor::records() {
  static const std::vector<QelArmorInfo> records{
      make_armor(1, 1, {}, {}, {30, 1.2, 60}, {70, 1.8, 120}, 5.0,
                 {{ArmorBonus::IncreaseRecovery, 2.5},
                  {ArmorBonus::IncreaseBurnResistance, 10.0},
                  {ArmorBonus::IncreaseChillResistance, 10.0},
                  {ArmorBonus::DoubleResistWithAnotherBocArmor, 1.4}}),
      make_armor(2, 1, {}, {}, {45, 1.55, 90}, {45, 1.5, 90}, 0.0,
                 {{ArmorBonus::IncreaseBleedResistance, 10.0},
                  {ArmorBonus::GainRetaliate1ChanceOnPhysicalDamage, 4.0},
                  {ArmorBonus::DoubleResistWithAnotherBocArmor, 1.4}}),
      make_armor(3, 1, {}, {}, {70, 1.8, 120}, {30, 1.2, 60}, -5.0,
                 {{ArmorBonus::GainInitiativeAfterBlock, 5.0},
                  {ArmorBonus::IncreasePullResistance, 10.0},
                  {ArmorBonus::IncreasePushResistance, 10.0},
                  {ArmorBonus::DoubleResistWithAnotherBocArmor, 1.4},
                  {ArmorBonus::DecreaseSpeed, 5.0}}),
  };
  return records;
}

// Holds one record, matching the single member NoAccessory that get_default returns.
const std::vector<QelAccessoryInfo>& SquireAccessory::records() {
  static const std::vector<QelAccessoryInfo> records{empty_slot()};
  return records;
}

// Rows four to six share type 1 and id 4, so they carry variants 1, none and 3 and their own
// names. The other rows leave both absent. Their order must follow the three SecondHandPants
// members: speed, evasion, slow.
const std::vector<QelAccessoryInfo>& GoreAccessories::records() {
  static const std::vector<QelAccessoryInfo> records{
      make_accessory(1, 1, {}, {},
                     {{AccessoryBonus::IncreasePhysicalAccuracy, 15.0},
                      {AccessoryBonus::IncreaseMagicalAccuracy, 15.0}}),
      make_accessory(1, 2, {}, {}, {{AccessoryBonus::IncreaseStatusEffectResistance, 15.0}}),
      make_accessory(
          1, 3, {}, {},
          {{AccessoryBonus::IncreaseBlock, 5.0}, {AccessoryBonus::IncreaseSpellBlock, 5.0}}),
      make_accessory(1, 4, 1, "Secondhand Pants (Speed)", {{AccessoryBonus::IncreaseSpeed, 5.0}}),
      make_accessory(1, 4, {}, "Secondhand Pants (Evasion)",
                     {{AccessoryBonus::IncreaseEvasion, 2.5}}),
      make_accessory(1, 4, 3, "Secondhand Pants (Slow)",
                     {{AccessoryBonus::IncreaseSlowResistance, 10.0}}),
      make_accessory(1, 5, {}, {},
                     {{AccessoryBonus::IncreasePhysicalDamage, 15.0},
                      {AccessoryBonus::IncreaseMagicalDamage, 15.0},
                      {AccessoryBonus::DecreasePhysicalAccuracy, 10.0},
                      {AccessoryBonus::DecreaseMagicalAccuracy, 10.0}}),
  };
  return records;
}

// Calls the constructor directly, since make_accessory would pad the scalars to five as well. Code
// that walks bonuses and scalars together must stop at the shorter vector.
const std::vector<QelAccessoryInfo>& DemonAccessory::records() {
  // Only the first two slots carry scalars.
  static const std::vector<QelAccessoryInfo> records{
      QelAccessoryInfo(14, 1, 0,
                       {AccessoryBonus::IncreaseBlindResistance, AccessoryBonus::GainRiposte,
                        AccessoryBonus::NoBonus, AccessoryBonus::NoBonus, AccessoryBonus::NoBonus},
                       {20.0, 5.0})};
  return records;
}

// The focus lists its two NoBonus entries itself because offhand() does not pad; without them it
// would have no slots at all.
const std::vector<QelAccessoryInfo>& SquireOffhand::records() {
  static const std::vector<QelAccessoryInfo> records{
      empty_slot(),
      offhand(
          2, 0, "Squire Shield",
          {{OffhandBonus::IncreaseBlock, 0.1}, {OffhandBonus::IncreaseBlockDamageReduction, 0.2}}),
      offhand(3, 0, "Squire Focus", {{OffhandBonus::NoBonus, 0.0}, {OffhandBonus::NoBonus, 0.0}}),
  };
  return records;
}

// Lists five bonuses, so the record has the full number of slots even without padding. The absent
// name is passed on for both texts.
const std::vector<QelAccessoryInfo>& DemonOffhand::records() {
  static const std::vector<QelAccessoryInfo> records{
      offhand(2, 1, {},
              {{OffhandBonus::GainRiposte, 5.0},
               {OffhandBonus::IncreaseBlock, 10.0},
               {OffhandBonus::IncreaseBlockDamageReduction, 20.0},
               {OffhandBonus::IncreaseSpellBlock, 5.0},
               {OffhandBonus::IncreaseSpellBlockDamageReduction, 5.0}}),
  };
  return records;
}

// Returns enumerators, which convert to SquireWeapons through its implicit constructor. Classes
// without a case get Dagger, among them Thief and Ninja, and so would a newly added class.
// NoWeapon is never a default.
SquireWeapons SquireWeapons::get_default(ClassEnum hero_class) noexcept {
  switch (hero_class) {
    case ClassEnum::Knight:
    case ClassEnum::Pirate:
    case ClassEnum::Paladin:
    case ClassEnum::DarkKnight:
    case ClassEnum::Bard:
      return Sword;
    case ClassEnum::Priest:
    case ClassEnum::Summoner:
      return Staff;
    case ClassEnum::Archer:
    case ClassEnum::SpellBow:
      return Bow;
    case ClassEnum::Legionnaire:
      return LightSpear;
    case ClassEnum::Dragoon:
      return HeavySpear;
    case ClassEnum::DreadKnight:
      return GreatSword;
    case ClassEnum::Berserker:
      return GreatAxe;
    case ClassEnum::Monk:
    case ClassEnum::Shapeshifter:
      return Gloves;
    case ClassEnum::Wizard:
    case ClassEnum::Seer:
    case ClassEnum::Scholar:
    case ClassEnum::Sage:
      return Wand;
    case ClassEnum::Warrior:
      return Mace;
    default:
      return Dagger;
  }
}

// Independent of the weapon choice: Knight and DarkKnight both start with Sword, but only Knight
// gets Shield.
SquireOffhand SquireOffhand::get_default(ClassEnum hero_class) noexcept {
  switch (hero_class) {
    case ClassEnum::Warrior:
    case ClassEnum::Knight:
    case ClassEnum::Legionnaire:
    case ClassEnum::Paladin:
      return Shield;
    default:
      return NoOffhand;
  }
}

// Heavy is the fallback, so a class that should wear something lighter needs its own case.
// Warrior, Dragoon and Berserker reach it this way.
SquireArmor SquireArmor::get_default(ClassEnum hero_class) noexcept {
  switch (hero_class) {
    case ClassEnum::Priest:
    case ClassEnum::Seer:
    case ClassEnum::Wizard:
    case ClassEnum::Monk:
    case ClassEnum::Thief:
    case ClassEnum::Scholar:
    case ClassEnum::Ninja:
    case ClassEnum::Summoner:
    case ClassEnum::Shapeshifter:
    case ClassEnum::Sage:
      return Light;
    case ClassEnum::Archer:
    case ClassEnum::Pirate:
    case ClassEnum::Bard:
    case ClassEnum::SpellBow:
      return Medium;
    default:
      return Heavy;
  }
}

// Takes a class it does not need so that it can be called in the same way as the other get_default
// functions.
SquireAccessory SquireAccessory::get_default(ClassEnum /*hero_class*/) noexcept {
  return NoAccessory;
}

namespace {

// Copies the lists one after another into a new vector. The fold over the comma operator runs from
// left to right, so the argument order is the order of the result. Record must be named by the
// caller, since it cannot be deduced from the lists.
template <class Record, class... Lists>
std::vector<Record> joined_gear(const Lists&... lists) {
  std::vector<Record> all;
  (all.insert(all.end(), lists.begin(), lists.end()), ...);
  return all;
}

// Keeps the order of the records and does not look for duplicates. The 19 weapons give 18 pairs,
// because the empty hand is skipped.
template <class Record>
GearSets::IdNamePairs id_name_pairs(const std::vector<Record>& records) {
  GearSets::IdNamePairs pairs;
  for (const Record& record : records) {
    // Type 0 marks an empty hand or slot, which is no real item to choose.
    if (record.type != 0) {
      pairs.emplace_back(record.unique_id(), record.name());
    }
  }
  return pairs;
}

}  // namespace

// Joined on the first call from 12 Squire, 5 Gore and 2 Demons records. These are copies, so an
// element here has a different address from the one that GearEnum::value() returns.
const std::vector<QelWeaponInfo>& GearSets::get_all_weapons() {
  static const auto all = joined_gear<QelWeaponInfo>(
      SquireWeapons::records(), GoreWeapons::records(), DemonsWeapons::records());
  return all;
}

// Three Squire pieces followed by three Demons pieces.
const std::vector<QelArmorInfo>& GearSets::get_all_armor() {
  static const auto all = joined_gear<QelArmorInfo>(SquireArmor::records(), DemonsArmor::records());
  return all;
}

// Begins with the empty slot, then the shield and focus, then the Demon offhand.
const std::vector<QelAccessoryInfo>& GearSets::get_all_offhands() {
  static const auto all =
      joined_gear<QelAccessoryInfo>(SquireOffhand::records(), DemonOffhand::records());
  return all;
}

// Begins with the empty slot, followed by the seven Gore records and the one Demon record.
const std::vector<QelAccessoryInfo>& GearSets::get_all_accessories() {
  static const auto all = joined_gear<QelAccessoryInfo>(
      SquireAccessory::records(), GoreAccessories::records(), DemonAccessory::records());
  return all;
}

// Names come from the catalog at each call, so a data folder change shows at once.
GearSets::IdNamePairs GearSets::get_all_weapon_id_name_pairs() {
  return id_name_pairs(get_all_weapons());
}
// No armor record has type 0, so all six appear.
GearSets::IdNamePairs GearSets::get_all_armor_id_name_pairs() {
  return id_name_pairs(get_all_armor());
}
// Four records give three pairs, as the empty slot drops out.
GearSets::IdNamePairs GearSets::get_all_offhand_id_name_pairs() {
  return id_name_pairs(get_all_offhands());
}
// Nine records give eight pairs, again without the empty slot.
GearSets::IdNamePairs GearSets::get_all_accessory_id_name_pairs() {
  return id_name_pairs(get_all_accessories());
}

}  // namespace qel
