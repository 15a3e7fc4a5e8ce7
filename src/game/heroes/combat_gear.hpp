/*
 * Gives each gear set a small enumeration type whose members lead to full equipment records. For
 * each set, one list macro expands into both the enumerators and their names, so these two cannot
 * drift apart. The shared base GearEnum stores only a member's position and uses it to index the
 * names and the vector from records(). That vector is written by hand in the source file, so a
 * change to a list macro needs the same change, at the same position, there.
 */
#pragma once
/// The game's constant gear: the default "Squire" gear of an empty slot, chosen by class, the
/// Gore and Demon item sets, and `GearSets`, the lists of all of it for the pages.

#include "game/equipment/equipment.hpp"
#include "game/rules/game_types.hpp"
#include "support/enum_list.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

/// An enumeration whose members are equipment records. `Derived` declares `enum Value`, the
/// member names `kNames` in the same order (both expanded from one list macro) and `records()`.
template <class Derived, class Record>
class GearEnum {
 public:
  /// The member's record.
  [[nodiscard]] const Record& value() const { return Derived::records()[index_]; }
  /// The member's name as declared ("Sword").
  [[nodiscard]] constexpr std::string_view name() const noexcept { return Derived::kNames[index_]; }
  // Position in the list macro, counted from zero. It is not the type or id of the equipment
  // record.
  [[nodiscard]] constexpr std::size_t index() const noexcept { return index_; }

  /// Every member, in declaration order.
  [[nodiscard]] static std::vector<Derived> members() {
    // Built anew on each call and returned by value, so the caller may change it freely.
    std::vector<Derived> all;
    for (std::size_t i = 0; i < Derived::kNames.size(); ++i) {
      // The cast makes a Value from the counter, and emplace_back then uses the constructor that
      // takes a Value.
      all.emplace_back(static_cast<typename Derived::Value>(i));
    }
    return all;
  }

 protected:
  // Protected, so outside code makes a member from a Value and not from a bare number. The index
  // is not checked against the list, and the cast to one byte limits a set to 256 members.
  constexpr explicit GearEnum(std::size_t index) noexcept
      : index_(static_cast<std::uint8_t>(index)) {}

 private:
  std::uint8_t index_;
};

// Supplies the conversions to and from Value in each derived class. The base cannot declare them,
// because Derived is still incomplete when GearEnum is instantiated and its Value cannot yet be
// named in a signature. The conversion back to Value is what allows members in a switch or a
// comparison.
#define QEL_GEAR_ENUM_MEMBERS(Name, Record)                                         \
  constexpr Name(Value v) noexcept : GearEnum(v) {} /* NOLINT: implicit */          \
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); } \
  [[nodiscard]] static const std::vector<Record>& records();

// NoWeapon comes first to match the empty-hand record at position 0.
#define QEL_SQUIRE_WEAPONS_MEMBERS(X) \
  X(NoWeapon)                         \
  X(Sword)                            \
  X(Staff)                            \
  X(Bow)                              \
  X(LightSpear)                       \
  X(HeavySpear)                       \
  X(GreatSword)                       \
  X(GreatAxe)                         \
  X(Gloves)                           \
  X(Wand)                             \
  X(Mace)                             \
  X(Dagger)
class SquireWeapons : public GearEnum<SquireWeapons, QelWeaponInfo> {
 public:
  // Must stand before QEL_GEAR_ENUM_MEMBERS, whose constructor and conversion operator name Value.
  enum Value : std::uint8_t { QEL_SQUIRE_WEAPONS_MEMBERS(QEL_ENUMERATOR) };
  // Its size also tells members() how many members exist, so no separate count has to be
  // maintained.
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_SQUIRE_WEAPONS_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(SquireWeapons, QelWeaponInfo)
  /// The default weapon of a class.
  [[nodiscard]] static SquireWeapons get_default(QelTypes::ClassEnum hero_class) noexcept;
};

// Bow and Staff also occur in SquireWeapons. The enumerators are scoped by their class, so the
// names do not clash, but name() alone does not tell which set a member belongs to.
#define QEL_GORE_WEAPONS_MEMBERS(X) X(Bow) X(LongBow) X(Staff) X(Blade) X(Axe)
class GoreWeapons : public GearEnum<GoreWeapons, QelWeaponInfo> {
 public:
  enum Value : std::uint8_t { QEL_GORE_WEAPONS_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_GORE_WEAPONS_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(GoreWeapons, QelWeaponInfo)
};

// Two members, for the records of type 12 and type 13 in that order.
#define QEL_DEMONS_WEAPONS_MEMBERS(X) X(Eggscalibur) X(Drumstick)
class DemonsWeapons : public GearEnum<DemonsWeapons, QelWeaponInfo> {
 public:
  enum Value : std::uint8_t { QEL_DEMONS_WEAPONS_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_DEMONS_WEAPONS_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(DemonsWeapons, QelWeaponInfo)
};

// Ordered by weight, in step with types 1 to 3 of the records.
#define QEL_SQUIRE_ARMOR_MEMBERS(X) X(Light) X(Medium) X(Heavy)
class SquireArmor : public GearEnum<SquireArmor, QelArmorInfo> {
 public:
  enum Value : std::uint8_t { QEL_SQUIRE_ARMOR_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_SQUIRE_ARMOR_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(SquireArmor, QelArmorInfo)
  [[nodiscard]] static SquireArmor get_default(QelTypes::ClassEnum hero_class) noexcept;
};

// One piece each of light, medium and heavy armor, in the same order as SquireArmor.
#define QEL_DEMONS_ARMOR_MEMBERS(X) X(FeatherDuster) X(WishboneBreastplate) X(BocKnightMail)
class DemonsArmor : public GearEnum<DemonsArmor, QelArmorInfo> {
 public:
  enum Value : std::uint8_t { QEL_DEMONS_ARMOR_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_DEMONS_ARMOR_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(DemonsArmor, QelArmorInfo)
};

// The single member stands for an empty slot, so value() can be called even when nothing is worn.
#define QEL_SQUIRE_ACCESSORY_MEMBERS(X) X(NoAccessory)
class SquireAccessory : public GearEnum<SquireAccessory, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { QEL_SQUIRE_ACCESSORY_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_SQUIRE_ACCESSORY_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(SquireAccessory, QelAccessoryInfo)
  /// NoAccessory for every class.
  [[nodiscard]] static SquireAccessory get_default(QelTypes::ClassEnum hero_class) noexcept;
};

// The three pants are separate members although their records share one type and id.
#define QEL_GORE_ACCESSORIES_MEMBERS(X) \
  X(SkalisEye)                          \
  X(TalsCurio)                          \
  X(ElgrinsAegis)                       \
  X(SecondHandPantsSpeed)               \
  X(SecondHandPantsEvasion)             \
  X(SecondHandPantsSlow)                \
  X(ChargersMask)
class GoreAccessories : public GearEnum<GoreAccessories, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { QEL_GORE_ACCESSORIES_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_GORE_ACCESSORIES_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(GoreAccessories, QelAccessoryInfo)
};

#define QEL_DEMON_ACCESSORY_MEMBERS(X) X(BocKnightHelm)
class DemonAccessory : public GearEnum<DemonAccessory, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { QEL_DEMON_ACCESSORY_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_DEMON_ACCESSORY_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(DemonAccessory, QelAccessoryInfo)
};

// NoOffhand is first and maps to the empty-slot record. Offhands use the accessory record type, so
// they can be joined and listed in the same way as accessories.
#define QEL_SQUIRE_OFFHAND_MEMBERS(X) X(NoOffhand) X(Shield) X(Focus)
class SquireOffhand : public GearEnum<SquireOffhand, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { QEL_SQUIRE_OFFHAND_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_SQUIRE_OFFHAND_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(SquireOffhand, QelAccessoryInfo)
  /// Shield for warriors, knights, legionnaires and paladins, else NoOffhand (never Focus).
  [[nodiscard]] static SquireOffhand get_default(QelTypes::ClassEnum hero_class) noexcept;
};

#define QEL_DEMON_OFFHAND_MEMBERS(X) X(YolkedBockler)
class DemonOffhand : public GearEnum<DemonOffhand, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { QEL_DEMON_OFFHAND_MEMBERS(QEL_ENUMERATOR) };
  static constexpr auto kNames =
      std::to_array<std::string_view>({QEL_DEMON_OFFHAND_MEMBERS(QEL_MEMBER_NAME)});
  QEL_GEAR_ENUM_MEMBERS(DemonOffhand, QelAccessoryInfo)
};

#undef QEL_GEAR_ENUM_MEMBERS

/// All constant gear, for the pages' choice lists.
class GearSets {
 public:
  using IdNamePairs = std::vector<std::pair<std::int64_t, std::string>>;

  /// Squire, then Gore, then Demon weapons in member order.
  [[nodiscard]] static const std::vector<QelWeaponInfo>& get_all_weapons();
  // This and the two lists below follow the same rule: Squire first, then the later sets, built
  // once and returned by reference.
  [[nodiscard]] static const std::vector<QelArmorInfo>& get_all_armor();
  [[nodiscard]] static const std::vector<QelAccessoryInfo>& get_all_offhands();
  // Includes the empty slot of type 0, unlike the matching id and name pairs.
  [[nodiscard]] static const std::vector<QelAccessoryInfo>& get_all_accessories();

  /// (unique id, name) of each record of the list, leaving out the empty types (type 0).
  [[nodiscard]] static IdNamePairs get_all_weapon_id_name_pairs();
  // The pair functions return a new list on each call, so a caller that holds on to one keeps the
  // names as they were then.
  [[nodiscard]] static IdNamePairs get_all_armor_id_name_pairs();
  [[nodiscard]] static IdNamePairs get_all_offhand_id_name_pairs();
  [[nodiscard]] static IdNamePairs get_all_accessory_id_name_pairs();
};

}  // namespace qel
