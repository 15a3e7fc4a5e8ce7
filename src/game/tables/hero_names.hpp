#pragma once
/// The hero name lists: position in a list is the game's first-name or last-name id.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel::game_info {

/// One name list file and what the game's complete list looks like.
struct NameListFile {
  std::string_view file;        // under the game data folder
  std::size_t full_size;        // names in the game's complete list
  std::string_view first_name;  // the name at position 0
  std::string_view last_name;   // the name at the last position of the complete list
};

inline constexpr NameListFile kFemaleFirstNames{"femaleFirstNames.txt", 2056, "Alexandria",
                                                "Argoel"};
inline constexpr NameListFile kMaleFirstNames{"maleFirstNames.txt", 2000, "Dernere", "Idrosrial"};
inline constexpr NameListFile kLastNames{"lastNames.txt", 2007, "Ironsteam", "D\xC3\xBAgheli"};

/// Reads and checks one list: one name a line, none empty or padded with blanks, at most the
/// complete count, the known first name at line 1 and, for a complete list, the known last
/// name at its last line. A ValueError names the file and line of the first problem.
[[nodiscard]] std::vector<std::string> load_name_list(const std::filesystem::path& game_dir,
                                                      const NameListFile& list);

/// The three lists of the current data folder, loaded once.
struct HeroNameLists {
  std::vector<std::string> female_first;
  std::vector<std::string> male_first;
  std::vector<std::string> last;
};
[[nodiscard]] HeroNameLists load_hero_name_lists(const std::filesystem::path& game_dir);

/// The name at `id` of a list, or the empty text (and one warning per list and id) when the
/// supplied list does not reach that far.
[[nodiscard]] std::string female_first_name(std::int64_t id);
[[nodiscard]] std::string male_first_name(std::int64_t id);
[[nodiscard]] std::string last_name(std::int64_t id);

}  // namespace qel::game_info
