/*
 * Turns values of an alert record into the pieces of text that the hero cards are put together
 * from. Look-ups go through needed, which makes an absent key a KeyError, and printing goes
 * through value_text. The title and the page address work on the alert's own keys, while the
 * genetics and dominant texts read lists that update_hero_embed_data must have added first.
 */
#include "discord/cards/hero_card_text.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <optional>

#include "discord/cards/hero_cards.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel::discord::card_text {

using nlohmann::ordered_json;

std::string value_text(const ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return std::string(support::py::none_text);
  if (value.is_boolean()) return std::string(support::py::bool_text(value.get<bool>()));
  // Fractions are taken before the general number test, which is true for them too and would hand
  // them to integer_text.
  if (value.is_number_float()) return support::py::repr(value.get<double>());
  if (value.is_number() || support::is_big_integer(value)) return support::integer_text(value);
  return support::py::repr(value);
}

const ordered_json& needed(const ordered_json& map, std::string_view key, std::string_view what) {
  if (map.is_object()) {
    const auto found = map.find(key);
    if (found != map.end()) return *found;
  }
  // Reached for an absent key and also when the value is not an object at all.
  throw support::KeyError(fmt::format("{} without '{}'", what, key));
}

std::string record_title(const ordered_json& record) {
  const auto text = [&](std::string_view key) {
    return value_text(needed(record, key, "Alert record"));
  };
  return DiscordInterface::build_hero_embed_title(text("alert_label"), text("hero_id"),
                                                  text("token_price"), text("token_name"),
                                                  text("usd_price"));
}

std::string record_url(const ordered_json& record) {
  const ordered_json& id = needed(record, "hero_id", "Alert record");
  const auto match = record.find("hero_to_match");
  std::optional<gql::QueryId> to_match;
  // A null match is treated like an absent one; printed as text it would be "None", which is no
  // hero id.
  if (match != record.end() && !match->is_null()) to_match = gql::QueryId(value_text(*match));
  return DiscordInterface::build_hero_url(gql::QueryId(value_text(id)), to_match);
}

std::string dominant(const ordered_json& record, std::string_view key) {
  const ordered_json& list = needed(record, key, "Alert record");
  // The emptiness test must come before list[0], as indexing past the end of a const JSON array is
  // undefined.
  if (!list.is_array() || list.empty() || !list[0].is_string()) {
    throw support::ValueError(fmt::format("Alert record has no dominant '{}'", key));
  }
  return list[0].get<std::string>();
}

std::string genetics_text(const ordered_json& record) {
  const auto joined = [&](std::string_view key) {
    const ordered_json& list = needed(record, key, "Alert record");
    std::string text;
    for (const auto& name : list) {
      // The slash goes in front of each later name, so four names A, B, C and D give "A/B/C/D"
      // with none at the end.
      if (!text.empty()) text += '/';
      text += value_text(name);
    }
    return text;
  };
  return fmt::format("Class: {}\nSubclass: {}\nProfession: {}", joined("class"), joined("subclass"),
                     joined("profession"));
}

}  // namespace qel::discord::card_text
