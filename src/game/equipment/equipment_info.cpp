/*
 * Parses the tab-separated equipment catalog into nested maps, from kind to type to display id to
 * entry, and answers lookups from a cached copy of it. The loader checks each line in turn and
 * raises an error at the first problem, so a catalog that reaches the cache has passed every
 * check. The lookups fetch the cached catalog, pick the map of one kind and search it with numbers
 * turned into decimal text, the same form the loader uses for its keys. What they return is copied
 * out, so callers can change it without touching the cache.
 */
#include "game/equipment/equipment_info.hpp"

#include "game/equipment/equipment_types.hpp"
#include "game/tables/data_files.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>

namespace qel {
namespace {

using nlohmann::ordered_json;

// The first line must equal this text exactly; its column order is the one the loader relies on
// when it indexes fields 0 to 4.
constexpr std::string_view kHeader = "kind\ttype\tdisplayId\tname\tdescription";

// Inverts kind_word by trying each kind, so the two cannot disagree. The match is case-sensitive,
// and a new kind has to be added to this list to be readable.
std::optional<EquipmentKind> kind_of_word(std::string_view word) {
  for (const EquipmentKind kind :
       {EquipmentKind::Weapon, EquipmentKind::Armor, EquipmentKind::Accessory}) {
    if (kind_word(kind) == word) {
      return kind;
    }
  }
  return std::nullopt;
}

// The same number may be a type of one kind and not of another, so the check goes through the enum
// of the given kind.
bool names_a_type(EquipmentKind kind, int type) {
  switch (kind) {
    case EquipmentKind::Weapon:
      return QelTypes::WeaponType::from_value(type).has_value();
    case EquipmentKind::Armor:
      return QelTypes::ArmorType::from_value(type).has_value();
    case EquipmentKind::Accessory:
      return QelTypes::AccessoryType::from_value(type).has_value();
  }
  return false;
}

/// A whole number of at most nine digits, no sign, no leading zeros.
std::optional<int> small_number(std::string_view text) {
  const bool digits =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The emptiness test is needed because all_of is true for an empty text. Nine digits give at
  // most 999999999, which fits a 32-bit int. "0" passes, "07" does not.
  if (!digits || text.empty() || text.size() > 9 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Precondition: the text is not empty, since front and back are undefined on an empty view.
bool padded(std::string_view text) { return text.front() == ' ' || text.back() == ' '; }

// One cache shared by all lookups, built on the first call, so it does not depend on the
// initialisation order of other static objects.
game_info::CachedData<ordered_json>& cached_catalog() {
  static game_info::CachedData<ordered_json> cache(&EquipmentInfo::load);
  return cache;
}

// The key is always there for the three kinds, because the loader creates their maps before it
// reads any entry.
const ordered_json& catalog_of(const ordered_json& catalog, EquipmentKind kind) {
  return catalog.at(std::string(kind_word(kind)));
}

}  // namespace

// These words are also the first column of the data file and the top-level keys of the catalog, so
// changing one changes the file format too.
std::string_view kind_word(EquipmentKind kind) noexcept {
  switch (kind) {
    case EquipmentKind::Weapon:
      return "weapon";
    case EquipmentKind::Armor:
      return "armor";
    case EquipmentKind::Accessory:
      return "accessory";
  }
  return "";
}

ordered_json EquipmentInfo::load(const std::filesystem::path& game_dir) {
  const auto file = game_dir / kFile;
  std::vector<std::string> lines = game_info::read_data_lines(file);
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();  // the newline of the last entry
  }
  if (lines.empty() || lines.front() != kHeader) {
    game_info::raise_data_error(file, 1, "expected the header line");
  }
  // All three maps exist from the start, so a kind without entries gives empty results instead of
  // a missing-key error.
  ordered_json catalog = {{"weapon", ordered_json::object()},
                          {"armor", ordered_json::object()},
                          {"accessory", ordered_json::object()}};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t number = i + 1;
    const auto fields = game_info::split_tabs(lines[i]);
    if (fields.size() != 5) {
      game_info::raise_data_error(file, number,
                                  fmt::format("expected 5 fields, found {}", fields.size()));
    }
    const auto kind = kind_of_word(fields[0]);
    if (!kind) {
      game_info::raise_data_error(file, number, fmt::format("unknown kind '{}'", fields[0]));
    }
    const auto type = small_number(fields[1]);
    if (!type || !names_a_type(*kind, *type)) {
      game_info::raise_data_error(
          file, number, fmt::format("'{}' is not a {} type number", fields[1], fields[0]));
    }
    const auto display_id = small_number(fields[2]);
    if (!display_id) {
      game_info::raise_data_error(file, number, fmt::format("'{}' is not a display id", fields[2]));
    }
    for (std::size_t k : {3U, 4U}) {
      // The empty test must come first, as it keeps padded from looking at an empty text.
      if (fields[k].empty() || padded(fields[k])) {
        game_info::raise_data_error(
            file, number,
            fmt::format("{} empty or padded with blanks", k == 3 ? "name" : "description"));
      }
    }
    // A type's first entry creates a null value here, which becomes an object on the assignment
    // below. The reference is fetched anew for each line because ordered_json stores members in a
    // vector, and adding another type can move them.
    ordered_json& by_id = catalog[fields[0]][std::to_string(*type)];
    const std::string id_text = std::to_string(*display_id);
    // Without this check a repeated kind, type and display id would silently replace the earlier
    // entry.
    if (by_id.contains(id_text)) {
      game_info::raise_data_error(
          file, number, fmt::format("{} {} {} listed twice", fields[0], *type, *display_id));
    }
    by_id[id_text] = {{"name", fields[3]}, {"description", fields[4]}};
  }
  return catalog;
}

ordered_json EquipmentInfo::info(EquipmentKind kind) {
  return catalog_of(*cached_catalog().get(), kind);
}

ordered_json EquipmentInfo::weapon_info() { return info(EquipmentKind::Weapon); }
ordered_json EquipmentInfo::armor_info() { return info(EquipmentKind::Armor); }
ordered_json EquipmentInfo::accessory_info() { return info(EquipmentKind::Accessory); }

std::vector<std::string> EquipmentInfo::equipment_types(EquipmentKind kind) {
  // Held in a local because the loop walks references into the catalog.
  const auto catalog = cached_catalog().get();
  std::vector<std::string> types;
  for (const auto& [type, entries] : catalog_of(*catalog, kind).items()) {
    types.push_back(type);
  }
  return types;
}

ordered_json EquipmentInfo::display_ids(EquipmentKind kind, std::int64_t equipment_type) {
  const auto catalog = cached_catalog().get();
  const ordered_json& types = catalog_of(*catalog, kind);
  // A negative or unknown number needs no check of its own: its text matches no key and the result
  // is an empty map.
  const auto found = types.find(std::to_string(equipment_type));
  return found == types.end() ? ordered_json::object() : *found;
}

ordered_json EquipmentInfo::get(EquipmentKind kind, std::int64_t equipment_type,
                                std::int64_t display_id) {
  const auto catalog = cached_catalog().get();
  const ordered_json& types = catalog_of(*catalog, kind);
  const auto by_id = types.find(std::to_string(equipment_type));
  if (by_id == types.end()) {
    return ordered_json::object();
  }
  const auto entry = by_id->find(std::to_string(display_id));
  return entry == by_id->end() ? ordered_json::object() : *entry;
}

std::optional<std::pair<std::int64_t, std::int64_t>> EquipmentInfo::reverse(EquipmentKind kind,
                                                                            std::string_view name) {
  const auto catalog = cached_catalog().get();
  for (const auto& [type, entries] : catalog_of(*catalog, kind).items()) {
    for (const auto& [display_id, entry] : entries.items()) {
      if (entry.at("name").get_ref<const std::string&>() == name) {
        // The keys were written by the loader from checked integers, so the conversion back cannot
        // fail.
        return std::pair{std::stoll(type), std::stoll(display_id)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace qel
