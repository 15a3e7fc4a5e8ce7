/*
 * Carries one completed quest's figures per hero between three forms: the live record, a CSV row
 * and a JSON map. A summary hands out one result per hero, and rewards collect in that result's
 * insertion-ordered map. Writing to JSON goes through small helpers that keep integers exact and
 * turn missing values into null. Reading goes back through a table of setters keyed by field name,
 * which check a value's kind before storing it. A new field therefore has to be added to the CSV
 * cells and titles, the JSON writer and the setter table together.
 */
#include "bot/quests/quest_result.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/filters/qel_ambrel_extras.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel::quests {
namespace {

using Json = nlohmann::ordered_json;

// Applies to the CSV text only; the JSON form keeps the full double.
constexpr int kMoneyDigits = 6;

Json integer_json(const eth::uint256& value) {
  // Goes through decimal text because a 256-bit amount does not fit the JSON library's own 64-bit
  // integers.
  return support::make_integer(eth::to_decimal(value));
}

Json quantity_json(const Quantity& amount) {
  // The whole form is tried first: as a double, 1000000000000000001 would come out as
  // 1000000000000000000.
  if (const auto* whole = amount.whole()) return integer_json(*whole);
  return amount.to_double();
}

Json figure_json(const std::optional<Figure>& figure) {
  if (!figure) return nullptr;
  // The visit keeps the number's own kind, so a whole 0 is written as 0 and a computed one as 0.0,
  // and figure_of can restore the same alternative.
  return std::visit([](auto value) { return Json(value); }, *figure);
}

// An unset pet or stat field becomes null instead of dropping out, so to_dict gives the same keys
// for each result.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

/// Money text: six places, trailing zeros cut; an empty cell for a figure that is missing.
CsvCell money_cell(const std::optional<Figure>& figure) {
  if (!figure) return CsvCell(std::nullopt);
  // Both alternatives are widened to double, so a whole 0 and a computed 0.0 give the same cell.
  const double value = std::visit([](auto number) { return static_cast<double>(number); }, *figure);
  return CsvCell(format_float(value, kMoneyDigits));
}

// Being noreturn, it works as a guard in the readers below and lets big_whole_of end its catch
// branch without a return value.
[[noreturn]] void bad_entry(std::string_view key, std::string_view what) {
  throw support::ValueError(fmt::format("QuestResult entry '{}' is not {}", key, what));
}

std::int64_t result_whole_of(const Json& value, std::string_view key) {
  // A float is refused even when it has no fraction: 5 passes, 5.0 does not.
  if (!value.is_number_integer()) bad_entry(key, "a whole number");
  return value.get<std::int64_t>();
}

double fraction_of(const Json& value, std::string_view key) {
  // Integers pass as well as floats, so 12 is read as 12.0, while the text "12" is refused.
  if (!value.is_number()) bad_entry(key, "a number");
  return value.get<double>();
}

bool flag_of(const Json& value, std::string_view key) {
  if (!value.is_boolean()) bad_entry(key, "true or false");
  return value.get<bool>();
}

std::string result_text_of(const Json& value, std::string_view key) {
  if (!value.is_string()) bad_entry(key, "a text");
  return value.get<std::string>();
}

eth::uint256 big_whole_of(const Json& value, std::string_view key) {
  // An integer can arrive as a native JSON number or, when too large for one, in the support
  // library's big-integer form; both are accepted.
  if (!value.is_number_integer() && !support::is_big_integer(value)) {
    bad_entry(key, "a whole number");
  }
  // Both forms are parsed from their digits, so no amount passes through a double. A conversion
  // error is replaced by one that names the entry: -1 is a whole number and passes the check
  // above, yet has no unsigned value.
  try {
    return eth::uint256_from_decimal(support::integer_text(value));
  } catch (const support::ValueError&) {
    bad_entry(key, "a whole number from 0 to 2^256 - 1");
  }
}

std::optional<Figure> figure_of(const Json& value, std::string_view key) {
  if (value.is_null()) return std::nullopt;
  // This test must come before fraction_of, which would also accept an integer and turn 0 into
  // 0.0. The variant counts those two as different, so a result read back would no longer equal
  // the one written.
  if (value.is_number_integer()) return Figure{value.get<std::int64_t>()};
  return Figure{fraction_of(value, key)};
}

std::optional<std::int64_t> optional_whole_of(const Json& value, std::string_view key) {
  if (value.is_null()) return std::nullopt;
  return result_whole_of(value, key);
}

RewardMap rewards_of(const Json& value) {
  if (!value.is_object()) bad_entry("rewards", "a map");
  RewardMap rewards;
  for (const auto& [name, amount] : value.items()) {
    // The dotted key makes an error point at the single reward, as in 'rewards.Gold'.
    const std::string key = "rewards." + name;
    // The number's kind decides the amount's kind: 12.5 and 12.0 become fractional quantities,
    // while 3 stays an exact raw one that RewardMap::add can still add to.
    if (amount.is_number_float()) {
      rewards.set(name, Quantity(amount.get<double>()));
    } else {
      rewards.set(name, Quantity(big_whole_of(amount, key)));
    }
  }
  return rewards;
}

/// How `from_dict` sets each field it knows.
using FieldSetter = std::function<void(QuestResult&, const Json&)>;

// Built once, on the first call. A key without a row here is skipped by from_dict with no error,
// so a field left out would silently keep its default on reading. hero_id has no row because the
// constructor takes it.
const std::map<std::string, FieldSetter, std::less<>>& field_setters() {
  static const std::map<std::string, FieldSetter, std::less<>> setters = {
      {"stamina_spent",
       [](QuestResult& r, const Json& v) {
         r.stamina_spent = result_whole_of(v, "stamina_spent");
       }},
      {"xp_earned",
       [](QuestResult& r, const Json& v) { r.xp_earned = fraction_of(v, "xp_earned"); }},
      {"xp_capped", [](QuestResult& r, const Json& v) { r.xp_capped = flag_of(v, "xp_capped"); }},
      {"skill", [](QuestResult& r, const Json& v) { r.skill = fraction_of(v, "skill"); }},
      {"skill_increase",
       [](QuestResult& r, const Json& v) { r.skill_increase = fraction_of(v, "skill_increase"); }},
      {"block_number",
       [](QuestResult& r, const Json& v) {
         r.block_number = static_cast<std::uint64_t>(result_whole_of(v, "block_number"));
       }},
      {"timestamp",
       [](QuestResult& r, const Json& v) { r.timestamp = result_whole_of(v, "timestamp"); }},
      {"quest_name",
       [](QuestResult& r, const Json& v) { r.quest_name = result_text_of(v, "quest_name"); }},
      {"jewel_yield",
       [](QuestResult& r, const Json& v) { r.jewel_yield = figure_of(v, "jewel_yield"); }},
      {"jewel_cost",
       [](QuestResult& r, const Json& v) { r.jewel_cost = figure_of(v, "jewel_cost"); }},
      {"jewel_profit",
       [](QuestResult& r, const Json& v) { r.jewel_profit = figure_of(v, "jewel_profit"); }},
      {"usd_yield", [](QuestResult& r, const Json& v) { r.usd_yield = figure_of(v, "usd_yield"); }},
      {"usd_cost", [](QuestResult& r, const Json& v) { r.usd_cost = figure_of(v, "usd_cost"); }},
      {"usd_profit",
       [](QuestResult& r, const Json& v) { r.usd_profit = figure_of(v, "usd_profit"); }},
      {"quick_study",
       [](QuestResult& r, const Json& v) { r.quick_study = flag_of(v, "quick_study"); }},
      {"rapid_renewal",
       [](QuestResult& r, const Json& v) { r.rapid_renewal = flag_of(v, "rapid_renewal"); }},
      {"pet_id", [](QuestResult& r, const Json& v) { r.pet_id = optional_whole_of(v, "pet_id"); }},
      {"pet_rarity",
       [](QuestResult& r, const Json& v) { r.pet_rarity = optional_whole_of(v, "pet_rarity"); }},
      {"pet_bonus_type",
       [](QuestResult& r, const Json& v) {
         // Null is caught here because result_text_of would refuse it.
         r.pet_bonus_type =
             v.is_null() ? std::nullopt : std::optional(result_text_of(v, "pet_bonus_type"));
       }},
      {"pet_bonus_scalar",
       [](QuestResult& r, const Json& v) {
         r.pet_bonus_scalar = optional_whole_of(v, "pet_bonus_scalar");
       }},
      {"stat1", [](QuestResult& r, const Json& v) { r.stat1 = optional_whole_of(v, "stat1"); }},
      {"stat2", [](QuestResult& r, const Json& v) { r.stat2 = optional_whole_of(v, "stat2"); }},
      {"rewards", [](QuestResult& r, const Json& v) { r.set_rewards(rewards_of(v)); }},
  };
  return setters;
}

}  // namespace

void RewardMap::add(std::string_view name, const eth::uint256& amount) {
  for (auto& [entry_name, quantity] : entries_) {
    if (entry_name != name) continue;
    const auto* whole = quantity.whole();
    // Raw and decimal amounts are on different scales, so a sum of the two would mean nothing.
    if (whole == nullptr) {
      throw support::ValueError(
          fmt::format("Reward {} holds a fractional amount; a raw amount cannot be added", name));
    }
    // The sum is worked out before the entry is overwritten, since whole points into that entry: 3
    // with 4 added becomes 7.
    quantity = Quantity(eth::checked_add(*whole, amount));
    return;
  }
  entries_.emplace_back(std::string(name), Quantity(amount));
}

void RewardMap::set(std::string_view name, Quantity amount) {
  for (auto& [entry_name, quantity] : entries_) {
    if (entry_name == name) {
      // An existing entry keeps its place, and its amount may change kind, for example from raw to
      // fractional.
      quantity = std::move(amount);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::move(amount));
}

// The pointer leads into the vector, so it must not be kept once a new entry is added.
const Quantity* RewardMap::find(std::string_view name) const noexcept {
  for (const auto& [entry_name, quantity] : entries_) {
    if (entry_name == name) return &quantity;
  }
  return nullptr;
}

// Names are quoted by str_repr and amounts written bare; to_csv puts the whole text in one cell.
std::string RewardMap::text() const {
  std::string out = "{";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) out += ", ";
    out += support::py::str_repr(entries_[i].first);
    out += ": ";
    out += entries_[i].second.text();
  }
  return out + "}";
}

CsvRow QuestResult::to_csv() const {
  // Cells meet their titles by position alone, so a change here needs the same change in
  // column_headers. The order is not that of the record: stamina_spent, its second field, is the
  // sixth cell.
  return {
      CsvCell(block_number),
      CsvCell(timestamp),
      CsvCell(eth::to_decimal(hero_id)),
      CsvCell(xp_earned),
      CsvCell(xp_capped),
      CsvCell(stamina_spent),
      CsvCell(skill),
      CsvCell(skill_increase),
      CsvCell(rewards_.text()),
      money_cell(jewel_yield),
      money_cell(jewel_cost),
      money_cell(jewel_profit),
      CsvCell(quest_name),
      money_cell(usd_yield),
      money_cell(usd_cost),
      money_cell(usd_profit),
      CsvCell(quick_study),
      CsvCell(rapid_renewal),
      CsvCell(pet_id),
      CsvCell(pet_rarity),
      CsvCell(pet_bonus_type),
      CsvCell(pet_bonus_scalar),
      CsvCell(stat1),
      CsvCell(stat2),
  };
}

CsvRow QuestResult::column_headers() {
  return {"Block Number", "Unix Time",      "Hero ID",       "XP Earned", "At Max XP",
          "Stamina Used", "Skill",          "Skill Up",      "Rewards",   "jYield",
          "jCost",        "jProfit",        "Quest",         "$Yield",    "$Cost",
          "$Profit",      "Quick Study",    "Rapid Renewal", "Pet ID",    "Pet Rarity",
          "Pet Bonus",    "Pet Bonus Size", "Stat 1",        "Stat 2"};
}

nlohmann::ordered_json QuestResult::to_dict() const {
  // Starts as an explicit object so that a hero with no rewards gives {} and not null, which
  // rewards_of would refuse.
  Json rewards = Json::object();
  for (const auto& [name, amount] : rewards_.entries()) rewards[name] = quantity_json(amount);
  // The JSON library turns a list into an object only when each item is a pair starting with a
  // text; one item of another shape would make the whole result an array.
  return Json{
      {"hero_id", integer_json(hero_id)},
      {"stamina_spent", stamina_spent},
      {"xp_earned", xp_earned},
      {"xp_capped", xp_capped},
      {"skill", skill},
      {"skill_increase", skill_increase},
      {"block_number", block_number},
      {"timestamp", timestamp},
      {"quest_name", quest_name},
      {"jewel_yield", figure_json(jewel_yield)},
      {"jewel_cost", figure_json(jewel_cost)},
      {"jewel_profit", figure_json(jewel_profit)},
      {"usd_yield", figure_json(usd_yield)},
      {"usd_cost", figure_json(usd_cost)},
      {"usd_profit", figure_json(usd_profit)},
      {"quick_study", quick_study},
      {"rapid_renewal", rapid_renewal},
      {"pet_id", optional_json(pet_id)},
      {"pet_rarity", optional_json(pet_rarity)},
      {"pet_bonus_type", optional_json(pet_bonus_type)},
      {"pet_bonus_scalar", optional_json(pet_bonus_scalar)},
      {"stat1", optional_json(stat1)},
      {"stat2", optional_json(stat2)},
      {"rewards", std::move(rewards)},
  };
}

QuestResult QuestResult::from_dict(const nlohmann::ordered_json& map) {
  if (!map.is_object()) {
    throw support::ValueError("A QuestResult map is not a map");
  }
  const auto hero = map.find("hero_id");
  // The id is needed to construct the result, so it alone is mandatory; other absent entries leave
  // their fields at the defaults.
  if (hero == map.end()) {
    throw support::KeyError("A QuestResult map has no 'hero_id'");
  }
  QuestResult result(big_whole_of(*hero, "hero_id"));
  const auto& setters = field_setters();
  for (const auto& [key, value] : map.items()) {
    // hero_id turns up here again and is passed over like an unknown key.
    if (const auto setter = setters.find(key); setter != setters.end()) {
      setter->second(result, value);
    }
  }
  return result;
}

// A later call that adds a hero can move the stored results, so the returned reference should be
// used at once and not kept.
QuestResult& QuestSummary::result_for(const eth::uint256& hero_id) {
  const auto found = std::find_if(results.begin(), results.end(), [&](const QuestResult& result) {
    return result.hero_id == hero_id;
  });
  if (found != results.end()) return *found;
  return results.emplace_back(hero_id);
}

// Unlike result_for, a lookup here leaves the summary unchanged.
const QuestResult* QuestSummary::find(const eth::uint256& hero_id) const noexcept {
  for (const auto& result : results) {
    if (result.hero_id == hero_id) return &result;
  }
  return nullptr;
}

}  // namespace qel::quests
