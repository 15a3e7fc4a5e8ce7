/*
 * Serves pet egg appearances from checked data files and translates profession-bonus codes to
 * names and back. An appearance look-up goes through a cache per egg, whose loader validates the
 * whole file before any row is handed out; row_at then picks the row or warns about the gap. Bonus
 * names need no file: bonus_table builds each egg's code table at compile time, and the two search
 * templates read it in either direction. Gold and yellow eggs have no tables and answer with fixed
 * values.
 */
#include "game/tables/egg_data.hpp"

#include "game/tables/data_files.hpp"
#include "support/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <vector>

namespace qel::game_info {

// The rarity counts run from rarity 0 to 4 and the pool counts follow kPools. Each set must add up
// to the row count, here 42 + 32 + 29 + 24 + 16 = 143 and 119 + 19 + 5 = 143, or a complete file
// could never pass the check in load_appearance_table.
const AppearanceTableFile kBlueEggTable{
    "blue",
    "blueEggData.tsv",
    143,
    {42, 32, 29, 24, 16},
    {119, 19, 5},
    {{{1, "Blubs", "Blub", "Blue", 0, "Normal", "Blubs/Blub_Blue_Idle.png"},
      {143, "Riverhold Whelps", "Riverhold Drake", "", 4, "Ultra Odd",
       "Ultraodd/Riverhold_Drake_Idle_v2.png"}}},
};

// The second known row must carry the id equal to the row count, 144 here, to pin the end of the
// table; change both together.
const AppearanceTableFile kGreenEggTable{
    "green",
    "greenEggData.tsv",
    144,
    {36, 39, 34, 26, 9},
    {116, 23, 5},
    {{{1, "Alpaca", "Alpaca", "White", 0, "Normal", "Alpaca/Alpaca_White_Idle.png"},
      {144, "Leaf Dragon", "Abyssal Leaf Dragon", "Abyss", 4, "Ultra Odd",
       "GardenDragon/GardenDragon_Big_Abyss_Idle.png"}}},
};

// An empty variant in a known row is compared like any other text, so row 140 of the file must
// leave that field empty.
const AppearanceTableFile kGreyEggTable{
    "grey",
    "greyEggData.tsv",
    140,
    {38, 35, 26, 26, 15},
    {115, 20, 5},
    {{{1, "Blubs", "Blub", "Gray", 0, "Normal", "Blubs/Blub_Gray_Idle.png"},
      {140, "Pet Rocks", "Pet Crystal", "", 4, "Ultra Odd", "Ultraodd/PetCrystal_Idle.png"}}},
};

namespace {

using nlohmann::ordered_json;

// ---- profession bonus names ----

struct BonusCode {
  // Negative marks an unused slot, which both searches skip.
  int code;
  std::string_view name;
};

/// A name of the Common band code c, shared by c + 79 (Rare) and c + 159 (Mythic); a name
/// without its Common code keeps only the other two.
struct BandName {
  std::string_view name;
  bool has_common = true;
};

/// The codes in stored order: each name's Common, Rare and Mythic code, then the Innate 171.
template <std::size_t N>
constexpr auto bonus_table(const std::array<BandName, N>& names, std::string_view innate) {
  // Sized for three codes per name plus the Innate one: 11 names give 34 slots. A name without its
  // Common code leaves one slot over, since the size depends on N alone.
  std::array<BonusCode, 3 * N + 1> codes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    // The position in the name list decides the codes, so inserting or reordering names renumbers
    // those after them. The fourth blue name, "Keen Eye", gets 4, 83 and 163.
    const int common = static_cast<int>(i) + 1;
    if (names[i].has_common) {
      codes[at++] = {common, names[i].name};
    }
    codes[at++] = {common + 79, names[i].name};
    codes[at++] = {common + 159, names[i].name};
  }
  codes[at++] = {171, innate};
  for (; at < codes.size(); ++at) {
    codes[at] = {-1, {}};  // unused slots (a name without its Common code)
  }
  return codes;
}

// Eleven names fill codes 1 to 11, 80 to 90 and 160 to 170, so the Innate code 171 follows
// directly without a clash. A twelfth name would also produce 171.
constexpr auto kBlueBonuses = bonus_table(std::array<BandName, 11>{{{"Unrevealed"},
                                                                    {"Efficient Angler"},
                                                                    {"Bountiful Catch"},
                                                                    {"Keen Eye"},
                                                                    {"Fortune Seeker"},
                                                                    {"Clutch Collector"},
                                                                    {"Runic Discoveries"},
                                                                    {"Skilled Angler"},
                                                                    {"Astute Angler"},
                                                                    {"Bonus Bounty"},
                                                                    {"Gaia's Chosen"}}},
                                          "Innate Angler");

// The same name can have another code here than in the blue table: "Clutch Collector" is 5, 84 and
// 164 for green but 6, 85 and 165 for blue. Codes therefore have to be looked up in the table of
// their own egg.
constexpr auto kGreenBonuses = bonus_table(
    std::array<BandName, 11>{{{"Unrevealed"},
                              {"Efficient Greenskeeper"},
                              {"Bountiful Harvest"},
                              {"Second Chance"},
                              {"Clutch Collector"},
                              {"Runic Discoveries"},
                              {"Skilled Greenskeeper"},
                              {"Astute Greenskeeper"},
                              {"Bonus Bounty"},
                              {"Gaia's Chosen"},
                              {"Power Surge", false}}},  // the green table has no code 11
    "Innate Greenskeeper");

// Shares the blue table's positions for the names they have in common, such as "Clutch Collector"
// at 6.
constexpr auto kGreyBonuses = bonus_table(std::array<BandName, 11>{{{"Unrevealed"},
                                                                    {"Efficient Scavenger"},
                                                                    {"Bountiful Haul"},
                                                                    {"Keen Eye"},
                                                                    {"Fortune Seeker"},
                                                                    {"Clutch Collector"},
                                                                    {"Runic Discoveries"},
                                                                    {"Skilled Scavenger"},
                                                                    {"Astute Scavenger"},
                                                                    {"Bonus Bounty"},
                                                                    {"Gaia's Chosen"}}},
                                          "Innate Scavenger");

template <std::size_t N>
std::string_view bonus_name(const std::array<BonusCode, N>& table, std::string_view egg,
                            std::int64_t bonus) {
  for (const auto& [code, name] : table) {
    // Without the sign test, a bonus of -1 would match the green table's unused slot and return an
    // empty name instead of raising.
    if (code >= 0 && code == bonus) {
      return name;
    }
  }
  throw support::KeyError(fmt::format("No profession bonus {} for a {} egg", bonus, egg));
}

template <std::size_t N>
std::optional<int> bonus_code(const std::array<BonusCode, N>& table, std::string_view wanted) {
  for (const auto& [code, name] : table) {
    // The sign test keeps an empty text from matching an unused slot and returning -1. The first
    // match wins: "Power Surge" gives 90 for green, as it has no Common code there.
    if (code >= 0 && name == wanted) {
      return code;
    }
  }
  return std::nullopt;
}

// ---- appearance tables ----

constexpr std::string_view kHeader =
    "season\tappearanceId\tfamily\tdisplayName\tvariant\trarity\tpool\tcredits\tpath";
// The position of a pool here is its index in by_pool and rows_by_pool, so the order must stay the
// same in all three.
constexpr std::array<std::string_view, 3> kPools{"Normal", "Odd", "Ultra Odd"};

std::optional<std::int64_t> whole(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12a", " 12" and "+12" give none, as does a number too large
  // for 64 bits, while "-3" is read as a number and left to the caller's range checks.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Compares neither season nor credits, so those may differ from file to file. The id is matched by
// the caller.
bool matches(const ordered_json& row, const KnownAppearance& known) {
  return row["family"] == known.family && row["displayName"] == known.display_name &&
         row["variant"] == known.variant && row["rarity"] == known.rarity &&
         row["pool"] == known.pool && row["path"] == known.path;
}

}  // namespace

ordered_json load_appearance_table(const std::filesystem::path& game_dir,
                                   const AppearanceTableFile& table) {
  const auto file = game_dir / table.file;
  std::vector<std::string> lines = read_data_lines(file);
  // Only blank lines at the end are forgiven; one between rows splits into a single field and
  // fails the count of 9.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  if (lines.empty() || lines.front() != kHeader) {
    raise_data_error(file, 1, "expected the header line of an appearance table");
  }
  ordered_json rows = ordered_json::array();
  std::array<std::size_t, 5> by_rarity{};
  std::array<std::size_t, 3> by_pool{};
  std::size_t supplied = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t number = i + 1;
    const auto fields = split_tabs(lines[i]);
    if (fields.size() != 9) {
      raise_data_error(file, number, fmt::format("expected 9 fields, found {}", fields.size()));
    }
    const auto season = whole(fields[0]);
    const auto id = whole(fields[1]);
    const auto rarity = whole(fields[5]);
    const auto pool = std::find(kPools.begin(), kPools.end(), fields[6]);
    if (!season) {
      raise_data_error(file, number, "season is not a whole number");
    }
    if (!id || *id < 1 || static_cast<std::size_t>(*id) > table.rows) {
      raise_data_error(file, number,
                       fmt::format("appearanceId is not a number from 1 to {}", table.rows));
    }
    // rows already covers every id up to its size, gaps included, so an id within it is a
    // duplicate or out of order. This keeps the position of a row equal to its id minus one.
    if (static_cast<std::size_t>(*id) <= rows.size()) {
      raise_data_error(file, number, "appearanceId does not rise");
    }
    if (!rarity || *rarity < 0 || *rarity > 4) {
      raise_data_error(file, number, "rarity is not a number from 0 to 4");
    }
    if (pool == kPools.end()) {
      raise_data_error(file, number, "pool is not Normal, Odd or Ultra Odd");
    }
    // Variant and credits are left out of this test because they may be empty.
    if (fields[2].empty() || fields[3].empty() || fields[8].empty()) {
      raise_data_error(file, number, "family, displayName and path must not be empty");
    }
    ordered_json row{{"season", *season},        {"appearanceId", *id},  {"family", fields[2]},
                     {"displayName", fields[3]}, {"variant", fields[4]}, {"rarity", *rarity},
                     {"pool", fields[6]},        {"credits", fields[7]}, {"path", fields[8]}};
    for (const auto& known : table.known) {
      if (known.appearance_id == *id && !matches(row, known)) {
        raise_data_error(
            file, number,
            fmt::format("appearance {} is not the game's {}", *id, known.display_name));
      }
    }
    // Pads with null until the next free position is the one for this id. After id 3, a row with
    // id 6 adds nulls for 4 and 5 and then lands at position 5.
    while (rows.size() + 1 < static_cast<std::size_t>(*id)) {
      rows.push_back(nullptr);  // a gap in the supplied table
    }
    rows.push_back(std::move(row));
    ++by_rarity[static_cast<std::size_t>(*rarity)];
    ++by_pool[static_cast<std::size_t>(pool - kPools.begin())];
    ++supplied;
  }
  // Ids rise strictly within 1 to table.rows, so supplying that many rows means each id is
  // present. A table with gaps skips the count check, since its totals cannot be expected to
  // match.
  if (supplied == table.rows &&
      (by_rarity != table.rows_by_rarity || by_pool != table.rows_by_pool)) {
    raise_data_error(file, lines.size(),
                     "a complete table needs the game's row counts per rarity and pool");
  }
  return rows;
}

namespace {

// The cache takes a plain function pointer with the folder as its one argument, so each table
// needs a small loader that binds its description.
ordered_json load_blue(const std::filesystem::path& dir) {
  return load_appearance_table(dir, kBlueEggTable);
}
ordered_json load_green(const std::filesystem::path& dir) {
  return load_appearance_table(dir, kGreenEggTable);
}
ordered_json load_grey(const std::filesystem::path& dir) {
  return load_appearance_table(dir, kGreyEggTable);
}

ordered_json row_at(CachedData<ordered_json>& cache, const AppearanceTableFile& table,
                    std::int64_t index) {
  // Holding the shared pointer keeps this table alive while a row is copied, even if another
  // thread reloads the cache after a folder change. A file that fails its checks raises here,
  // before the index is looked at.
  const auto rows = cache.get();
  if (index >= 0 && static_cast<std::uint64_t>(index) < rows->size()) {
    const ordered_json& row = (*rows)[static_cast<std::size_t>(index)];
    // A null entry is a gap inside the table; it takes the same path as a negative index or one
    // past the end. For a blue table supplied up to id 143, position 142 is the last that can hold
    // a row.
    if (!row.is_null()) {
      return row;
    }
  }
  warn_data_gap_once(
      table.file, index,
      fmt::format("No {} egg appearance at position {} in {}", table.egg, index, table.file));
  return ordered_json::object();
}

// The keys differ from those of a table row: appearance_id and display_name here, appearanceId and
// displayName there, with no season or rarity. Code that handles all eggs alike cannot read both
// by one key.
ordered_json stub_row() {
  return ordered_json{{"appearance_id", 0}, {"family", ""},  {"display_name", ""}, {"variant", ""},
                      {"pool", ""},         {"credits", ""}, {"path", ""}};
}

}  // namespace

ordered_json get_blue_egg_data(std::int64_t index) {
  // A static local is built on the first call, and its construction is thread-safe; the file
  // itself is read by the first get(). Each egg has its own cache, so a bad file for one leaves
  // the others usable.
  static CachedData<ordered_json> cache(&load_blue);
  return row_at(cache, kBlueEggTable, index);
}

ordered_json get_green_egg_data(std::int64_t index) {
  static CachedData<ordered_json> cache(&load_green);
  return row_at(cache, kGreenEggTable, index);
}

ordered_json get_grey_get_data(std::int64_t index) {
  static CachedData<ordered_json> cache(&load_grey);
  return row_at(cache, kGreyEggTable, index);
}

ordered_json get_gold_egg_data(std::int64_t /*index*/) { return stub_row(); }

ordered_json get_yellow_egg_data(std::int64_t /*index*/) { return stub_row(); }

// The returned view refers to a string literal, so it stays valid for the life of the program.
std::string_view get_blue_egg_prof_bonus(std::int64_t bonus) {
  return bonus_name(kBlueBonuses, "blue", bonus);
}

std::string_view get_green_egg_prof_bonus(std::int64_t bonus) {
  return bonus_name(kGreenBonuses, "green", bonus);
}

std::string_view get_grey_egg_prof_bonus(std::int64_t bonus) {
  return bonus_name(kGreyBonuses, "grey", bonus);
}

// Accepts codes for which the other eggs raise a KeyError.
std::string_view get_gold_egg_prof_bonus(std::int64_t /*bonus*/) noexcept { return "Unknown"; }

std::string_view get_yellow_egg_prof_bonus(std::int64_t /*bonus*/) noexcept { return "Unknown"; }

std::optional<int> get_blue_egg_prof_bonus_key(std::string_view bonus_value) {
  return bonus_code(kBlueBonuses, bonus_value);
}

std::optional<int> get_green_egg_prof_bonus_key(std::string_view bonus_value) {
  return bonus_code(kGreenBonuses, bonus_value);
}

std::optional<int> get_grey_egg_prof_bonus_key(std::string_view bonus_value) {
  return bonus_code(kGreyBonuses, bonus_value);
}

// "Unknown" does not translate back to a code either.
std::optional<int> get_gold_egg_prof_bonus_key(std::string_view /*bonus_value*/) noexcept {
  return std::nullopt;
}

std::optional<int> get_yellow_egg_prof_bonus_key(std::string_view /*bonus_value*/) noexcept {
  return std::nullopt;
}

}  // namespace qel::game_info
