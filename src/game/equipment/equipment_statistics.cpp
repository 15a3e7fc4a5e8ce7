/*
 * Turns the figures of many items into comparison rows for a single item. Each public overload
 * hands its bonus slots and a lookup for its other stats to one shared routine, which walks the
 * statistics once in their own order. Apart from "cnt", an entry with its own "avg" holds figures
 * directly, and any other is taken as a bonus slot's map from bonus code to figures. Counts are
 * collected during the walk and joined after it. Errors are thrown out of the walk, so no partial
 * result is returned.
 */
#include "game/equipment/equipment_statistics.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <functional>

namespace qel {
namespace {

using nlohmann::ordered_json;
using IndividualStat =
    std::function<std::optional<std::pair<std::string, double>>(std::string_view key)>;

constexpr std::string_view kBonusPrefix = "bonus";

// Returns a reference into `figures`, which must outlive its use. `where` only serves the error
// text, to tell which statistics key was being read.
const ordered_json& figure(const ordered_json& figures, std::string_view key,
                           std::string_view where) {
  const auto found = figures.find(key);
  if (found == figures.end() || !found->is_number()) {
    throw support::KeyError(fmt::format("Statistics '{}' have no number '{}'", where, key));
  }
  return *found;
}

/// The bonus slot (counted from 1) of a key "bonus<n>".
std::size_t slot_number(std::string_view key, std::size_t slots) {
  std::size_t slot = 0;
  const std::string_view digits =
      key.starts_with(kBonusPrefix) ? key.substr(kBonusPrefix.size()) : "";
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  // With two slots, "bonus2" gives 2, while "bonus0", "bonus3" and "bonus2x" are refused. A key
  // without the prefix leaves no digits and ends in the same error. The upper bound is what lets
  // the caller index with slot - 1.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || slot == 0 ||
      slot > slots) {
    throw support::KeyError(
        fmt::format("Statistics key '{}' names no bonus slot of the item ({} slots)", key, slots));
  }
  return slot;
}

EquipmentStatistics compare(const std::vector<BonusSlot>& slots, const ordered_json& statistics,
                            const IndividualStat& individual_stat) {
  EquipmentStatistics result;
  ordered_json type_count;      // null until "cnt" gives it
  ordered_json count_override;  // null until a bonus key gives one
  for (const auto& [key, value] : statistics.items()) {
    // Tested before anything else because its value is a plain number, which would otherwise be
    // taken for a bonus key and refused.
    if (key == "cnt") {
      if (!value.is_number()) {
        throw support::ValueError("Statistics' 'cnt' (items of the type) is not a number");
      }
      type_count = value;
      continue;
    }
    const ordered_json* figures = &value;
    std::optional<std::size_t> slot;
    // The presence of "avg" decides the form of the entry, not the key's spelling.
    if (!value.contains("avg")) {
      slot = slot_number(key, slots.size());
      // Figures are looked up by the code the item holds in this slot, so it is compared only with
      // items that have the same bonus in the same slot.
      const std::string code = std::to_string(slots[*slot - 1].code);
      const auto found = value.find(code);
      if (found == value.end()) {
        throw support::KeyError(
            fmt::format("Statistics '{}' have no figures for bonus code {}", key, code));
      }
      figures = &*found;
      // Read before the spread checks, so a bonus key that yields no row still sets the count.
      // With several bonus keys the last one wins.
      count_override = figure(*figures, "cnt", key);
    }
    double min = figure(*figures, "min", key).get<double>();
    double max = figure(*figures, "max", key).get<double>();
    if (min == max) {
      continue;  // figures that do not spread need no std
    }
    const double std = figure(*figures, "std", key).get<double>();
    if (std == 0) {
      continue;
    }
    double avg = figure(*figures, "avg", key).get<double>();
    // Missing quartiles are estimated from the mean and the deviation. With avg 10, std 4 and min
    // 8, the lower estimate 10 - 2.7 = 7.3 is raised to 8, and the upper one is 12.7.
    const double q1 = figures->contains("q1") ? figure(*figures, "q1", key).get<double>()
                                              : std::max(avg - 0.675 * std, min);
    const double q3 =
        figures->contains("q3") ? figure(*figures, "q3", key).get<double>() : avg + 0.675 * std;
    std::string name;
    double actual = 0.0;
    if (slot) {
      const BonusSlot& bonus = slots[*slot - 1];
      name = fmt::format("B{}", *slot);
      actual = bonus.scalar;
      if (bonus.name.find("Decrease") != std::string_view::npos) {
        // A decrease reads as a negative figure, so that more of it ranks lower.
        std::tie(min, max) = std::pair{-max, -min};
        avg = -avg;
        actual = -actual;
      }
    } else {
      auto stat = individual_stat(key);
      if (!stat) {
        throw support::KeyError(fmt::format("No statistic '{}' for this kind of item", key));
      }
      std::tie(name, actual) = std::move(*stat);
    }
    result.rows.push_back({{"name", name},
                           {"act", actual},
                           {"min", min},
                           {"max", max},
                           {"avg", avg},
                           {"std", std},
                           {"q1", q1},
                           {"q3", q3}});
  }
  // Checked after the loop because "cnt" may stand anywhere among the keys.
  if (type_count.is_null()) {
    throw support::ValueError("Statistics have no 'cnt' (the number of items of the type)");
  }
  // The null test must come first, since converting a null value to a double throws. A count of 0
  // falls back to the plain number of items of the type.
  const bool overridden = !count_override.is_null() && count_override.get<double>() != 0;
  result.count = overridden
                     ? ordered_json(fmt::format("{} out of {}", support::py::repr(count_override),
                                                support::py::repr(type_count)))
                     : type_count;
  return result;
}

// Used for weapons and accessories, which have no figures outside their bonus slots, so a direct
// key whose figures spread ends in a KeyError.
std::optional<std::pair<std::string, double>> no_individual_stat(std::string_view /*key*/) {
  return std::nullopt;
}

}  // namespace

EquipmentStatistics add_equipment_statistics(const QelWeaponInfo& item,
                                             const ordered_json& statistics) {
  return compare(item.bonus_slots(), statistics, &no_individual_stat);
}

EquipmentStatistics add_equipment_statistics(const QelArmorInfo& item,
                                             const ordered_json& statistics) {
  return compare(item.bonus_slots(), statistics,
                 [&item](std::string_view key) { return item.get_individual_stat(key); });
}

EquipmentStatistics add_equipment_statistics(const QelAccessoryInfo& item,
                                             const ordered_json& statistics) {
  // The slots arrive in generic form, so accessory and off-hand bonuses need no separate handling
  // here.
  return compare(item.bonus_slots(), statistics, &no_individual_stat);
}

}  // namespace qel
