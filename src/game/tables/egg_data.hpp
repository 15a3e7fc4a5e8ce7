#pragma once
/// Pet eggs: the appearance tables of the blue, green and grey eggs (game data files) and the
/// profession-bonus names of every egg type.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel::game_info {

/// An appearance row as the checks know it (credits are left to the data).
struct KnownAppearance {
  std::int64_t appearance_id;
  std::string_view family;
  std::string_view display_name;
  std::string_view variant;
  int rarity;
  std::string_view pool;
  std::string_view path;
};

/// One appearance table file and what the game's complete table looks like.
struct AppearanceTableFile {
  std::string_view egg;   // "blue", for messages
  std::string_view file;  // under the game data folder
  std::size_t rows;       // rows of the complete table
  std::array<std::size_t, 5> rows_by_rarity;
  std::array<std::size_t, 3> rows_by_pool;  // Normal, Odd, Ultra Odd
  std::array<KnownAppearance, 2> known;     // the first and the last row
};

extern const AppearanceTableFile kBlueEggTable;
extern const AppearanceTableFile kGreenEggTable;
extern const AppearanceTableFile kGreyEggTable;

/// Reads and checks one appearance table (format in data/README.md). Rows may leave gaps,
/// but ids rise, stay within the complete table, and the known rows match where present; a
/// complete table must also have the game's counts per rarity and pool. A ValueError names
/// the file and line of the first problem. The result holds one entry per position up to the
/// last id supplied: the row map, or null for a gap.
[[nodiscard]] nlohmann::ordered_json load_appearance_table(const std::filesystem::path& game_dir,
                                                           const AppearanceTableFile& table);

/// The appearance row at a list position (appearance id minus one). A position the supplied
/// table does not hold gives an empty map and one warning per table and position.
[[nodiscard]] nlohmann::ordered_json get_blue_egg_data(std::int64_t index);
[[nodiscard]] nlohmann::ordered_json get_green_egg_data(std::int64_t index);
[[nodiscard]] nlohmann::ordered_json get_grey_get_data(std::int64_t index);
/// Gold and yellow eggs have no appearance table: the same stub map for every position.
[[nodiscard]] nlohmann::ordered_json get_gold_egg_data(std::int64_t index);
[[nodiscard]] nlohmann::ordered_json get_yellow_egg_data(std::int64_t index);

/// The name of a profession-bonus code; a code the egg's table lacks is a KeyError.
[[nodiscard]] std::string_view get_blue_egg_prof_bonus(std::int64_t bonus);
[[nodiscard]] std::string_view get_green_egg_prof_bonus(std::int64_t bonus);
[[nodiscard]] std::string_view get_grey_egg_prof_bonus(std::int64_t bonus);
/// Gold and yellow eggs name every code "Unknown".
[[nodiscard]] std::string_view get_gold_egg_prof_bonus(std::int64_t bonus) noexcept;
[[nodiscard]] std::string_view get_yellow_egg_prof_bonus(std::int64_t bonus) noexcept;

/// The first code, in the table's order (Common band first), that carries the name.
[[nodiscard]] std::optional<int> get_blue_egg_prof_bonus_key(std::string_view bonus_value);
[[nodiscard]] std::optional<int> get_green_egg_prof_bonus_key(std::string_view bonus_value);
[[nodiscard]] std::optional<int> get_grey_egg_prof_bonus_key(std::string_view bonus_value);
/// None for every name.
[[nodiscard]] std::optional<int> get_gold_egg_prof_bonus_key(std::string_view bonus_value) noexcept;
[[nodiscard]] std::optional<int> get_yellow_egg_prof_bonus_key(
    std::string_view bonus_value) noexcept;

}  // namespace qel::game_info
