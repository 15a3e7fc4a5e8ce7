#pragma once
/// How one item compares with the figures of all items of its kind, for the item pages.

#include "game/equipment/equipment.hpp"

#include <nlohmann/json.hpp>

namespace qel {

/// The comparison rows {"name", "act", "min", "max", "avg", "std", "q1", "q3"} and the count
/// shown with them: "<items with this bonus> out of <items of the type>" when a bonus key gave
/// a non-zero count, else the number of items of the type.
struct EquipmentStatistics {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  nlohmann::ordered_json count;
};

/// Compares an item with `statistics`: "cnt" holds the number of items of the type, "bonus<n>"
/// keys hold per bonus code (decimal text) the figures of the items with that bonus in slot n,
/// other keys hold figures directly ("min", "max", "avg", "std", optional "q1", "q3"). Keys
/// whose figures do not spread (min equals max, or std 0) give no row. A bonus key without
/// figures for the item's code, a slot the item lacks, or a key the kind does not know is a
/// KeyError (armour knows "phy_def_scalar", "mag_def_scalar" and "evasion"; the others none);
/// statistics without a numeric "cnt" are a ValueError.
[[nodiscard]] EquipmentStatistics add_equipment_statistics(
    const QelWeaponInfo& item, const nlohmann::ordered_json& statistics);
[[nodiscard]] EquipmentStatistics add_equipment_statistics(
    const QelArmorInfo& item, const nlohmann::ordered_json& statistics);
[[nodiscard]] EquipmentStatistics add_equipment_statistics(
    const QelAccessoryInfo& item, const nlohmann::ordered_json& statistics);

}  // namespace qel
