#pragma once
/// Equipment records (weapons, armour, accessories and off-hands), a hero's combat figures
/// (`CombatStats`), how bonus slots change them (`CombatBonuses`) and a hero's gear (`GearSet`).

#include "common/chain/chain.hpp"
#include "game/equipment/equipment_info.hpp"
#include "game/equipment/equipment_types.hpp"
#include "game/rules/game_types.hpp"
#include "game/rules/pet_info.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qel {

/// A hero's combat figures, as the combat pages show them.
struct CombatStats {
  std::string name;
  std::string weapon1_name;
  std::string weapon1_desc;
  std::string accessory_name;
  std::string accessory_desc;
  std::string armor_name;
  std::string armor_desc;
  double strength_s = 0.0;
  double dexterity_s = 0.0;
  double agility_s = 0.0;
  double vitality_s = 0.0;
  double endurance_s = 0.0;
  double intelligence_s = 0.0;
  int strength = 0;
  int dexterity = 0;
  int agility = 0;
  int vitality = 0;
  int endurance = 0;
  int intelligence = 0;
  int wisdom = 0;
  int luck = 0;
  double wisdom_s = 0.0;
  double luck_s = 0.0;
  double crit = 0.0;
  double speed = 0.0;
  double block = 0.0;
  double evasion = 0.0;
  double recovery = 0.0;
  double status_resist = 0.0;
  double spell_block = 0.0;
  double focus = 0.0;
  // Fractions: damage bonuses add their scalar as it is, so two bonuses of 2.5 make 5.0.
  double attack = 0.0;
  double spell = 0.0;
  double physical_accuracy = 0.0;
  double magic_accuracy = 0.0;
  double physical_defense = 0.0;
  double magic_defense = 0.0;
  double physical_reduction = 0.0;
  double magic_reduction = 0.0;

  /// The fields as a map keyed by field name, in declaration order.
  [[nodiscard]] nlohmann::ordered_json to_dict() const;
};

/// A stat of a hero record (e.g. "dexterity") as a number: a missing key is a KeyError, a
/// value that is not a number a ValueError.
[[nodiscard]] double hero_stat(const nlohmann::ordered_json& hero, std::string_view key);

/// One row of an item's summary on the pages: abbreviation, name, value.
struct EquipmentStatRow {
  std::string abbreviation;
  std::string name;
  double value;
  friend bool operator==(const EquipmentStatRow&, const EquipmentStatRow&) = default;
};

/// One bonus slot in generic form: the bonus member's name, its code and the slot's scalar.
struct BonusSlot {
  std::string_view name;
  int code;
  double scalar;
};

/// What every piece of equipment has. Only the three kinds below are ever built.
class QelEquipmentInfo {
 public:
  std::int64_t id;  // token id; for the constant gear, the item's catalog number
  int type;         // WeaponType, ArmorType or AccessoryType value
  std::int64_t display_id;
  std::optional<std::string> stored_name;
  std::optional<std::string> stored_desc;
  std::optional<std::int64_t> variant;
  // Set by the readers after construction.
  std::optional<double> sale_price;  // in whole tokens; none when not for sale
  std::optional<Chain> network;
  std::optional<std::string> owner;
  std::optional<std::string> owner_address;
  std::optional<std::string> equipped_to;  // hero id

  [[nodiscard]] EquipmentKind kind() const noexcept { return kind_; }
  /// The stored name when it is non-empty; else the catalog name for (type, id); else "".
  [[nodiscard]] std::string name() const;
  /// As `name`, for the description.
  [[nodiscard]] std::string desc() const;
  /// The picture under the "game_api.art_host" setting (a SettingError when it is not set).
  [[nodiscard]] std::string image_url() const;
  /// variant × 10^12 + type × 10^6 + id with a non-zero variant, else type × 10^6 + id.
  [[nodiscard]] std::int64_t unique_id() const noexcept;

 protected:
  QelEquipmentInfo(EquipmentKind kind, std::int64_t id, int type, std::int64_t display_id,
                   std::optional<std::string> name, std::optional<std::string> desc,
                   std::optional<std::int64_t> variant);

  /// Summary rows ["B<n>", bonus name, scalar] of the slots that hold a bonus.
  [[nodiscard]] static std::vector<EquipmentStatRow> bonus_rows(
      const std::vector<BonusSlot>& slots);

 private:
  EquipmentKind kind_;
};

/// The scalar of slot `index`, 0.0 where the scalar list is shorter than the bonus list.
[[nodiscard]] double slot_scalar(const std::vector<double>& scalars, std::size_t index) noexcept;

/// The catalog operations of one kind, as class operations of its record type.
template <EquipmentKind Kind>
struct CatalogOf {
  /// The type texts of the kind's catalog, in catalog order.
  [[nodiscard]] static std::vector<std::string> equipment_types();
  /// The display-id map of a type; an empty map for a type the catalog lacks.
  [[nodiscard]] static nlohmann::ordered_json display_ids(std::int64_t equipment_type);
  /// The entry {"name", "description"}; an empty map when the type or display id is absent.
  [[nodiscard]] static nlohmann::ordered_json get(std::int64_t equipment_type,
                                                  std::int64_t display_id);
  /// (type, display id) of the first entry, in catalog order, named exactly `name`.
  [[nodiscard]] static std::optional<std::pair<std::int64_t, std::int64_t>> reverse(
      std::string_view name);
};

class QelWeaponInfo : public QelEquipmentInfo, public CatalogOf<EquipmentKind::Weapon> {
 public:
  int base_damage;
  int base_potency;
  std::vector<std::optional<QelTypes::StatEnum>> physical_scalar_stats;
  std::vector<double> physical_scalar_values;
  std::vector<int> physical_scalar_maxes;
  std::vector<std::optional<QelTypes::StatEnum>> magical_scalar_stats;
  std::vector<double> magical_scalar_values;
  std::vector<int> magical_scalar_maxes;
  std::vector<QelTypes::WeaponBonus> bonuses;
  std::vector<double> bonus_scalars;
  int accuracy_requirement;
  double physical_acc_at_req;
  int focus_requirement;
  double magical_acc_at_req;
  double speed_mod_raw;  // 0-127 the modifier itself, 128 + m for -m

  QelWeaponInfo(std::int64_t id, int type, std::int64_t display_id, int base_damage,
                int base_potency,
                std::vector<std::optional<QelTypes::StatEnum>> physical_scalar_stats,
                std::vector<double> physical_scalar_values, std::vector<int> physical_scalar_maxes,
                std::vector<std::optional<QelTypes::StatEnum>> magical_scalar_stats,
                std::vector<double> magical_scalar_values, std::vector<int> magical_scalar_maxes,
                std::vector<QelTypes::WeaponBonus> bonuses, std::vector<double> bonus_scalars,
                int accuracy_requirement, double physical_acc_at_req, int focus_requirement,
                double magical_acc_at_req, double speed_mod_raw = 0.0,
                std::optional<std::string> name = std::nullopt,
                std::optional<std::string> desc = std::nullopt,
                std::optional<std::int64_t> variant = std::nullopt);

  [[nodiscard]] int physical_attack(const nlohmann::ordered_json& hero) const;
  [[nodiscard]] int magical_attack(const nlohmann::ordered_json& hero) const;
  [[nodiscard]] double physical_accuracy(const nlohmann::ordered_json& hero) const;
  [[nodiscard]] double magical_accuracy(const nlohmann::ordered_json& hero) const;
  /// The speed modifier decoded from `speed_mod_raw` (138 gives -10).
  [[nodiscard]] double speed_modifier() const noexcept;
  /// The raw form of a speed modifier: 128 - m for a negative m, else m.
  [[nodiscard]] static double calculate_raw_speed_modifier(double speed_modifier) noexcept;
  /// The scalar of the first slot holding `bonus`; 0.0 when none does.
  [[nodiscard]] double get_bonus(QelTypes::WeaponBonus bonus) const noexcept;
  /// Adds the speed modifier, then each slot's bonus through the weapon table.
  void apply_bonuses(CombatStats& stats) const;
  [[nodiscard]] std::vector<BonusSlot> bonus_slots() const;
  [[nodiscard]] std::vector<EquipmentStatRow> get_stats() const;
};

class QelArmorInfo : public QelEquipmentInfo, public CatalogOf<EquipmentKind::Armor> {
 public:
  int raw_physical_defense;
  double physical_defense_scalar;
  int physical_defense_max;
  int raw_magic_defense;
  double magic_defense_scalar;
  int magic_defense_max;
  double evasion;  // a percentage
  std::vector<QelTypes::ArmorBonus> bonuses;
  std::vector<double> bonus_scalars;

  QelArmorInfo(std::int64_t id, int type, std::int64_t display_id, int raw_physical_defense,
               double physical_defense_scalar, int physical_defense_max, int raw_magic_defense,
               double magic_defense_scalar, int magic_defense_max, double evasion,
               std::vector<QelTypes::ArmorBonus> bonuses, std::vector<double> bonus_scalars,
               std::optional<std::string> name = std::nullopt,
               std::optional<std::string> desc = std::nullopt,
               std::optional<std::int64_t> variant = std::nullopt);

  /// (min(scalar × endurance, cap) + raw defense) / 100.
  [[nodiscard]] double physical_defense(const nlohmann::ordered_json& hero) const;
  /// As above with wisdom.
  [[nodiscard]] double magical_defense(const nlohmann::ordered_json& hero) const;
  /// Defense / (0.5 × average level); an average level of 0 is a ValueError.
  [[nodiscard]] double physical_defense_reduction(const nlohmann::ordered_json& hero,
                                                  double average_level) const;
  [[nodiscard]] double magical_defense_reduction(const nlohmann::ordered_json& hero,
                                                 double average_level) const;
  [[nodiscard]] double get_bonus(QelTypes::ArmorBonus bonus) const noexcept;
  /// Adds evasion / 100, then each slot's bonus through the armour table.
  void apply_bonuses(CombatStats& stats) const;
  /// (abbreviation, value) for "phy_def_scalar", "mag_def_scalar" and "evasion"; none else.
  [[nodiscard]] std::optional<std::pair<std::string, double>> get_individual_stat(
      std::string_view key) const;
  [[nodiscard]] std::vector<BonusSlot> bonus_slots() const;
  [[nodiscard]] std::vector<EquipmentStatRow> get_stats() const;
};

/// A bonus slot of an accessory: shields hold off-hand bonuses, every other accessory
/// accessory bonuses.
using AccessorySlotBonus = std::variant<QelTypes::AccessoryBonus, QelTypes::OffhandBonus>;

/// Accessories and off-hands (shields and foci).
class QelAccessoryInfo : public QelEquipmentInfo, public CatalogOf<EquipmentKind::Accessory> {
 public:
  std::vector<AccessorySlotBonus> bonuses;
  std::vector<double> bonus_scalars;

  QelAccessoryInfo(std::int64_t id, int type, std::int64_t display_id,
                   std::vector<AccessorySlotBonus> bonuses, std::vector<double> bonus_scalars,
                   std::optional<std::string> name = std::nullopt,
                   std::optional<std::string> desc = std::nullopt,
                   std::optional<std::int64_t> variant = std::nullopt);

  /// Each accessory-bonus slot through the accessory table.
  void apply_bonuses(CombatStats& stats) const;
  /// Each off-hand-bonus slot through the off-hand table.
  void apply_offhand_bonuses(CombatStats& stats) const;
  [[nodiscard]] std::vector<BonusSlot> bonus_slots() const;
  [[nodiscard]] std::vector<EquipmentStatRow> get_stats() const;
};

/// How each bonus changes a hero's combat figures, one table per slot kind (s is the slot's
/// scalar). A bonus without a row changes nothing.
class CombatBonuses {
 public:
  static void apply_weapon_bonus(CombatStats& stats, QelTypes::WeaponBonus bonus, double scalar);
  static void apply_armor_bonus(CombatStats& stats, QelTypes::ArmorBonus bonus, double scalar);
  static void apply_accessory_bonus(CombatStats& stats, QelTypes::AccessoryBonus bonus,
                                    double scalar);
  static void apply_offhand_bonus(CombatStats& stats, QelTypes::OffhandBonus bonus, double scalar);
};

/// A hero's gear; a slot whose worn item could not be read is none.
struct GearSet {
  std::optional<QelArmorInfo> armor;
  std::optional<QelAccessoryInfo> accessory;
  std::optional<QelWeaponInfo> weapon1;
  std::optional<QelWeaponInfo> weapon2;
  std::optional<QelAccessoryInfo> offhand1;
  std::optional<QelAccessoryInfo> offhand2;
  std::optional<QelPetInfo> pet;
};

}  // namespace qel
