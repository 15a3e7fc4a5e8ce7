/*
 * Computes a hero's score from its record, then the essence that score and the items in its
 * history yield. Both add_hero_score overloads run score_with and differ only in where the realm
 * tables come from. score_with writes the rounded score, lets add_crystals and add_stone add to
 * one Essence, and combines that with the share derived from the score. The two history steps turn
 * their exceptions into one shared error text, where a later message replaces an earlier one;
 * errors in the record itself reach the caller.
 */
#include "realms/hero_score.hpp"

#include "common/chain/addresses.hpp"
#include "eth/address.hpp"
#include "game/heroes/hero_history.hpp"
#include "game/rules/game_types.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace qel {
namespace {

using nlohmann::ordered_json;
using T = HeroScoreTables;

constexpr std::size_t kCrystalColumn = 14;
constexpr std::size_t kStoneColumn = 6;
// The grades index the essence arrays of HeroScoreTables, so their order must match the order of
// those arrays.
constexpr std::size_t kLesser = 0;
constexpr std::size_t kRegular = 1;
constexpr std::size_t kGreater = 2;

// The sums that crystals and the stone add; score_with adds them to the share that comes from the
// score.
struct Essence {
  double divine = 0.0;
  double greater = 0.0;
};

const ordered_json& key(const ordered_json& hero, std::string_view name) {
  return hero_record::required(hero, name);
}

double number(const ordered_json& hero, std::string_view name) {
  const ordered_json& value = key(hero, name);
  if (!value.is_number()) {
    throw support::ValueError(fmt::format("Hero record '{}' is not a number", name));
  }
  return value.get<double>();
}

// The rank of the first gene in the trait's raw list, used by hero_score as an index into the
// class tables.
std::size_t rank_of(const ordered_json& hero, std::string_view trait) {
  const ordered_json& genes = key(key(hero, "raw"), trait);
  if (!genes.is_array() || genes.empty() || !genes[0].is_number_integer()) {
    throw support::ValueError(fmt::format("Raw gene list '{}' has no dominant gene", trait));
  }
  return static_cast<std::size_t>(QelTypes::get_rank(genes[0].get<int>()).id());
}

// Piecewise linear, with steps of 1, 2, 4, 5, 7.5 and 10 per level. The first level of a band
// already climbs by the band's new step: level 5 gives 6, level 6 gives 8, level 8 gives 12 and
// level 9 gives 16.
double level_score(double level) {
  if (level <= 5) return level + 1;
  if (level <= 8) return 2 * (level - 6) + 8;
  if (level <= 15) return 4 * (level - 9) + 16;
  if (level <= 35) return 5 * (level - 16) + 45;
  if (level <= 55) return 7.5 * (level - 36) + 147.5;
  return 10 * (level - 56) + 300;
}

// The grade of a crystal or stone by its name.
std::size_t grade_of(std::string_view name) {
  if (name.find("Greater") != std::string_view::npos) return kGreater;
  if (name.find("Lesser") != std::string_view::npos) return kLesser;
  return kRegular;
}

// The realm tables to look items up in, made when first needed: a registry that cannot be
// made fails the look-up, not the score.
using RealmTables = std::function<std::vector<const RealmInfo*>()>;

// An address that does not read as one fails the history step it is in.
bool is_zero_address(const std::string& address) {
  return eth::Address::parse(address).checksum() == QuestAddress::NO_QUEST;
}

// The item's grade in the first realm whose table knows the address; none when none does.
std::optional<std::size_t> grade_in(const RealmTables& realms, const std::string& address) {
  const std::string checksum = eth::Address::parse(address).checksum();
  // The tables are asked for here, on each look-up, so a history with only zero addresses never
  // needs them, and a failure to make them lands in the calling step's catch.
  for (const RealmInfo* realm : realms()) {
    if (const auto token = realm->get_token_by_contract_address(checksum)) {
      return grade_of(token->name());
    }
  }
  return std::nullopt;
}

// Checks shape, length and type before reading: column 14 needs a row of at least 15 entries.
std::string text_at(const ordered_json& row, std::size_t column) {
  if (!row.is_array() || row.size() <= column || !row[column].is_string()) {
    throw support::ValueError(fmt::format("A history row has no address in column {}", column));
  }
  return row[column].get<std::string>();
}

// An unknown crystal leaves its message and the loop goes on, while an exception ends the loop.
// Essence already added from earlier rows is kept in both cases.
void add_crystals(const ordered_json& hero, const std::string& id, const RealmTables& realms,
                  Essence& essence, std::string& error) {
  try {
    for (const ordered_json& row : HeroHistory::level_ups(key(hero, "id"))) {
      const std::string address = text_at(row, kCrystalColumn);
      if (is_zero_address(address)) continue;
      const auto grade = grade_in(realms, address);
      if (!grade) {
        error = fmt::format("Unknown Attunement Crystal in Hero {} history: {}", id, address);
        continue;
      }
      essence.divine += T::crystal_essence[*grade];
      essence.greater += T::crystal_greater_essence[*grade];
    }
  } catch (const std::exception&) {
    error = fmt::format("Failed to lookup Attunement Crystal usage history for Hero {}!", id);
  }
}

void add_stone(const ordered_json& hero, const std::string& id, const RealmTables& realms,
               Essence& essence, std::string& error) {
  try {
    const auto life = HeroHistory::life(key(hero, "id"));
    // Only the first life row is read for the stone. An empty history is thrown to the catch
    // below, so it gives the same text as a failed read.
    if (life.empty()) throw support::ValueError("The life history has no row");
    const std::string address = text_at(life.front(), kStoneColumn);
    if (is_zero_address(address)) return;
    const auto grade = grade_in(realms, address);
    if (!grade) {
      error = fmt::format("Unknown Enhancement Stone in Hero {} history: {}", id, address);
      return;
    }
    essence.divine += T::stone_essence[*grade];
    essence.greater += T::stone_greater_essence[*grade];
  } catch (const std::exception&) {
    error = fmt::format("Failed to lookup Enhancement Stone usage history for Hero {}!", id);
  }
}

}  // namespace

// The subclass counts a quarter of the class in each part. With both ranks 0, rarity 0, level 1
// and no summons left, the base is 150 + 37.5 = 187.5, and the score is 0.01007 * 187.5 * 2 +
// 187.5 = 191.27625.
double hero_score(const ordered_json& hero_data) {
  const std::size_t cr = rank_of(hero_data, "class");
  const std::size_t sr = rank_of(hero_data, "subClass");
  const auto rarity = static_cast<std::size_t>(number(hero_data, "rarity"));
  // The fraction is already cut off by the cast; this bound keeps the table index within 0 to 4.
  if (rarity >= T::rarity_base.size()) {
    throw support::ValueError(fmt::format("Hero rarity {} is no rarity", rarity));
  }
  const double level = number(hero_data, "level");
  const double class_score = T::class_base[cr] + 0.25 * T::class_base[sr];
  const double rarity_score =
      T::rarity_base[rarity] * (1.0 + T::class_value[cr] + 0.25 * (1 + T::class_value[sr]));
  const double summon_score = 0.005 * number(hero_data, "summonsRemaining") * (100 + level) *
                              (T::summon_base[cr] + 0.25 * T::summon_base[sr]);
  const double base = class_score + rarity_score + summon_score;
  return (0.01 + 0.00007 * level) * base * level_score(level) + base;
}

namespace {

std::string score_with(ordered_json& hero_data, const RealmTables& realms) {
  const double score = hero_score(hero_data);
  // Only the stored value is rounded; the essence below is computed from the full score.
  hero_data["heroScore"] = support::py::round(score, 2);
  if (number(hero_data, "generation") == 0) {
    hero_data["divineEssence"] = 0.0;
    hero_data["greaterDivineEssence"] = 0.0;
    return "";
  }
  const std::string id = support::integer_text(key(hero_data, "id"));
  // An ordered_json object keeps its members in a vector, so adding a key can move them. This
  // reference is taken after heroScore is written and must be last read before the essence keys
  // are added.
  const ordered_json& dark = key(hero_data, "darkSummoned");
  std::string error;
  Essence items;
  add_crystals(hero_data, id, realms, items, error);
  add_stone(hero_data, id, realms, items, error);
  // The constants reduce to score / 600, so a score of 6000 gives 10 before items. The greater
  // share of the same score is 0.42 * 1.452 = 0.60984.
  double divine = score * (6 * (10.5 - 1) + 133) / 114000 + items.divine;
  double greater = 7 * score / 100000 * (1 + 0.1 * 4.52) + items.greater;
  // Applied after the items are added, so their essence is halved or dropped too. A value that is
  // not a boolean counts as not dark-summoned.
  if (dark.is_boolean() && dark.get<bool>()) {
    divine /= 2;
    greater = 0.0;
  }
  hero_data["divineEssence"] = support::py::round(divine, 2);
  hero_data["greaterDivineEssence"] = support::py::round(greater, 2);
  return error;
}

}  // namespace

std::string add_hero_score(ordered_json& hero_data, const std::vector<const RealmInfo*>& realms) {
  // Capturing by reference holds because the function is called only while score_with runs.
  return score_with(hero_data, [&] { return realms; });
}

std::string add_hero_score(ordered_json& hero_data) {
  // The registry is first touched inside the lambda, so an exception from it becomes a history
  // error text and the score is still written.
  return score_with(hero_data, [] {
    std::vector<const RealmInfo*> realms;
    for (const auto& member : Realms::members()) realms.push_back(&member.realm.info());
    return realms;
  });
}

}  // namespace qel
