/*
 * Compares a hero's stats, hp and mp with population figures and writes the outcome into both JSON
 * arguments. Each population entry is taken out of the map, checked, completed with quartiles and
 * set aside under its label. After the loop the labelled entries go back into the map, and the
 * hero record receives the total and the whole map as text.
 */
#include "game/heroes/hero_statistics.hpp"

#include "game/rules/game_types.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qel {
namespace {

using nlohmann::ordered_json;

// The spread of a normal distribution's middle half, in standard deviations.
constexpr double kQuartileSpread = 0.675;

// Only real JSON numbers pass: a numeric text, a boolean or null raises ValueError instead of
// being converted.
double stat_figure(const ordered_json& entry, std::string_view key) {
  const ordered_json& value = hero_record::required(entry, key);
  if (!value.is_number()) {
    throw support::ValueError(fmt::format("Population figure '{}' is not a number", key));
  }
  return value.get<double>();
}

// (record key, label) in the order the comparison runs.
std::vector<std::pair<std::string, std::string>> compared() {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const QelTypes::StatEnum stat : QelTypes::StatEnum::members()) {
    keys.emplace_back(stat.key(), std::string(stat.label()));
  }
  keys.emplace_back("hp", "HP");
  keys.emplace_back("mp", "MP");
  return keys;
}

}  // namespace

void add_statistics(ordered_json& hero_data, ordered_json& statistics) {
  double total = 0.0;
  bool any_distance = false;  // a total of whole zeros stays a whole 0
  ordered_json labelled = ordered_json::object();
  for (const auto& [key, label] : compared()) {
    const auto found = statistics.find(key);
    if (found == statistics.end()) continue;
    // The entry is moved out before the erase, which invalidates the iterator. A null or empty
    // entry is thus removed from the map and gets no labelled replacement.
    ordered_json entry = std::move(*found);
    statistics.erase(key);
    if (entry.is_null() || entry.empty()) continue;
    const double minimum = stat_figure(entry, "min");
    const double maximum = stat_figure(entry, "max");
    const double average = stat_figure(entry, "avg");
    const double deviation = stat_figure(entry, "std");
    // A bound that wins keeps the number as the population gave it (9 stays 9); a tie goes to
    // the estimate.
    const double low = average - kQuartileSpread * deviation;
    const double high = average + kQuartileSpread * deviation;
    // With min 9, max 14, avg 10 and std 2 the estimates are 8.65 and 11.35: q1 becomes the
    // minimum 9, and q3 stays 11.35.
    const ordered_json q1 =
        entry.contains("q1") ? entry["q1"] : (minimum > low ? entry["min"] : ordered_json(low));
    const ordered_json q3 =
        entry.contains("q3") ? entry["q3"] : (maximum < high ? entry["max"] : ordered_json(high));
    const ordered_json& act = hero_record::required(hero_data, key);
    if (!act.is_number())
      throw support::ValueError(fmt::format("Hero stat '{}' is not a number", key));
    // Dividing by a zero deviation would give infinity or NaN, so such a stat gets 0 and adds
    // nothing to the total.
    if (deviation == 0.0) {
      hero_data[key + "_std_dev"] = 0;  // a whole 0, not a rounded distance
    } else {
      const double distance = support::py::round((act.get<double>() - average) / deviation, 2);
      hero_data[key + "_std_dev"] = distance;
      // The sum is made of rounded distances, so it agrees with the per-stat figures in the
      // record.
      total += distance;
      any_distance = true;
    }
    labelled[label] = ordered_json{{"act", act},
                                   {"min", entry["min"]},
                                   {"max", entry["max"]},
                                   {"avg", entry["avg"]},
                                   {"std", entry["std"]},
                                   {"q1", q1},
                                   {"q3", q3}};
  }
  for (auto& [label, entry] : labelled.items()) statistics[label] = std::move(entry);
  hero_data["total_std_dev"] =
      any_distance ? ordered_json(support::py::round(total, 2)) : ordered_json(0);
  hero_data["statistics"] = support::py::dumps(statistics);
}

}  // namespace qel
