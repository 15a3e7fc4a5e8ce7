/*
 * Lays out summoning details as four grids, each a JSON array of rows whose first row is the
 * header. format_summoning_data picks the category keys and titles, and layout fills one grid per
 * Table, reading each category through a lookup that throws on a missing key. Nothing is kept
 * between calls, and a bad entry ends the whole call with an exception.
 */
#include "game/heroes/heroes.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel {
namespace {

using nlohmann::ordered_json;

// Six categories of name, percentage and blank spacer make 18 columns; the last spacer is dropped,
// so 6 * 3 - 1 = 17.
constexpr std::size_t kColumns = 17;
constexpr std::size_t kCategoriesPerTable = 6;

struct Table {
  std::array<std::string_view, kCategoriesPerTable> keys;
  std::array<std::string_view, kCategoriesPerTable> titles;
  bool member_names;  // the names must be enumeration members
};

const ordered_json& category(const ordered_json& details, std::string_view key) {
  const auto found = details.find(key);
  if (found == details.end()) {
    throw support::KeyError(fmt::format("Summoning details have no '{}'", key));
  }
  return *found;
}

ordered_json layout(const ordered_json& details, const Table& table) {
  std::size_t rows = 0;
  // The longest category sets the height: if the largest holds 5 outcomes, the grid gets 5 rows
  // under the header and shorter categories leave blank cells.
  for (const auto key : table.keys) {
    rows = std::max(rows, category(details, key).size());
  }
  ordered_json out = ordered_json::array();
  ordered_json header = ordered_json::array();
  for (std::size_t column = 0; column < kColumns; ++column) {
    header.push_back(column % 3 == 0 ? std::string(table.titles[column / 3]) : std::string());
  }
  out.push_back(std::move(header));
  for (std::size_t row = 0; row < rows; ++row) {
    out.push_back(ordered_json(std::vector<std::string>(kColumns)));
  }
  for (std::size_t k = 0; k < kCategoriesPerTable; ++k) {
    const std::string_view key = table.keys[k];
    // Row 0 is the header, so outcomes start at 1; the sizing pass above keeps this index within
    // the grid.
    std::size_t row = 1;
    for (const auto& entry : category(details, key)) {
      if (!entry.is_array() || entry.size() != 2 || !entry[1].is_number()) {
        throw support::ValueError(
            fmt::format("A '{}' outcome of the summoning is not a [name, percentage] pair", key));
      }
      const ordered_json& name = entry[0];
      if (table.member_names && !name.is_string()) {
        throw support::ValueError(
            fmt::format("A '{}' outcome of the summoning names no member", key));
      }
      // Category k owns columns 3k and 3k + 1: k = 5 writes 15 and 16, the last two.
      out[row][3 * k] = name;
      out[row][3 * k + 1] = support::py::repr(entry[1].get<double>()) + " %";
      ++row;
    }
  }
  return out;
}

}  // namespace

ordered_json format_summoning_data(const ordered_json& summoning_details,
                                   bool crafting_genes_valid) {
  // Only the source keys change here; the titles stay Crafting 1 and Crafting 2 either way.
  const std::string_view crafting1 = crafting_genes_valid ? "crafting1" : "statsUnknown1";
  const std::string_view crafting2 = crafting_genes_valid ? "crafting2" : "statsUnknown2";
  const std::array<Table, 4> tables{{
      {{"class", "subClass", "profession", "rarity", "statBoost1", "statBoost2"},
       {"Class", "Sub Class", "Profession", "Rarity", "Stat Boost 1", "Stat Boost 2"},
       true},
      {{"active1", "active2", "passive1", "passive2", "element", "background"},
       {"Active 1", "Active 2", "Passive 1", "Passive 2", "Element", "Background"},
       false},
      {{"hairStyle", "hairColor", "headAppendage", "appendageColor", "backAppendage",
        "backAppendageColor"},
       {"Hair Style", "Hair Color", "Head App", "Head App Color", "Back App", "Back App Color"},
       false},
      {{"eyeColor", "skinColor", crafting1, crafting2, "visualUnknown1", "visualUnknown2"},
       {"Eye Color", "Skin Color", "Crafting 1", "Crafting 2", "Visual Unknown 1",
        "Visual Unknown 2"},
       false},
  }};
  ordered_json out = ordered_json::array();
  for (const auto& table : tables) {
    out.push_back(layout(summoning_details, table));
  }
  return out;
}

}  // namespace qel
