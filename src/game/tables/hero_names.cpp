/*
 * Turns hero name ids into names using three list files, each checked in full before use. The id
 * is simply the position in the file, so the checks guard against shifted or padded lines that
 * would give heroes wrong names. The three look-ups share one cache and one path, name_at, which
 * answers an id outside the list with empty text and a warning.
 */
#include "game/tables/hero_names.hpp"

#include "game/tables/data_files.hpp"

#include <fmt/format.h>

namespace qel::game_info {
namespace {

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// One cache holds all three lists, so the first look-up of any kind reads all three files, and an
// error in one of them makes every look-up raise.
CachedData<HeroNameLists>& cached_lists() {
  static CachedData<HeroNameLists> cache(&load_hero_name_lists);
  return cache;
}

std::string name_at(const std::vector<std::string>& names, const NameListFile& list,
                    std::int64_t id) {
  // The sign is tested first because a negative id cast to unsigned would become a huge number.
  if (id >= 0 && static_cast<std::uint64_t>(id) < names.size()) {
    return names[static_cast<std::size_t>(id)];
  }
  warn_data_gap_once(
      list.file, id,
      fmt::format("No name with id {} in {} ({} names supplied)", id, list.file, names.size()));
  return {};
}

}  // namespace

std::vector<std::string> load_name_list(const std::filesystem::path& game_dir,
                                        const NameListFile& list) {
  const auto file = game_dir / list.file;
  std::vector<std::string> names = read_data_lines(file);
  // A final empty line is the newline of the last name, not a name.
  while (!names.empty() && names.back().empty()) {
    names.pop_back();
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // An empty line inside the list is an error rather than skipped, since skipping it would lower
    // the id of each later name by one.
    if (name.empty()) {
      raise_data_error(file, i + 1, "empty name");
    }
    if (is_blank(name.front()) || is_blank(name.back())) {
      raise_data_error(file, i + 1, "name padded with blanks");
    }
  }
  if (names.size() > list.full_size) {
    raise_data_error(file, list.full_size + 1,
                     fmt::format("more names than the game's {}", list.full_size));
  }
  // An empty file passes as a list with no names; each look-up in it then ends in a warning.
  if (!names.empty() && names.front() != list.first_name) {
    raise_data_error(file, 1, fmt::format("expected '{}' at id 0", list.first_name));
  }
  // A shorter list is taken as incomplete, so its last name is not checked. For 2056 female names
  // the expected one sits at id 2055.
  if (names.size() == list.full_size && names.back() != list.last_name) {
    raise_data_error(file, names.size(),
                     fmt::format("expected '{}' at id {}", list.last_name, names.size() - 1));
  }
  return names;
}

HeroNameLists load_hero_name_lists(const std::filesystem::path& game_dir) {
  return {load_name_list(game_dir, kFemaleFirstNames), load_name_list(game_dir, kMaleFirstNames),
          load_name_list(game_dir, kLastNames)};
}

std::string female_first_name(std::int64_t id) {
  // The temporary shared pointer lives until the full expression ends, and name_at returns a copy,
  // so no reference into the cache outlives it.
  return name_at(cached_lists().get()->female_first, kFemaleFirstNames, id);
}

std::string male_first_name(std::int64_t id) {
  return name_at(cached_lists().get()->male_first, kMaleFirstNames, id);
}

std::string last_name(std::int64_t id) {
  return name_at(cached_lists().get()->last, kLastNames, id);
}

}  // namespace qel::game_info
