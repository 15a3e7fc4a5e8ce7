#pragma once
/// The equipment catalog: names and descriptions of the game's items by kind, type number and
/// display id, read from the game data folder (equipmentInfo.tsv).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

/// The three catalogs, and the kind word of picture paths ("weapon", "armor", "accessory").
enum class EquipmentKind : std::uint8_t { Weapon, Armor, Accessory };

[[nodiscard]] std::string_view kind_word(EquipmentKind kind) noexcept;

/// The catalog. Each map goes from the type number as decimal text to a map from the display
/// id as decimal text to {"name", "description"}, in the file's order.
class EquipmentInfo {
 public:
  static constexpr std::string_view kFile = "equipmentInfo.tsv";

  [[nodiscard]] static nlohmann::ordered_json weapon_info();
  [[nodiscard]] static nlohmann::ordered_json armor_info();
  [[nodiscard]] static nlohmann::ordered_json accessory_info();
  [[nodiscard]] static nlohmann::ordered_json info(EquipmentKind kind);

  /// The type texts of the kind's catalog, in catalog order.
  [[nodiscard]] static std::vector<std::string> equipment_types(EquipmentKind kind);
  /// The display-id map of a type; an empty map for a type the catalog lacks.
  [[nodiscard]] static nlohmann::ordered_json display_ids(EquipmentKind kind,
                                                          std::int64_t equipment_type);
  /// The entry {"name", "description"}; an empty map when the type or display id is absent.
  [[nodiscard]] static nlohmann::ordered_json get(EquipmentKind kind, std::int64_t equipment_type,
                                                  std::int64_t display_id);
  /// (type, display id) of the first entry, in catalog order, named exactly `name`.
  [[nodiscard]] static std::optional<std::pair<std::int64_t, std::int64_t>> reverse(
      EquipmentKind kind, std::string_view name);

  /// Reads and checks the catalog file of a game data folder (format in data/README.md): a
  /// ValueError names the file and line of the first problem. The result maps "weapon",
  /// "armor" and "accessory" to their catalogs.
  [[nodiscard]] static nlohmann::ordered_json load(const std::filesystem::path& game_dir);
};

}  // namespace qel
