// The alert record and the hero details the cards show.

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "discord/cards/hero_card_text.hpp"
#include "discord/cards/hero_cards.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel::discord {
namespace {

using card_text::needed;
using card_text::value_text;
using nlohmann::ordered_json;

// Names the source in the KeyError that needed raises, to tell a faulty hero map from a faulty
// alert record.
constexpr std::string_view kHero = "Hero map";

// A price rounded to cents, as the shortest text that reads back to it.
std::string price_text(double price, std::string_view what) {
  // Infinity and NaN are refused before rounding, as neither has a decimal text to show as a
  // price.
  if (!std::isfinite(price)) {
    throw support::ValueError(fmt::format("The {} of a hero alert is not a finite number", what));
  }
  // A price of 12.499 becomes "12.5", 3 becomes "3.0" and anything below half a cent becomes
  // "0.0".
  return support::py::repr(support::py::round(price, 2));
}

// The dominant entry of a decoded trait list of the hero; one that names nothing is refused.
std::string dominant_text(const ordered_json& hero, std::string_view key) {
  const ordered_json& list = needed(hero, key, kHero);
  // A null first entry is a trait that names nothing, so it fails here and does not reach a card
  // as "None".
  if (!list.is_array() || list.empty() || !list[0].is_string()) {
    throw support::ValueError(fmt::format("Hero map has no dominant '{}'", key));
  }
  return list[0].get<std::string>();
}

// All four entries (D, R1, R2, R3) of a decoded trait list, each naming a member.
ordered_json four_names(const ordered_json& hero, std::string_view key) {
  const ordered_json& list = needed(hero, key, kHero);
  // Exactly four entries are required because the cards label the list D/R1/R2/R3; a short list or
  // a null inside it would shift or blank a name.
  if (!list.is_array() || list.size() != 4 ||
      !std::all_of(list.begin(), list.end(), [](const ordered_json& v) { return v.is_string(); })) {
    throw support::ValueError(fmt::format("Hero map's '{}' is not four member names", key));
  }
  return list;
}

// Passes through integer text so that the record holds an integer: both cards look up the rarity
// by an integer id and treat other types as unknown.
ordered_json whole(const ordered_json& hero, std::string_view key) {
  return support::make_integer(support::integer_text(needed(hero, key, kHero)));
}

// Stat key of each stat-boost member name.
std::string stat_key(std::string_view member) {
  std::string key(member);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// "G-" for the first boost, "B-" for the second, "P-" where both fall on one stat.
std::map<std::string, std::string> boost_marks(const ordered_json& hero) {
  std::map<std::string, std::string> marks;
  const auto boosted = [&](std::string_view key) -> std::optional<std::string> {
    const auto found = hero.find(key);
    // An absent list, an empty one or a first entry that is not text means no mark, but a value
    // that is not a list is an error.
    if (found == hero.end()) return std::nullopt;
    if (!found->is_array()) {
      throw support::ValueError(fmt::format("Hero map's '{}' is not a list", key));
    }
    if (found->empty() || !(*found)[0].is_string()) return std::nullopt;
    return stat_key((*found)[0].get<std::string>());
  };
  if (const auto first = boosted("statBoost1")) marks[*first] = "G-";
  if (const auto second = boosted("statBoost2")) {
    // Looking up the second stat creates an empty mark when the first boost is elsewhere, so "G-"
    // is found just when both meet. Strength and agility give "G-" and "B-"; strength twice gives
    // a single "P-".
    std::string& mark = marks[*second];
    mark = mark == "G-" ? "P-" : "B-";
  }
  return marks;
}

// Builds four rows of two stats and a closing row with HP and MP. A stat missing from the hero map
// is a KeyError.
std::string stat_block(const ordered_json& hero) {
  const auto marks = boost_marks(hero);
  const auto mark_of = [&](const std::string& key) {
    const auto found = marks.find(key);
    return found == marks.end() ? std::string() : found->second;
  };
  const auto stat = [&](std::string_view key) { return value_text(needed(hero, key, kHero)); };
  // Each pair holds the hero map's key and the label shown. The key must equal the lower-case name
  // from stat_key, or the boost mark of that stat is not found.
  constexpr std::array<std::array<std::pair<std::string_view, std::string_view>, 2>, 4> rows{{
      {{{"strength", "STR"}, {"dexterity", "DEX"}}},
      {{{"agility", "AGI"}, {"vitality", "VIT"}}},
      {{{"endurance", "END"}, {"intelligence", "INT"}}},
      {{{"wisdom", "WIS"}, {"luck", "LCK"}}},
  }};
  std::string block;
  for (const auto& [left, right] : rows) {
    // The mark column is two wide even when empty, so labels stay aligned. A strength of 12 with
    // the first boost beside an unmarked dexterity of 9 gives "G-STR:12", eight blanks, then
    // "DEX:9".
    block += fmt::format("{:<2}{}:{:<6}  {:<2}{}:{}\n", mark_of(std::string(left.first)),
                         left.second, stat(left.first), mark_of(std::string(right.first)),
                         right.second, stat(right.first));
  }
  // HP and MP never carry a mark: their mark columns stay blank.
  block += fmt::format("{:<2} HP:{:<6}  {:<2} MP:{}", "", stat("hp"), "", stat("mp"));
  // The HP row has no line break, so text placed after the block, such as the closing backtick of
  // the Discord field, follows it directly.
  return block;
}

std::string summons_text(const ordered_json& hero) {
  const ordered_json& most = needed(hero, "maxSummons", kHero);
  // 11 is how the game writes "no limit" (generation-0 heroes).
  if (most.is_number() && most.get<double>() == 11) return "N/A";
  // The remaining count is read just for heroes with a limit, so it may be absent when the maximum
  // is 11. Three left of ten gives "3/10".
  return fmt::format("{}/{}", value_text(needed(hero, "summonsRemaining", kHero)),
                     value_text(most));
}

std::string skill_text(const ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  // A skill the map lacks or holds as null shows "?" and does not fail the card; a value of
  // another type does.
  if (found == hero.end() || found->is_null()) return "?";
  if (!found->is_number()) {
    throw support::ValueError(fmt::format("Hero map's '{}' is not a number", key));
  }
  // One decimal is kept: 12.34 gives "12.3" and 7 gives "7.0".
  return support::py::repr(support::py::round(found->get<double>(), 1));
}

std::string profession_stats(const ordered_json& hero) {
  return fmt::format("Mining:{}  Gardening:{}\nFishing:{}  Foraging:{}", skill_text(hero, "mining"),
                     skill_text(hero, "gardening"), skill_text(hero, "fishing"),
                     skill_text(hero, "foraging"));
}

std::string crafting_text(const ordered_json& hero) {
  const ordered_json& valid = needed(hero, "hasValidCraftingGenes", kHero);
  // Without valid crafting genes the two crafting lists are not read, so they may be absent or
  // empty then.
  if (!valid.is_boolean() || !valid.get<bool>()) return "?/?";
  return fmt::format("{}/{}", dominant_text(hero, "crafting1"), dominant_text(hero, "crafting2"));
}

// "(B1) Poisoned Blade" gives "B1"; a label without the code in parentheses is kept whole.
std::string ability_code(std::string_view label) {
  const auto open = label.find('(');
  if (open == std::string_view::npos) return std::string(label);
  const auto close = label.find(')', open + 1);
  if (close == std::string_view::npos) return std::string(label);
  // The closing parenthesis was searched for after the opening one, so the length cannot go below
  // zero. For "(B1) Poisoned Blade" they are at 0 and 3, which leaves two characters from position
  // 1.
  return std::string(label.substr(open + 1, close - open - 1));
}

// Each of the four lists must have a named first entry; one that lacks it stops the whole card
// with an error.
std::string abilities_text(const ordered_json& hero) {
  const auto code = [&](std::string_view key) { return ability_code(dominant_text(hero, key)); };
  return fmt::format("A1:{}  A2:{}  P1:{}  P2:{}", code("active1"), code("active2"),
                     code("passive1"), code("passive2"));
}

// A hero id for the page address: whole digits only, so the id cannot change the path.
std::string page_id(const gql::QueryId& id) {
  // The error is raised again in terms of the hero page, with the raw id, so the caller sees which
  // value was refused.
  try {
    return gql::id_text(id);
  } catch (const support::ValueError&) {
    throw support::ValueError(
        fmt::format("A hero page needs a whole-number hero id, not '{}'", id.raw()));
  }
}

}  // namespace

std::string DiscordInterface::build_hero_url(const gql::QueryId& hero_id,
                                             const std::optional<gql::QueryId>& hero_to_match) {
  const char* site = std::getenv("SITE_URL");
  // A variable that is set but empty counts as unset, since the address would otherwise start with
  // "heroes/".
  if (site == nullptr || *site == '\0') {
    throw support::SettingError("SITE_URL is not set in the environment; hero pages need it");
  }
  std::string url = fmt::format("{}heroes/{}/", site, page_id(hero_id));
  if (hero_to_match) {
    const std::string match = page_id(*hero_to_match);
    // Id 12 with match 34 ends in "heroes/12/34/"; with match 0 it ends in "heroes/12/". The match
    // is checked as a whole number before it is compared.
    if (match != "0") url += match + "/";
  }
  return url;
}

std::string DiscordInterface::build_hero_embed_title(
    std::string_view alert_label, std::string_view hero_id, std::string_view token_price,
    std::string_view token_name, std::string_view usd_price, std::string_view details) {
  // Label "Sale", id 12, price "12.5", token "Gold" and "3.0" dollars give "Sale: #12" and, on the
  // next line, "12.5 Gold ($3.0)".
  std::string title =
      fmt::format("{}: #{}\n{} {} (${})", alert_label, hero_id, token_price, token_name, usd_price);
  if (!details.empty()) title += fmt::format(" {}", details);
  return title;
}

ordered_json DiscordInterface::build_hero_embed_data(std::string_view alert_label,
                                                     std::uint64_t hero_id, Chain chain,
                                                     double token_price, double usd_price,
                                                     std::optional<std::uint64_t> hero_to_match) {
  ordered_json record = ordered_json::object();
  record["alert_type"] = "HERO";
  record["alert_label"] = alert_label;
  record["hero_id"] = hero_id;
  record["token_name"] = chain.token_name();
  // Prices are stored as text, so the cards print them unchanged and do not format a fraction
  // again.
  record["token_price"] = price_text(token_price, "token price");
  record["usd_price"] = price_text(usd_price, "US dollar price");
  // The key is present even without a match; record_url reads the null as none.
  record["hero_to_match"] = hero_to_match ? ordered_json(*hero_to_match) : ordered_json(nullptr);
  return record;
}

void DiscordInterface::update_hero_embed_data(ordered_json& record, const ordered_json& hero) {
  if (!record.is_object()) throw support::ValueError("An alert record is not a map");
  // Every detail is made before the record changes: a hero that fails leaves it as it was.
  ordered_json details = ordered_json::object();
  details["rarity"] = whole(hero, "rarity");
  details["gen"] = whole(hero, "generation");
  details["level"] = whole(hero, "level");
  details["summons"] = summons_text(hero);
  details["stats"] = stat_block(hero);
  details["element"] = dominant_text(hero, "element");
  details["class"] = four_names(hero, "class");
  // The hero map spells this key "subClass" and the record "subclass"; the cards look for the
  // second spelling.
  details["subclass"] = four_names(hero, "subClass");
  details["profession"] = four_names(hero, "profession");
  details["profession_stats"] = profession_stats(hero);
  details["crafting"] = crafting_text(hero);
  details["abilities"] = abilities_text(hero);
  // Existing details are replaced and other keys kept, so updating a record again refreshes it
  // without leaving doubles.
  record.update(details);
}

std::optional<ordered_json> DiscordInterface::build_pet_embed_data() { return std::nullopt; }

}  // namespace qel::discord
