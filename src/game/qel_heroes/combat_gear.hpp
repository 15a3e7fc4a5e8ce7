#pragma once
/// The game's constant gear: the default "Squire" gear of an empty slot, chosen by class, the
/// Gore and Demon item sets, and `GearSets`, the lists of all of it for the pages.

#include "qel_ambrel/equipment.hpp"
#include "qel_ambrel/game_types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

/// An enumeration whose members are equipment records. `Derived` declares `enum Value`, the
/// member names `kNames` in the same order and `records()`.
template <class Derived, class Record>
class GearEnum {
 public:
  /// The member's record.
  [[nodiscard]] const Record& value() const { return Derived::records()[index_]; }
  /// The member's name as declared ("Sword").
  [[nodiscard]] constexpr std::string_view name() const noexcept { return Derived::kNames[index_]; }
  [[nodiscard]] constexpr std::size_t index() const noexcept { return index_; }

  /// Every member, in declaration order.
  [[nodiscard]] static std::vector<Derived> members() {
    std::vector<Derived> all;
    for (std::size_t i = 0; i < Derived::kNames.size(); ++i) {
      all.emplace_back(static_cast<typename Derived::Value>(i));
    }
    return all;
  }

 protected:
  constexpr explicit GearEnum(std::size_t index) noexcept
      : index_(static_cast<std::uint8_t>(index)) {}

 private:
  std::uint8_t index_;
};

#define QEL_GEAR_ENUM_MEMBERS(Name, Record)                                         \
  constexpr Name(Value v) noexcept : GearEnum(v) {} /* NOLINT: implicit */          \
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); } \
  [[nodiscard]] static const std::vector<Record>& records();

class SquireWeapons : public GearEnum<SquireWeapons, QelWeaponInfo> {
 public:
  enum Value : std::uint8_t {
    NoWeapon,
    Sword,
    Staff,
    Bow,
    LightSpear,
    HeavySpear,
    GreatSword,
    GreatAxe,
    Gloves,
    Wand,
    Mace,
    Dagger,
  };
  static constexpr std::array<std::string_view, 12> kNames{
      "NoWeapon",   "Sword",    "Staff",  "Bow",  "LightSpear", "HeavySpear",
      "GreatSword", "GreatAxe", "Gloves", "Wand", "Mace",       "Dagger"};
  QEL_GEAR_ENUM_MEMBERS(SquireWeapons, QelWeaponInfo)
  /// The default weapon of a class.
  [[nodiscard]] static SquireWeapons get_default(QelTypes::ClassEnum hero_class) noexcept;
};

class GoreWeapons : public GearEnum<GoreWeapons, QelWeaponInfo> {
 public:
  enum Value : std::uint8_t { Bow, LongBow, Staff, Blade, Axe };
  static constexpr std::array<std::string_view, 5> kNames{"Bow", "LongBow", "Staff", "Blade",
                                                          "Axe"};
  QEL_GEAR_ENUM_MEMBERS(GoreWeapons, QelWeaponInfo)
};

class DemonsWeapons : public GearEnum<DemonsWeapons, QelWeaponInfo> {
 public:
  enum Value : std::uint8_t { Eggscalibur, Drumstick };
  static constexpr std::array<std::string_view, 2> kNames{"Eggscalibur", "Drumstick"};
  QEL_GEAR_ENUM_MEMBERS(DemonsWeapons, QelWeaponInfo)
};

class SquireArmor : public GearEnum<SquireArmor, QelArmorInfo> {
 public:
  enum Value : std::uint8_t { Light, Medium, Heavy };
  static constexpr std::array<std::string_view, 3> kNames{"Light", "Medium", "Heavy"};
  QEL_GEAR_ENUM_MEMBERS(SquireArmor, QelArmorInfo)
  [[nodiscard]] static SquireArmor get_default(QelTypes::ClassEnum hero_class) noexcept;
};

class DemonsArmor : public GearEnum<DemonsArmor, QelArmorInfo> {
 public:
  enum Value : std::uint8_t { FeatherDuster, WishboneBreastplate, BocKnightMail };
  static constexpr std::array<std::string_view, 3> kNames{"FeatherDuster", "WishboneBreastplate",
                                                          "BocKnightMail"};
  QEL_GEAR_ENUM_MEMBERS(DemonsArmor, QelArmorInfo)
};

class SquireAccessory : public GearEnum<SquireAccessory, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { NoAccessory };
  static constexpr std::array<std::string_view, 1> kNames{"NoAccessory"};
  QEL_GEAR_ENUM_MEMBERS(SquireAccessory, QelAccessoryInfo)
  /// NoAccessory for every class.
  [[nodiscard]] static SquireAccessory get_default(QelTypes::ClassEnum hero_class) noexcept;
};

class GoreAccessories : public GearEnum<GoreAccessories, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t {
    SkalisEye,
    TalsCurio,
    ElgrinsAegis,
    SecondHandPantsSpeed,
    SecondHandPantsEvasion,
    SecondHandPantsSlow,
    ChargersMask,
  };
  static constexpr std::array<std::string_view, 7> kNames{"SkalisEye",
                                                          "TalsCurio",
                                                          "ElgrinsAegis",
                                                          "SecondHandPantsSpeed",
                                                          "SecondHandPantsEvasion",
                                                          "SecondHandPantsSlow",
                                                          "ChargersMask"};
  QEL_GEAR_ENUM_MEMBERS(GoreAccessories, QelAccessoryInfo)
};

class DemonAccessory : public GearEnum<DemonAccessory, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { BocKnightHelm };
  static constexpr std::array<std::string_view, 1> kNames{"BocKnightHelm"};
  QEL_GEAR_ENUM_MEMBERS(DemonAccessory, QelAccessoryInfo)
};

class SquireOffhand : public GearEnum<SquireOffhand, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { NoOffhand, Shield, Focus };
  static constexpr std::array<std::string_view, 3> kNames{"NoOffhand", "Shield", "Focus"};
  QEL_GEAR_ENUM_MEMBERS(SquireOffhand, QelAccessoryInfo)
  /// Shield for warriors, knights, legionnaires and paladins, else NoOffhand (never Focus).
  [[nodiscard]] static SquireOffhand get_default(QelTypes::ClassEnum hero_class) noexcept;
};

class DemonOffhand : public GearEnum<DemonOffhand, QelAccessoryInfo> {
 public:
  enum Value : std::uint8_t { YolkedBockler };
  static constexpr std::array<std::string_view, 1> kNames{"YolkedBockler"};
  QEL_GEAR_ENUM_MEMBERS(DemonOffhand, QelAccessoryInfo)
};

#undef QEL_GEAR_ENUM_MEMBERS

// Each name list follows its Value list: the last enumerator indexes the last name.
static_assert(SquireWeapons::kNames[SquireWeapons::Dagger] == "Dagger" &&
              SquireWeapons::kNames.size() == SquireWeapons::Dagger + 1);
static_assert(GoreWeapons::kNames.size() == GoreWeapons::Axe + 1);
static_assert(DemonsWeapons::kNames.size() == DemonsWeapons::Drumstick + 1);
static_assert(SquireArmor::kNames.size() == SquireArmor::Heavy + 1);
static_assert(DemonsArmor::kNames.size() == DemonsArmor::BocKnightMail + 1);
static_assert(GoreAccessories::kNames[GoreAccessories::ChargersMask] == "ChargersMask" &&
              GoreAccessories::kNames.size() == GoreAccessories::ChargersMask + 1);
static_assert(SquireOffhand::kNames.size() == SquireOffhand::Focus + 1);

/// All constant gear, for the pages' choice lists.
class GearSets {
 public:
  using IdNamePairs = std::vector<std::pair<std::int64_t, std::string>>;

  /// Squire, then Gore, then Demon weapons in member order.
  [[nodiscard]] static const std::vector<QelWeaponInfo>& get_all_weapons();
  [[nodiscard]] static const std::vector<QelArmorInfo>& get_all_armor();
  [[nodiscard]] static const std::vector<QelAccessoryInfo>& get_all_offhands();
  [[nodiscard]] static const std::vector<QelAccessoryInfo>& get_all_accessories();

  /// (unique id, name) of each record of the list, leaving out the empty types (type 0).
  [[nodiscard]] static IdNamePairs get_all_weapon_id_name_pairs();
  [[nodiscard]] static IdNamePairs get_all_armor_id_name_pairs();
  [[nodiscard]] static IdNamePairs get_all_offhand_id_name_pairs();
  [[nodiscard]] static IdNamePairs get_all_accessory_id_name_pairs();
};

}  // namespace qel
