/*
 * Builds the equipment enumerations, where one X-macro list supplies both a constexpr row table
 * and the enumerators of a small value class. A number from the API enters through of or
 * from_value, which scan the rows for it, and leaves through value(), which reads it back from the
 * member's row. Inside the program a member converts to and from the nested Value enum by its row
 * position. Position and API number are separate things: they agree in most of the lists here but
 * part ways in the accessory bonuses, whose codes jump from 33 to 230.
 */
#pragma once
/// Equipment enumerations as the game API numbers them: item types and bonus-slot codes.

#include "game/rules/game_types.hpp"
#include "game/rules/table_enum.hpp"
#include "support/enum_list.hpp"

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
  // Reads the number from the member's row instead of converting the enumerator, so it stays right
  // where numbers and positions differ. The this-> is needed because row() lives in a base that
  // depends on the template parameters.
  [[nodiscard]] constexpr int value() const noexcept { return this->row().value; }

  /// The member of that number; a number that names none is a ValueError.
  [[nodiscard]] static Derived of(int value) {
    // The lookup is shared with from_value, so both accept exactly the same numbers and differ
    // only in how they report a miss.
    if (auto found = from_value(value)) {
      return *found;
    }
    // Does not return, so no value is needed after it. Being an ordinary function, it also keeps a
    // failing lookup out of constant expressions; from_value is the one to use there.
    raise_invalid_number(value, Derived::type_name);
  }
  /// The first member of that number; none on a miss.
  [[nodiscard]] static constexpr std::optional<Derived> from_value(int value) noexcept {
    // Walks the rows comparing API numbers, so gaps in the numbering need no special case:
    // accessory bonus 34 matches no row and gives none, while 230 matches. The cost grows with the
    // length of the list, at most 55 rows in this header.
    return TableEnum<Derived, Rows>::find([value](const auto& row) { return row.value == value; });
  }

 protected:
  using TableEnum<Derived, Rows>::TableEnum;
};

// Each enumeration is one list, `X(Member, value)`, in declaration order, expanded into both
// its rows and its class's `Value` enumerators.

#define QEL_WEAPON_TYPE_MEMBERS(X) \
  X(NoWeapon, 0)                   \
  X(OneHandedAxe, 1)               \
  X(TwoHandedAxe, 2)               \
  X(Bow, 3)                        \
  X(Dagger, 4)                     \
  X(Gloves, 5)                     \
  X(OneHandedMace, 6)              \
  X(TwoHandedMace, 7)              \
  X(OneHandedSpear, 8)             \
  X(TwoHandedSpear, 9)             \
  X(Staff, 10)                     \
  X(OneHandedSword, 11)            \
  X(TwoHandedSword, 12)            \
  X(Wand, 13)
// The class below takes this array as a reference template argument, which calls for an object
// with static storage. Declaring it inline gives one array across all translation units, so
// WeaponType has the same base class in each of them. to_array deduces the length, so a new list
// entry needs no count changed.
inline constexpr auto kWeaponTypeRows =
    std::to_array<NamedValueRow>({QEL_WEAPON_TYPE_MEMBERS(QEL_NAMED_ROW)});

// Order matters as well as the numbers: the class converts by position. These run from 0 without
// gaps, so Heavy is both position 3 and number 3; a row inserted in the middle would shift the
// positions after it but leave their API numbers alone.
#define QEL_ARMOR_TYPE_MEMBERS(X) \
  X(NoArmor, 0)                   \
  X(Light, 1)                     \
  X(Medium, 2)                    \
  X(Heavy, 3)
// NamedValueRow is spelled out because to_array cannot deduce an element type from bare braced
// rows.
inline constexpr auto kArmorTypeRows =
    std::to_array<NamedValueRow>({QEL_ARMOR_TYPE_MEMBERS(QEL_NAMED_ROW)});

// Shield and Focus share this numbering with Accessory, so one type number tells off-hand pieces
// and ordinary accessories apart.
#define QEL_ACCESSORY_TYPE_MEMBERS(X) \
  X(NoAccessory, 0)                   \
  X(Accessory, 1)                     \
  X(Shield, 2)                        \
  X(Focus, 3)
// Passing the list macro another macro as X is what turns the same entries into rows here and into
// enumerators in the class, so the two cannot drift apart.
inline constexpr auto kAccessoryTypeRows =
    std::to_array<NamedValueRow>({QEL_ACCESSORY_TYPE_MEMBERS(QEL_NAMED_ROW)});

// Codes mean something only within their own list. IncreaseBlock is 20 here, 1 for armour, 3 for
// accessories and 1 for off-hands, so a code has to be looked up in the enumeration of the slot it
// came from.
#define QEL_WEAPON_BONUS_MEMBERS(X)              \
  X(NoBonus, 0)                                  \
  X(BanishOnHit, 1)                              \
  X(BleedOnHit, 2)                               \
  X(BlindOnHit, 3)                               \
  X(BurnOnHit, 4)                                \
  X(ChillOnHit, 5)                               \
  X(ConfuseOnHit, 6)                             \
  X(DazeOnHit, 7)                                \
  X(DisarmOnHit, 8)                              \
  X(FearOnHit, 9)                                \
  X(IntimidateOnHit, 10)                         \
  X(PoisonOnHit, 11)                             \
  X(PullOnHit, 12)                               \
  X(PushOnHit, 13)                               \
  X(SilenceOnHit, 14)                            \
  X(SleepOnHit, 15)                              \
  X(SlowOnHit, 16)                               \
  X(StunOnHit, 17)                               \
  X(TauntHit, 18)                                \
  X(BasicAttackDazeOnChanneler, 19)              \
  X(IncreaseBlock, 20)                           \
  X(IncreaseSpellBlock, 21)                      \
  X(IncreaseCritHitDamageMultiplier, 22)         \
  X(IncreaseCritHitChance, 23)                   \
  X(CritGainsLifesteal, 24)                      \
  X(GainPierce, 25)                              \
  X(IncreaseBlockDamageReduction, 26)            \
  X(IncreaseSpellBlockDamageReduction, 27)       \
  X(IncreaseMagicDamageReduceHealingPotency, 28) \
  X(IncreaseHealingPotencyReduceMagicDamage, 29) \
  X(DecreasePhysicalAndMagicalDefense, 30)
// The member name repeated in several lists, such as NoBonus, causes no clash, because each table
// has its own name and the enumerators are scoped by their class.
inline constexpr auto kWeaponBonusRows =
    std::to_array<NamedValueRow>({QEL_WEAPON_BONUS_MEMBERS(QEL_NAMED_ROW)});

// The resistances from Banish (10) to Taunt (27) follow the order of the weapon on-hit effects 1
// to 18, nine higher: BurnOnHit is 4 and IncreaseBurnResistance is 13. The
// DoubleBonusesWhenEquippedWith codes are not one run: 37 and 38 come first, 39 to 41 are other
// bonuses, and the rest are 42 to 53, so a single range test would take in the wrong members.
#define QEL_ARMOR_BONUS_MEMBERS(X)            \
  X(NoBonus, 0)                               \
  X(IncreaseBlock, 1)                         \
  X(IncreaseSpellBlock, 2)                    \
  X(IncreaseBlockDamageReduction, 3)          \
  X(IncreaseSpellBlockDamageReduction, 4)     \
  X(IncreasePhysicalAccuracy, 5)              \
  X(IncreaseMagicalAccuracy, 6)               \
  X(IncreaseSpeed, 7)                         \
  X(IncreaseEvasion, 8)                       \
  X(IncreaseStatusEffectResistance, 9)        \
  X(IncreaseBanishResistance, 10)             \
  X(IncreaseBleedResistance, 11)              \
  X(IncreaseBlindResistance, 12)              \
  X(IncreaseBurnResistance, 13)               \
  X(IncreaseChillResistance, 14)              \
  X(IncreaseConfuseResistance, 15)            \
  X(IncreaseDazeResistance, 16)               \
  X(IncreaseDisarmResistance, 17)             \
  X(IncreaseFearResistance, 18)               \
  X(IncreaseIntimidateResistance, 19)         \
  X(IncreasePoisonResistance, 20)             \
  X(IncreasePullResistance, 21)               \
  X(IncreasePushResistance, 22)               \
  X(IncreaseSilenceResistance, 23)            \
  X(IncreaseSleepResistance, 24)              \
  X(IncreaseSlowResistance, 25)               \
  X(IncreaseStunResistance, 26)               \
  X(IncreaseTauntResistance, 27)              \
  X(IncreaseCriticalHitMultiplier, 28)        \
  X(IncreasePhysicalDefense, 29)              \
  X(IncreaseMagicalDefense, 30)               \
  X(DecreasePhysicalAccuracy, 31)             \
  X(DecreaseMagicalAccuracy, 32)              \
  X(IncreasePhysicalDamage, 33)               \
  X(IncreaseMagicalDamage, 34)                \
  X(GainRiposte, 35)                          \
  X(DoubleResistWithAnotherBocArmor, 36)      \
  X(DoubleBonusesWhenEquippedWithOffhand, 37) \
  X(DoubleBonusesWhenEquippedWith1HSword, 38) \
  X(GainRetaliate1ChanceOnPhysicalDamage, 39) \
  X(GainInitiativeAfterBlock, 40)             \
  X(IncreaseRecovery, 41)                     \
  X(DoubleBonusesWhenEquippedWith2HSword, 42) \
  X(DoubleBonusesWhenEquippedWith1HAxe, 43)   \
  X(DoubleBonusesWhenEquippedWith2HAxe, 44)   \
  X(DoubleBonusesWhenEquippedWith1HMace, 45)  \
  X(DoubleBonusesWhenEquippedWith2HMace, 46)  \
  X(DoubleBonusesWhenEquippedWith1HSpear, 47) \
  X(DoubleBonusesWhenEquippedWith2HSpear, 48) \
  X(DoubleBonusesWhenEquippedWithWand, 49)    \
  X(DoubleBonusesWhenEquippedWithStaff, 50)   \
  X(DoubleBonusesWhenEquippedWithGloves, 51)  \
  X(DoubleBonusesWhenEquippedWithBow, 52)     \
  X(DoubleBonusesWhenEquippedWithDagger, 53)  \
  X(DecreaseSpeed, 54)
// With 55 rows this is the longest table in the header, numbered 0 to 54 without gaps.
inline constexpr auto kArmorBonusRows =
    std::to_array<NamedValueRow>({QEL_ARMOR_BONUS_MEMBERS(QEL_NAMED_ROW)});

// From IncreaseSpeed (5) to GainRiposte (33) the codes are two below the armour codes of the same
// names, but the first four are ordered differently: accuracy is 1 and 2 here, block 3 and 4,
// while armour has block first. Numbers 34 to 229 name no member.
#define QEL_ACCESSORY_BONUS_MEMBERS(X)                      \
  X(NoBonus, 0)                                             \
  X(IncreasePhysicalAccuracy, 1)                            \
  X(IncreaseMagicalAccuracy, 2)                             \
  X(IncreaseBlock, 3)                                       \
  X(IncreaseSpellBlock, 4)                                  \
  X(IncreaseSpeed, 5)                                       \
  X(IncreaseEvasion, 6)                                     \
  X(IncreaseStatusEffectResistance, 7)                      \
  X(IncreaseBanishResistance, 8)                            \
  X(IncreaseBleedResistance, 9)                             \
  X(IncreaseBlindResistance, 10)                            \
  X(IncreaseBurnResistance, 11)                             \
  X(IncreaseChillResistance, 12)                            \
  X(IncreaseConfuseResistance, 13)                          \
  X(IncreaseDazeResistance, 14)                             \
  X(IncreaseDisarmResistance, 15)                           \
  X(IncreaseFearResistance, 16)                             \
  X(IncreaseIntimidateResistance, 17)                       \
  X(IncreasePoisonResistance, 18)                           \
  X(IncreasePullResistance, 19)                             \
  X(IncreasePushResistance, 20)                             \
  X(IncreaseSilenceResistance, 21)                          \
  X(IncreaseSleepResistance, 22)                            \
  X(IncreaseSlowResistance, 23)                             \
  X(IncreaseStunResistance, 24)                             \
  X(IncreaseTauntResistance, 25)                            \
  X(IncreaseCriticalHitMultiplier, 26)                      \
  X(IncreasePhysicalDefense, 27)                            \
  X(IncreaseMagicalDefense, 28)                             \
  X(DecreasePhysicalAccuracy, 29)                           \
  X(DecreaseMagicalAccuracy, 30)                            \
  X(IncreasePhysicalDamage, 31)                             \
  X(IncreaseMagicalDamage, 32)                              \
  X(GainRiposte, 33)                                        \
  X(AddToDuelScore, 230)                                    \
  X(GainRollAddedToDuelScore, 231)                          \
  X(GainChanceForBackgroundMatchDefendingDuelChampion, 232) \
  X(AddXtoDuelScoreWhenDefendingDuelChampion, 233)          \
  X(GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion, 234)
// The table has 39 rows at positions 0 to 38, far fewer than its largest number, 234, so an API
// number must not be used as an index into it.
inline constexpr auto kAccessoryBonusRows =
    std::to_array<NamedValueRow>({QEL_ACCESSORY_BONUS_MEMBERS(QEL_NAMED_ROW)});

// Close to the start of the armour list but not the same: 2 is IncreaseBlockDamageReduction here
// and IncreaseSpellBlock there, and 3 differs as well, while 1 and 4 agree.
#define QEL_OFFHAND_BONUS_MEMBERS(X)      \
  X(NoBonus, 0)                           \
  X(IncreaseBlock, 1)                     \
  X(IncreaseBlockDamageReduction, 2)      \
  X(IncreaseSpellBlock, 3)                \
  X(IncreaseSpellBlockDamageReduction, 4) \
  X(GainRiposte, 5)
// The table can hold members of the same name as other tables because lookups compare the number
// within this array alone.
inline constexpr auto kOffhandBonusRows =
    std::to_array<NamedValueRow>({QEL_OFFHAND_BONUS_MEMBERS(QEL_NAMED_ROW)});

}  // namespace detail

namespace QelTypes {

/// A weapon's type number.
class WeaponType : public detail::NumberedEnum<WeaponType, detail::kWeaponTypeRows> {
 public:
  // Read by of in the base class. Function bodies of a template are compiled when used, so the
  // base can refer to this member although the derived class is still incomplete where the base is
  // named.
  static constexpr std::string_view type_name = "WeaponType";
  // Unscoped but nested, so a member is written WeaponType::Bow and its enumerators stay out of
  // the surrounding namespace.
  enum Value : std::uint8_t { QEL_WEAPON_TYPE_MEMBERS(QEL_ENUMERATOR) };
  // Left implicit so that a plain enumerator can be passed or returned where a WeaponType is
  // expected.
  constexpr WeaponType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  // Casts the row index, which relies on enumerators and rows coming from the same list in the
  // same order. Being implicit, it lets a WeaponType be switched over its enumerators.
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An armour's type number.
class ArmorType : public detail::NumberedEnum<ArmorType, detail::kArmorTypeRows> {
 public:
  static constexpr std::string_view type_name = "ArmorType";
  enum Value : std::uint8_t { QEL_ARMOR_TYPE_MEMBERS(QEL_ENUMERATOR) };
  constexpr ArmorType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  // An ArmorType used as an integer also passes through here and yields the position. It happens
  // to equal the API number in this list, but value() is what guarantees that number.
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An accessory's or off-hand's type number.
class AccessoryType : public detail::NumberedEnum<AccessoryType, detail::kAccessoryTypeRows> {
 public:
  // This text ends up in the error message, so a rename of the class has to be repeated here by
  // hand.
  static constexpr std::string_view type_name = "AccessoryType";
  enum Value : std::uint8_t { QEL_ACCESSORY_TYPE_MEMBERS(QEL_ENUMERATOR) };
  constexpr AccessoryType(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// A weapon bonus slot's code.
class WeaponBonus : public detail::NumberedEnum<WeaponBonus, detail::kWeaponBonusRows> {
 public:
  static constexpr std::string_view type_name = "WeaponBonus";
  enum Value : std::uint8_t { QEL_WEAPON_BONUS_MEMBERS(QEL_ENUMERATOR) };
  constexpr WeaponBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An armour bonus slot's code.
class ArmorBonus : public detail::NumberedEnum<ArmorBonus, detail::kArmorBonusRows> {
 public:
  static constexpr std::string_view type_name = "ArmorBonus";
  // One byte is enough because 55 positions fit well below its limit of 255.
  enum Value : std::uint8_t { QEL_ARMOR_BONUS_MEMBERS(QEL_ENUMERATOR) };
  constexpr ArmorBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// An accessory bonus slot's code (the duel-score codes start at 230).
class AccessoryBonus : public detail::NumberedEnum<AccessoryBonus, detail::kAccessoryBonusRows> {
 public:
  static constexpr std::string_view type_name = "AccessoryBonus";
  enum Value : std::uint8_t { QEL_ACCESSORY_BONUS_MEMBERS(QEL_ENUMERATOR) };
  constexpr AccessoryBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  // Position and code differ here: of(230) finds AddToDuelScore at index 34, so this conversion
  // gives position 34 while value() gives 230. Sending the converted number to the API would name
  // no accessory bonus.
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

/// A shield bonus slot's code.
class OffhandBonus : public detail::NumberedEnum<OffhandBonus, detail::kOffhandBonusRows> {
 public:
  static constexpr std::string_view type_name = "OffhandBonus";
  enum Value : std::uint8_t { QEL_OFFHAND_BONUS_MEMBERS(QEL_ENUMERATOR) };
  constexpr OffhandBonus(Value v) noexcept : NumberedEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
};

}  // namespace QelTypes
}  // namespace qel
