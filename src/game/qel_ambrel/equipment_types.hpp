/*
 * Turns the equipment numbers of the game API into typed members, and back into numbers. Each kind
 * has a row table in detail pairing names with numbers, and a class in QelTypes whose Value
 * enumerators are positions in that table. NumberedEnum ties the two: a raw number enters through
 * of or from_value, which search the rows, and value reads it back from the member's row. Position
 * and number are separate things, which agree in every table but the accessory bonuses. The
 * assertions at the end stop the build when the member given as last is not the last row.
 */
#pragma once
/// Equipment enumerations as the game API numbers them: item types and bonus-slot codes.

#include "qel_ambrel/game_types.hpp"
#include "qel_ambrel/table_enum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qel {
namespace detail {

/// Raises the ValueError "<value> is not a valid <type name>".
[[noreturn]] void raise_invalid_number(int value, std::string_view type_name);

/// A table enumeration whose rows carry the API's number (`value`). `Derived` names itself in
/// `type_name` for the error of `of`.
template <class Derived, const auto& Rows>
class NumberedEnum : public TableEnum<Derived, Rows> {
 public:
  // The base class depends on the template parameters, so this-> is needed for the compiler to
  // look row() up there. The result is the API number, not the position: 230 for AddToDuelScore,
  // which sits at position 34.
  [[nodiscard]] constexpr int value() const noexcept { return this->row().value; }

  /// The member of that number; a number that names none is a ValueError.
  [[nodiscard]] static Derived of(int value) {
    // The search that may miss runs first, so of and from_value accept the same numbers.
    // WeaponType::of(3) gives Bow; of(14) finds no row and goes on to the raise.
    if (auto found = from_value(value)) {
      return *found;
    }
    // The function is marked noreturn, so no return statement is needed after it. type_name is
    // read from the derived class, which must declare it publicly.
    raise_invalid_number(value, Derived::type_name);
  }
  /// The first member of that number; none on a miss.
  [[nodiscard]] static constexpr std::optional<Derived> from_value(int value) noexcept {
    // Matches on the row's number, not on its position, so a table may have gaps:
    // AccessoryBonus::from_value(34) gives none although a member sits at position 34.
    return TableEnum<Derived, Rows>::find([value](const auto& row) { return row.value == value; });
  }

 protected:
  using TableEnum<Derived, Rows>::TableEnum;
};

// The array length is deduced from the list, so a new row needs no count to be changed. The table
// is passed to NumberedEnum by reference, and inline makes it one object across the program, so
// WeaponType has the same base type wherever the header is included.
inline constexpr std::array kWeaponTypeRows{
    NamedValueRow{"NoWeapon", 0},        NamedValueRow{"OneHandedAxe", 1},
    NamedValueRow{"TwoHandedAxe", 2},    NamedValueRow{"Bow", 3},
    NamedValueRow{"Dagger", 4},          NamedValueRow{"Gloves", 5},
    NamedValueRow{"OneHandedMace", 6},   NamedValueRow{"TwoHandedMace", 7},
    NamedValueRow{"OneHandedSpear", 8},  NamedValueRow{"TwoHandedSpear", 9},
    NamedValueRow{"Staff", 10},          NamedValueRow{"OneHandedSword", 11},
    NamedValueRow{"TwoHandedSword", 12}, NamedValueRow{"Wand", 13},
};

// Zero is a row of its own, so from_value(0) gives NoArmor and not an empty result; only a number
// outside 0 to 3 misses.
inline constexpr std::array kArmorTypeRows{
    NamedValueRow{"NoArmor", 0},
    NamedValueRow{"Light", 1},
    NamedValueRow{"Medium", 2},
    NamedValueRow{"Heavy", 3},
};

// Type numbers have meaning only with their table: 2 is Shield here, Medium among armours and
// TwoHandedAxe among weapons.
inline constexpr std::array kAccessoryTypeRows{
    NamedValueRow{"NoAccessory", 0},
    NamedValueRow{"Accessory", 1},
    NamedValueRow{"Shield", 2},
    NamedValueRow{"Focus", 3},
};

// Codes run from 0 to 30 without a gap, so each equals its row position. A row inserted in the
// middle would shift the later positions, and the Value list has to take the same insertion.
inline constexpr std::array kWeaponBonusRows{
    NamedValueRow{"NoBonus", 0},
    NamedValueRow{"BanishOnHit", 1},
    NamedValueRow{"BleedOnHit", 2},
    NamedValueRow{"BlindOnHit", 3},
    NamedValueRow{"BurnOnHit", 4},
    NamedValueRow{"ChillOnHit", 5},
    NamedValueRow{"ConfuseOnHit", 6},
    NamedValueRow{"DazeOnHit", 7},
    NamedValueRow{"DisarmOnHit", 8},
    NamedValueRow{"FearOnHit", 9},
    NamedValueRow{"IntimidateOnHit", 10},
    NamedValueRow{"PoisonOnHit", 11},
    NamedValueRow{"PullOnHit", 12},
    NamedValueRow{"PushOnHit", 13},
    NamedValueRow{"SilenceOnHit", 14},
    NamedValueRow{"SleepOnHit", 15},
    NamedValueRow{"SlowOnHit", 16},
    NamedValueRow{"StunOnHit", 17},
    NamedValueRow{"TauntHit", 18},
    NamedValueRow{"BasicAttackDazeOnChanneler", 19},
    NamedValueRow{"IncreaseBlock", 20},
    NamedValueRow{"IncreaseSpellBlock", 21},
    NamedValueRow{"IncreaseCritHitDamageMultiplier", 22},
    NamedValueRow{"IncreaseCritHitChance", 23},
    NamedValueRow{"CritGainsLifesteal", 24},
    NamedValueRow{"GainPierce", 25},
    NamedValueRow{"IncreaseBlockDamageReduction", 26},
    NamedValueRow{"IncreaseSpellBlockDamageReduction", 27},
    NamedValueRow{"IncreaseMagicDamageReduceHealingPotency", 28},
    NamedValueRow{"IncreaseHealingPotencyReduceMagicDamage", 29},
    NamedValueRow{"DecreasePhysicalAndMagicalDefense", 30},
};

// The DoubleBonuses codes are not one block: 37 and 38, then 42 to 53, with 39 to 41 used for
// other bonuses. A range test from 37 to 53 would therefore catch
// GainRetaliate1ChanceOnPhysicalDamage, GainInitiativeAfterBlock and IncreaseRecovery as well.
inline constexpr std::array kArmorBonusRows{
    NamedValueRow{"NoBonus", 0},
    NamedValueRow{"IncreaseBlock", 1},
    NamedValueRow{"IncreaseSpellBlock", 2},
    NamedValueRow{"IncreaseBlockDamageReduction", 3},
    NamedValueRow{"IncreaseSpellBlockDamageReduction", 4},
    NamedValueRow{"IncreasePhysicalAccuracy", 5},
    NamedValueRow{"IncreaseMagicalAccuracy", 6},
    NamedValueRow{"IncreaseSpeed", 7},
    NamedValueRow{"IncreaseEvasion", 8},
    NamedValueRow{"IncreaseStatusEffectResistance", 9},
    NamedValueRow{"IncreaseBanishResistance", 10},
    NamedValueRow{"IncreaseBleedResistance", 11},
    NamedValueRow{"IncreaseBlindResistance", 12},
    NamedValueRow{"IncreaseBurnResistance", 13},
    NamedValueRow{"IncreaseChillResistance", 14},
    NamedValueRow{"IncreaseConfuseResistance", 15},
    NamedValueRow{"IncreaseDazeResistance", 16},
    NamedValueRow{"IncreaseDisarmResistance", 17},
    NamedValueRow{"IncreaseFearResistance", 18},
    NamedValueRow{"IncreaseIntimidateResistance", 19},
    NamedValueRow{"IncreasePoisonResistance", 20},
    NamedValueRow{"IncreasePullResistance", 21},
    NamedValueRow{"IncreasePushResistance", 22},
    NamedValueRow{"IncreaseSilenceResistance", 23},
    NamedValueRow{"IncreaseSleepResistance", 24},
    NamedValueRow{"IncreaseSlowResistance", 25},
    NamedValueRow{"IncreaseStunResistance", 26},
    NamedValueRow{"IncreaseTauntResistance", 27},
    NamedValueRow{"IncreaseCriticalHitMultiplier", 28},
    NamedValueRow{"IncreasePhysicalDefense", 29},
    NamedValueRow{"IncreaseMagicalDefense", 30},
    NamedValueRow{"DecreasePhysicalAccuracy", 31},
    NamedValueRow{"DecreaseMagicalAccuracy", 32},
    NamedValueRow{"IncreasePhysicalDamage", 33},
    NamedValueRow{"IncreaseMagicalDamage", 34},
    NamedValueRow{"GainRiposte", 35},
    NamedValueRow{"DoubleResistWithAnotherBocArmor", 36},
    NamedValueRow{"DoubleBonusesWhenEquippedWithOffhand", 37},
    NamedValueRow{"DoubleBonusesWhenEquippedWith1HSword", 38},
    NamedValueRow{"GainRetaliate1ChanceOnPhysicalDamage", 39},
    NamedValueRow{"GainInitiativeAfterBlock", 40},
    NamedValueRow{"IncreaseRecovery", 41},
    NamedValueRow{"DoubleBonusesWhenEquippedWith2HSword", 42},
    NamedValueRow{"DoubleBonusesWhenEquippedWith1HAxe", 43},
    NamedValueRow{"DoubleBonusesWhenEquippedWith2HAxe", 44},
    NamedValueRow{"DoubleBonusesWhenEquippedWith1HMace", 45},
    NamedValueRow{"DoubleBonusesWhenEquippedWith2HMace", 46},
    NamedValueRow{"DoubleBonusesWhenEquippedWith1HSpear", 47},
    NamedValueRow{"DoubleBonusesWhenEquippedWith2HSpear", 48},
    NamedValueRow{"DoubleBonusesWhenEquippedWithWand", 49},
    NamedValueRow{"DoubleBonusesWhenEquippedWithStaff", 50},
    NamedValueRow{"DoubleBonusesWhenEquippedWithGloves", 51},
    NamedValueRow{"DoubleBonusesWhenEquippedWithBow", 52},
    NamedValueRow{"DoubleBonusesWhenEquippedWithDagger", 53},
    NamedValueRow{"DecreaseSpeed", 54},
};

// Codes here must not be read with the armour table: from IncreaseSpeed to GainRiposte each is two
// lower, so 10 is IncreaseBlindResistance here and IncreaseBanishResistance there. After 33 the
// numbers jump to 230, so position and code part ways from AddToDuelScore on.
inline constexpr std::array kAccessoryBonusRows{
    NamedValueRow{"NoBonus", 0},
    NamedValueRow{"IncreasePhysicalAccuracy", 1},
    NamedValueRow{"IncreaseMagicalAccuracy", 2},
    NamedValueRow{"IncreaseBlock", 3},
    NamedValueRow{"IncreaseSpellBlock", 4},
    NamedValueRow{"IncreaseSpeed", 5},
    NamedValueRow{"IncreaseEvasion", 6},
    NamedValueRow{"IncreaseStatusEffectResistance", 7},
    NamedValueRow{"IncreaseBanishResistance", 8},
    NamedValueRow{"IncreaseBleedResistance", 9},
    NamedValueRow{"IncreaseBlindResistance", 10},
    NamedValueRow{"IncreaseBurnResistance", 11},
    NamedValueRow{"IncreaseChillResistance", 12},
    NamedValueRow{"IncreaseConfuseResistance", 13},
    NamedValueRow{"IncreaseDazeResistance", 14},
    NamedValueRow{"IncreaseDisarmResistance", 15},
    NamedValueRow{"IncreaseFearResistance", 16},
    NamedValueRow{"IncreaseIntimidateResistance", 17},
    NamedValueRow{"IncreasePoisonResistance", 18},
    NamedValueRow{"IncreasePullResistance", 19},
    NamedValueRow{"IncreasePushResistance", 20},
    NamedValueRow{"IncreaseSilenceResistance", 21},
    NamedValueRow{"IncreaseSleepResistance", 22},
    NamedValueRow{"IncreaseSlowResistance", 23},
    NamedValueRow{"IncreaseStunResistance", 24},
    NamedValueRow{"IncreaseTauntResistance", 25},
    NamedValueRow{"IncreaseCriticalHitMultiplier", 26},
    NamedValueRow{"IncreasePhysicalDefense", 27},
    NamedValueRow{"IncreaseMagicalDefense", 28},
    NamedValueRow{"DecreasePhysicalAccuracy", 29},
    NamedValueRow{"DecreaseMagicalAccuracy", 30},
    NamedValueRow{"IncreasePhysicalDamage", 31},
    NamedValueRow{"IncreaseMagicalDamage", 32},
    NamedValueRow{"GainRiposte", 33},
    NamedValueRow{"AddToDuelScore", 230},
    NamedValueRow{"GainRollAddedToDuelScore", 231},
    NamedValueRow{"GainChanceForBackgroundMatchDefendingDuelChampion", 232},
    NamedValueRow{"AddXtoDuelScoreWhenDefendingDuelChampion", 233},
    NamedValueRow{"GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion", 234},
};

// Block and spell block are each followed by their damage reduction, unlike in the armour table: 2
// is IncreaseBlockDamageReduction here but IncreaseSpellBlock there.
inline constexpr std::array kOffhandBonusRows{
    NamedValueRow{"NoBonus", 0},
    NamedValueRow{"IncreaseBlock", 1},
    NamedValueRow{"IncreaseBlockDamageReduction", 2},
    NamedValueRow{"IncreaseSpellBlock", 3},
    NamedValueRow{"IncreaseSpellBlockDamageReduction", 4},
    NamedValueRow{"GainRiposte", 5},
};

}  // namespace detail

namespace QelTypes {

/// A weapon's type number.
class WeaponType : public detail::NumberedEnum<WeaponType, detail::kWeaponTypeRows> {
 public:
  static constexpr std::string_view type_name = "WeaponType";
  // The enumerators carry no explicit numbers, so they count up from 0 and stand for row
  // positions. Their order has to be the order of kWeaponTypeRows, or a member would give another
  // row's name and number.
  enum Value : std::uint8_t {
    NoWeapon,
    OneHandedAxe,
    TwoHandedAxe,
    Bow,
    Dagger,
    Gloves,
    OneHandedMace,
    TwoHandedMace,
    OneHandedSpear,
    TwoHandedSpear,
    Staff,
    OneHandedSword,
    TwoHandedSword,
    Wand,
  };
  // Left implicit so that WeaponType::Bow can be used where a WeaponType is expected. A plain int
  // does not convert to Value, so an API number is not accepted here and has to pass through of or
  // from_value.
  constexpr WeaponType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  // Gives the position back as an enumerator, which lets a member be used directly in a switch.
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An armour's type number.
class ArmorType : public detail::NumberedEnum<ArmorType, detail::kArmorTypeRows> {
 public:
  static constexpr std::string_view type_name = "ArmorType";
  enum Value : std::uint8_t {
    NoArmor,
    Light,
    Medium,
    Heavy,
  };
  constexpr ArmorType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An accessory's or off-hand's type number.
class AccessoryType : public detail::NumberedEnum<AccessoryType, detail::kAccessoryTypeRows> {
 public:
  static constexpr std::string_view type_name = "AccessoryType";
  enum Value : std::uint8_t {
    NoAccessory,
    Accessory,
    Shield,
    Focus,
  };
  constexpr AccessoryType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// A weapon bonus slot's code.
class WeaponBonus : public detail::NumberedEnum<WeaponBonus, detail::kWeaponBonusRows> {
 public:
  static constexpr std::string_view type_name = "WeaponBonus";
  // An unscoped enum inside a class puts its names in that class only, so NoBonus and
  // IncreaseBlock can appear in all four bonus types. The codes behind a shared name differ:
  // IncreaseBlock is 20 here, 1 for armour, 3 for accessories and 1 for off-hands.
  enum Value : std::uint8_t {
    NoBonus,
    BanishOnHit,
    BleedOnHit,
    BlindOnHit,
    BurnOnHit,
    ChillOnHit,
    ConfuseOnHit,
    DazeOnHit,
    DisarmOnHit,
    FearOnHit,
    IntimidateOnHit,
    PoisonOnHit,
    PullOnHit,
    PushOnHit,
    SilenceOnHit,
    SleepOnHit,
    SlowOnHit,
    StunOnHit,
    TauntHit,
    BasicAttackDazeOnChanneler,
    IncreaseBlock,
    IncreaseSpellBlock,
    IncreaseCritHitDamageMultiplier,
    IncreaseCritHitChance,
    CritGainsLifesteal,
    GainPierce,
    IncreaseBlockDamageReduction,
    IncreaseSpellBlockDamageReduction,
    IncreaseMagicDamageReduceHealingPotency,
    IncreaseHealingPotencyReduceMagicDamage,
    DecreasePhysicalAndMagicalDefense,
  };
  constexpr WeaponBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An armour bonus slot's code.
class ArmorBonus : public detail::NumberedEnum<ArmorBonus, detail::kArmorBonusRows> {
 public:
  static constexpr std::string_view type_name = "ArmorBonus";
  // These 55 members, at positions 0 to 54, must line up with kArmorBonusRows one by one. A new
  // member goes at the same place in both lists.
  enum Value : std::uint8_t {
    NoBonus,
    IncreaseBlock,
    IncreaseSpellBlock,
    IncreaseBlockDamageReduction,
    IncreaseSpellBlockDamageReduction,
    IncreasePhysicalAccuracy,
    IncreaseMagicalAccuracy,
    IncreaseSpeed,
    IncreaseEvasion,
    IncreaseStatusEffectResistance,
    IncreaseBanishResistance,
    IncreaseBleedResistance,
    IncreaseBlindResistance,
    IncreaseBurnResistance,
    IncreaseChillResistance,
    IncreaseConfuseResistance,
    IncreaseDazeResistance,
    IncreaseDisarmResistance,
    IncreaseFearResistance,
    IncreaseIntimidateResistance,
    IncreasePoisonResistance,
    IncreasePullResistance,
    IncreasePushResistance,
    IncreaseSilenceResistance,
    IncreaseSleepResistance,
    IncreaseSlowResistance,
    IncreaseStunResistance,
    IncreaseTauntResistance,
    IncreaseCriticalHitMultiplier,
    IncreasePhysicalDefense,
    IncreaseMagicalDefense,
    DecreasePhysicalAccuracy,
    DecreaseMagicalAccuracy,
    IncreasePhysicalDamage,
    IncreaseMagicalDamage,
    GainRiposte,
    DoubleResistWithAnotherBocArmor,
    DoubleBonusesWhenEquippedWithOffhand,
    DoubleBonusesWhenEquippedWith1HSword,
    GainRetaliate1ChanceOnPhysicalDamage,
    GainInitiativeAfterBlock,
    IncreaseRecovery,
    DoubleBonusesWhenEquippedWith2HSword,
    DoubleBonusesWhenEquippedWith1HAxe,
    DoubleBonusesWhenEquippedWith2HAxe,
    DoubleBonusesWhenEquippedWith1HMace,
    DoubleBonusesWhenEquippedWith2HMace,
    DoubleBonusesWhenEquippedWith1HSpear,
    DoubleBonusesWhenEquippedWith2HSpear,
    DoubleBonusesWhenEquippedWithWand,
    DoubleBonusesWhenEquippedWithStaff,
    DoubleBonusesWhenEquippedWithGloves,
    DoubleBonusesWhenEquippedWithBow,
    DoubleBonusesWhenEquippedWithDagger,
    DecreaseSpeed,
  };
  constexpr ArmorBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An accessory bonus slot's code (the duel-score codes start at 230).
class AccessoryBonus : public detail::NumberedEnum<AccessoryBonus, detail::kAccessoryBonusRows> {
 public:
  static constexpr std::string_view type_name = "AccessoryBonus";
  enum Value : std::uint8_t {
    NoBonus,
    IncreasePhysicalAccuracy,
    IncreaseMagicalAccuracy,
    IncreaseBlock,
    IncreaseSpellBlock,
    IncreaseSpeed,
    IncreaseEvasion,
    IncreaseStatusEffectResistance,
    IncreaseBanishResistance,
    IncreaseBleedResistance,
    IncreaseBlindResistance,
    IncreaseBurnResistance,
    IncreaseChillResistance,
    IncreaseConfuseResistance,
    IncreaseDazeResistance,
    IncreaseDisarmResistance,
    IncreaseFearResistance,
    IncreaseIntimidateResistance,
    IncreasePoisonResistance,
    IncreasePullResistance,
    IncreasePushResistance,
    IncreaseSilenceResistance,
    IncreaseSleepResistance,
    IncreaseSlowResistance,
    IncreaseStunResistance,
    IncreaseTauntResistance,
    IncreaseCriticalHitMultiplier,
    IncreasePhysicalDefense,
    IncreaseMagicalDefense,
    DecreasePhysicalAccuracy,
    DecreaseMagicalAccuracy,
    IncreasePhysicalDamage,
    IncreaseMagicalDamage,
    GainRiposte,
    // Position 34, code 230. Converting the member to an integer gives 34, so code that needs the
    // API's number has to call value().
    AddToDuelScore,
    GainRollAddedToDuelScore,
    GainChanceForBackgroundMatchDefendingDuelChampion,
    AddXtoDuelScoreWhenDefendingDuelChampion,
    GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion,
  };
  // A cast such as static_cast<Value>(230) compiles, since 230 fits in the byte, but it would name
  // position 230 in a table of 39 rows. from_value(230) is the way to AddToDuelScore.
  constexpr AccessoryBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// A shield bonus slot's code.
class OffhandBonus : public detail::NumberedEnum<OffhandBonus, detail::kOffhandBonusRows> {
 public:
  static constexpr std::string_view type_name = "OffhandBonus";
  // The order follows kOffhandBonusRows, not the armour list, so the two damage reductions stand
  // at 2 and 4 here.
  enum Value : std::uint8_t {
    NoBonus,
    IncreaseBlock,
    IncreaseBlockDamageReduction,
    IncreaseSpellBlock,
    IncreaseSpellBlockDamageReduction,
    GainRiposte,
  };
  constexpr OffhandBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

// Each assertion takes the last enumerator and its name: its position plus one must equal the row
// count, and the row there must bear that name. For Wand that is 13 + 1 = 14 rows. Two rows
// swapped in the middle would still pass, so their order has to be kept by hand.
static_assert(rows_follow_values<WeaponType>(WeaponType::Wand, "Wand"));
static_assert(rows_follow_values<ArmorType>(ArmorType::Heavy, "Heavy"));
static_assert(rows_follow_values<AccessoryType>(AccessoryType::Focus, "Focus"));
static_assert(rows_follow_values<WeaponBonus>(WeaponBonus::DecreasePhysicalAndMagicalDefense,
                                              "DecreasePhysicalAndMagicalDefense"));
static_assert(rows_follow_values<ArmorBonus>(ArmorBonus::DecreaseSpeed, "DecreaseSpeed"));
// The check counts positions, not codes: the last member is at 38 and the table has 39 rows,
// although its code is 234.
static_assert(rows_follow_values<AccessoryBonus>(
    AccessoryBonus::GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion,
    "GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion"));
static_assert(rows_follow_values<OffhandBonus>(OffhandBonus::GainRiposte, "GainRiposte"));

}  // namespace QelTypes
}  // namespace qel
