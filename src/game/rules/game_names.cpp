/*
 * Resolves hero name ids to text through the game_info tables and turns a raw name list into
 * ordered JSON. get_hero_name picks the male or female first-name lookup from its flag and pairs
 * the result with the last name, which does not depend on the flag. parse_names stands apart: it
 * rewrites the list's escapes as UTF-8 letters, rejects those it could not rewrite and only then
 * parses.
 */
#include "game/rules/game_data.hpp"

#include "game/tables/graveyard.hpp"
#include "game/tables/hero_names.hpp"
#include "support/errors.hpp"

#include <nlohmann/json.hpp>

namespace qel {

std::pair<std::string, std::string> QelGame::get_hero_name(std::int64_t first_name_id,
                                                           std::int64_t last_name_id,
                                                           bool is_male) {
  return {is_male ? get_male_first_name(first_name_id) : get_female_first_name(first_name_id),
          get_last_name(last_name_id)};
}

std::string QelGame::get_female_first_name(std::int64_t id) {
  return game_info::female_first_name(id);
}

std::string QelGame::get_male_first_name(std::int64_t id) { return game_info::male_first_name(id); }

std::string QelGame::get_last_name(std::int64_t id) { return game_info::last_name(id); }

std::vector<std::string> QelGame::graveyard_addresses() { return game_info::graveyard_addresses(); }

nlohmann::ordered_json QelGame::parse_names(std::string_view names_raw_string) {
  // Escapes of the accented letters the game's names use, replaced in this order.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kEscapes{{
      {"\\xf3", "\xC3\xB3"},  // ó
      {"\\xf2", "\xC3\xB2"},  // ò
      {"\\xe9", "\xC3\xA9"},  // é
      {"\\xe1", "\xC3\xA1"},  // á
      {"\\xc9", "\xC3\x89"},  // É
      {"\\xed", "\xC3\xAD"},  // í
      {"\\xfa", "\xC3\xBA"},  // ú
      {"\\xec", "\xC3\xAC"},  // ì
  }};
  std::string text(names_raw_string);
  for (const auto& [escape, letter] : kEscapes) {
    // JSON has no \x escape, so these must go before the parse. Each four-character escape shrinks
    // to a two-byte letter, and the search resumes just past it. Matching is case-sensitive.
    for (auto at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + letter.size())) {
      text.replace(at, escape.size(), letter);
    }
  }
  // An escape outside kEscapes, such as \xf1, ends here rather than as a JSON syntax error.
  if (text.find("\\x") != std::string::npos) {
    throw support::ValueError("Unhandled unicode found");
  }
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw support::ValueError(std::string("Name list is not JSON: ") + error.what());
  }
}

}  // namespace qel
