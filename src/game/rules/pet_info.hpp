#pragma once
/// Pet records: a pet's appearance (`QelEggInfo`) and a whole pet (`QelPetInfo`), with the
/// bonus-code look-ups the pet readers use.

#include "common/chain/chain.hpp"
#include "game/rules/game_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

/// A pet's appearance.
struct QelEggInfo {
  std::int64_t season;
  std::int64_t appearance_id;
  std::string family;
  std::string display_name;
  std::string variant;
  QelTypes::RarityEnum rarity;
  std::string pool;
  std::string credits;
  std::string path;
  std::string artist;
};

/// One pet, as the pet reader fills it from the game API and the appearance tables.
struct QelPetInfo : QelEggInfo {
  std::int64_t id;
  std::int64_t origin_id;
  std::string name;
  Chain network;
  QelTypes::Pet::EggEnum egg_type;
  QelTypes::Pet::ElementEnum element;
  std::int64_t bonus_count;
  std::int64_t prof_bonus;
  std::optional<std::string> prof_bonus_type;
  std::optional<QelTypes::RarityEnum> prof_bonus_rarity;
  std::int64_t prof_bonus_scalar;
  std::int64_t craft_bonus;
  std::optional<QelTypes::Pet::CraftBonusEnum> craft_bonus_type;
  std::optional<QelTypes::RarityEnum> craft_bonus_rarity;
  std::int64_t craft_bonus_scalar;
  std::int64_t combat_bonus;
  std::int64_t combat_bonus_scalar;
  QelTypes::Pet::BackgroundEnum background;
  bool shiny;
  std::int64_t hungry_at;
  std::optional<std::int64_t> equipped_to;
  std::optional<double> sale_price;
  std::string user_name;
  std::string user_address;

  /// The bonus codes without the multiples of 10000 the game API may add.
  [[nodiscard]] std::int64_t raw_prof_bonus() const noexcept { return prof_bonus % 10000; }
  [[nodiscard]] std::int64_t raw_crafting_bonus() const noexcept { return craft_bonus % 10000; }
  [[nodiscard]] std::int64_t raw_combat_bonus() const noexcept { return combat_bonus % 10000; }

  /// The name of a profession-bonus code (taken modulo 10000) for the egg type: blue, green
  /// and grey eggs by their tables (a code a table lacks is a KeyError), yellow and every
  /// other egg type, none included, "Unknown".
  [[nodiscard]] static std::string parse_prof_bonus(std::optional<QelTypes::Pet::EggEnum> egg_type,
                                                    std::int64_t bonus);
  /// The first code carrying a profession-bonus name for the egg type; none when no code has it.
  [[nodiscard]] static std::optional<int> get_raw_bonus(
      std::optional<QelTypes::Pet::EggEnum> egg_type, std::string_view bonus_type);
  /// The band of a bonus code taken modulo 10000: 160 up Mythic, 80 up Rare, 1 up Common, 0 none.
  [[nodiscard]] static std::optional<QelTypes::RarityEnum> parse_bonus_rarity(
      std::int64_t bonus) noexcept;
};

}  // namespace qel
