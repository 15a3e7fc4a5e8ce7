/*
 * Rebuilds a hero's stats at each level by starting from the current ones and undoing the recorded
 * rises, newest first. History rows become events sorted by time, each event's rises are
 * subtracted from a running copy of the stats, and a snapshot is kept after each step. The
 * snapshots are then walked backwards, numbered from 1 up and stored in the record. The stats in
 * the record must be as recent as the history, or each snapshot is off by the difference.
 */
#include "game/heroes/level_up_history.hpp"

#include "game/heroes/hero_history.hpp"
#include "game/rules/game_types.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::StatEnum;

constexpr std::size_t kLifeTime = 4;
constexpr std::size_t kLifeKind = 5;
constexpr std::size_t kLifeDetails = 6;
constexpr std::size_t kLevelUpTime = 8;
constexpr std::size_t kLevelUpRises = 15;
constexpr int kLastCountedUpdateType = 3;

struct StatEvent {
  ordered_json time;
  ordered_json label;  // "PJ" or the level reached
  std::string rises;
};

// The size is checked first because operator[] on a const JSON array does no bounds check of its
// own.
const ordered_json& column(const ordered_json& row, std::size_t index) {
  if (!row.is_array() || row.size() <= index) {
    throw support::ValueError(fmt::format("A history row has no column {}", index));
  }
  return row[index];
}

std::string text_column(const ordered_json& row, std::size_t index) {
  const ordered_json& value = column(row, index);
  if (!value.is_string()) {
    throw support::ValueError(fmt::format("Column {} of a history row is not a text", index));
  }
  return value.get<std::string>();
}

double rise_number(const ordered_json& rise, std::string_view key) {
  const ordered_json& value = hero_record::required(rise, key);
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return std::stod(value.get<std::string>());
  throw support::ValueError(fmt::format("Stat rise field '{}' is not a number", key));
}

// The events newest first; a PJ event keeps its place before level-ups of the same time.
std::vector<StatEvent> newest_first(const ordered_json& hero_id) {
  std::vector<StatEvent> events;
  for (const ordered_json& row : HeroHistory::life(hero_id)) {
    const ordered_json& kind = column(row, kLifeKind);
    // The first matching life row is used and the rest are ignored. It goes in ahead of the
    // level-ups, which is what the stable sort relies on when times are equal.
    if (kind.is_string() && kind.get<std::string>().find("StatUpPJ") != std::string::npos) {
      events.push_back({column(row, kLifeTime), "PJ", text_column(row, kLifeDetails)});
      break;
    }
  }
  // Levels are numbered in reply order, before the sort, so the rows have to arrive with the
  // oldest level-up first.
  int level = 2;
  for (const ordered_json& row : HeroHistory::level_ups(hero_id)) {
    events.push_back({column(row, kLevelUpTime), level++, text_column(row, kLevelUpRises)});
  }
  // At equal times the PJ rise is undone before the level-up, so it counts as having happened
  // after it. Times are compared as JSON values: numbers by size, texts character by character.
  std::stable_sort(events.begin(), events.end(),
                   [](const StatEvent& a, const StatEvent& b) { return b.time < a.time; });
  return events;
}

ordered_json current_stats(const ordered_json& hero) {
  ordered_json stats = ordered_json::object();
  for (const StatEnum stat : StatEnum::members()) {
    stats[std::string(stat.label())] = hero_record::required(hero, stat.key());
  }
  return stats;
}

// Each entry holds its label and the stats before that event, the current stats first.
std::vector<std::pair<ordered_json, ordered_json>> stats_before_events(const ordered_json& hero) {
  ordered_json running = current_stats(hero);
  std::vector<std::pair<ordered_json, ordered_json>> entries{
      {hero_record::required(hero, "level"), running}};
  for (const StatEvent& event : newest_first(hero_record::required(hero, "id"))) {
    const ordered_json rises = counted_stat_rises(event.rises);
    for (const auto& [label, increase] : rises.items()) {
      // Both maps take their labels from StatEnum, so this finds an existing stat. Whole numbers
      // stay whole: 12 with a rise of 1 becomes 11, not 11.0.
      ordered_json& value = running[label];
      if (value.is_number_integer() && increase.is_number_integer()) {
        value = value.get<std::int64_t>() - increase.get<std::int64_t>();
      } else {
        value = value.get<double>() - increase.get<double>();
      }
    }
    entries.emplace_back(event.label, running);
  }
  return entries;
}

}  // namespace

// The outer characters are replaced by brackets, so a text of just two characters gives an empty
// list and no rises. Totals gather in order of appearance and are put into stat order at the end.
ordered_json counted_stat_rises(std::string_view rise_text) {
  if (rise_text.size() < 2) throw support::ValueError("A stat rise text is too short");
  const ordered_json rises =
      support::parse_json("[" + std::string(rise_text.substr(1, rise_text.size() - 2)) + "]");
  std::vector<std::pair<StatEnum, ordered_json>> totals;
  for (const ordered_json& rise : rises) {
    if (!rise.is_object()) throw support::ValueError("A stat rise is not a map");
    // The type is tested first, so an uncounted rise is skipped even if its stat or increase is
    // missing.
    if (rise_number(rise, "updateType") > kLastCountedUpdateType) continue;
    const ordered_json& code = hero_record::required(rise, "stat");
    const auto stat = code.is_string() ? StatEnum::from_meditation_value(code.get<std::string>())
                      : code.is_number_integer() ? StatEnum::from_meditation_value(code.get<int>())
                                                 : std::nullopt;
    if (!stat) throw support::ValueError("A stat rise names no stat");
    const ordered_json& increase = hero_record::required(rise, "increase");
    if (!increase.is_number()) throw support::ValueError("A stat rise's increase is not a number");
    const auto found = std::find_if(totals.begin(), totals.end(),
                                    [&](const auto& total) { return total.first == *stat; });
    // One text can raise a stat more than once: 1 and 2 add up to 3. If either number is not an
    // integer, the sum becomes a double.
    if (found == totals.end()) {
      totals.emplace_back(*stat, increase);
    } else if (found->second.is_number_integer() && increase.is_number_integer()) {
      found->second = found->second.get<std::int64_t>() + increase.get<std::int64_t>();
    } else {
      found->second = found->second.get<double>() + increase.get<double>();
    }
  }
  ordered_json by_label = ordered_json::object();
  for (const StatEnum stat : StatEnum::members()) {
    for (const auto& [risen, total] : totals) {
      if (risen == stat) by_label[std::string(stat.label())] = total;
    }
  }
  return by_label;
}

void add_level_up_history(ordered_json& hero_data) {
  ordered_json level_ups = ordered_json::array();
  try {
    // The whole history is read and undone before the first label is given, so a failure in that
    // part leaves the list empty.
    auto entries = stats_before_events(hero_data);
    // Oldest first: the entry before the first event is level 1; a PJ entry takes the next
    // number, and the entry after it becomes the "PJ" stats.
    ordered_json label = 0;
    // The stats before the rise to level 2 are those of level 1, hence the start at 1. For a level
    // 3 hero with the events 2, PJ, 3, the entries oldest first carry 2, PJ, 3 and the current 3,
    // and are relabelled 1, 2, PJ, 3.
    int next = 1;
    bool pj_pending = false;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (entry->first == "PJ") {
        pj_pending = true;
        label = next;
      } else if (pj_pending) {
        // The label still holds the number given to the PJ entry, so next must be taken from it
        // before "PJ" overwrites it.
        next = label.get<int>() + 1;
        label = "PJ";
        pj_pending = false;
      } else {
        label = next;
        next = label.get<int>() + 1;
      }
      entry->second["event"] = label;
      level_ups.push_back(ordered_json::array({label, std::move(entry->second)}));
    }
    hero_data["_level_ups"] = std::move(level_ups);
    hero_data["_level_up_error"] = "";
  } catch (const std::exception& error) {
    support::err_trace(error);
    hero_data["_level_ups"] = std::move(level_ups);
    hero_data["_level_up_error"] = kLevelUpHistoryError;
  }
}

}  // namespace qel
