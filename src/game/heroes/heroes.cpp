/*
 * Derives figures from values a hero record already holds and writes them back as new keys:
 * next-level experience, stat totals, growth averages, and the profession and crafting stat pairs
 * with their sums and colour marks. The main routine passes first the profession pair and then the
 * crafting pairs through the same small helpers. Its growth averages use the stone points that
 * find_stat_growth_boosts stores for the primary growth, so that step has to run earlier for
 * stones to count.
 */
#include "game/heroes/heroes.hpp"

#include "game/rules/game_data.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::ClassEnum;
using QelTypes::CraftingEnum;
using QelTypes::ProfessionEnum;
using QelTypes::RarityEnum;
using QelTypes::StatEnum;

using hero_record::dominant;
using hero_record::required;

ordered_json member_json(StatEnum stat) { return std::string(stat.name()); }

/// Colour marks of a stat pair from the green (statBoost1) and blue (statBoost2) boosts.
std::array<ordered_json, 2> boost_colors(const std::array<StatEnum, 2>& pair,
                                         std::optional<StatEnum> green,
                                         std::optional<StatEnum> blue) {
  std::array<ordered_json, 2> marks{nullptr, nullptr};
  // Equal genes share one purple mark. Two empty optionals are equal as well but match no slot, so
  // both marks stay null.
  if (green == blue) {
    if (green == pair[0]) {
      marks[0] = "purple";
    } else if (green == pair[1]) {
      marks[1] = "purple";
    }
    return marks;
  }
  // From here on the genes differ, so they cannot claim the same slot. For the pair STR, DEX with
  // green DEX and blue STR, the marks are blue and green.
  if (green == pair[0]) {
    marks[0] = "green";
  } else if (green == pair[1]) {
    marks[1] = "green";
  }
  if (blue == pair[0]) {
    marks[0] = "blue";
  } else if (blue == pair[1]) {
    marks[1] = "blue";
  }
  return marks;
}

/// Adds `<prefix>_stat1`, `<prefix>_stat2`, their values and their sum (under `points_key`)
/// for one stat pair; returns the sum.
std::int64_t add_stat_pair(ordered_json& hero, const std::string& prefix,
                           const std::string& points_key, const std::array<StatEnum, 2>& pair) {
  // Both values are read before anything is written, so a missing stat leaves none of this pair's
  // keys behind.
  const std::int64_t first = required(hero, pair[0].key()).get<std::int64_t>();
  const std::int64_t second = required(hero, pair[1].key()).get<std::int64_t>();
  hero[prefix + "_stat1"] = member_json(pair[0]);
  hero[prefix + "_stat2"] = member_json(pair[1]);
  hero[prefix + "_stat1_value"] = first;
  hero[prefix + "_stat2_value"] = second;
  hero[points_key] = first + second;
  return first + second;
}

void add_colors(ordered_json& hero, const std::string& prefix, const std::array<StatEnum, 2>& pair,
                std::optional<StatEnum> green, std::optional<StatEnum> blue) {
  const auto marks = boost_colors(pair, green, blue);
  hero[prefix + "_stat1_color"] = marks[0];
  hero[prefix + "_stat2_color"] = marks[1];
}

}  // namespace

// Each band carries on from the one before: level 5 gives 6 * 1000 = 6000, level 6 gives 4000 + 2
// * 2000 = 8000, and level 8 gives 12000, the base of the next band. Changing one limit, base or
// offset means adjusting the later bands too.
std::int64_t xp_needed(std::int64_t level) noexcept {
  const std::int64_t next = level + 1;
  if (level < 6) {
    return next * 1000;
  }
  if (level < 9) {
    return 4000 + (next - 5) * 2000;
  }
  if (level < 16) {
    return 12000 + (next - 9) * 4000;
  }
  if (level < 36) {
    return 40000 + (next - 16) * 5000;
  }
  if (level < 56) {
    return 140000 + (next - 36) * 7500;
  }
  return 290000 + (next - 56) * 10000;
}

void add_xp_required_for_next_level(ordered_json& hero_data) {
  hero_data["xp_needed"] = xp_needed(required(hero_data, "level").get<std::int64_t>());
}

void add_stat_details(ordered_json& hero_data) {
  ordered_json& hero = hero_data;
  std::int64_t stat_points = 0;
  for (const StatEnum stat : StatEnum::members()) {
    stat_points += required(hero, stat.key()).get<std::int64_t>();
  }
  hero["stat_points"] = stat_points;

  const std::int64_t level = required(hero, "level").get<std::int64_t>();
  double average = 0.0;
  double rng_only = 0.0;
  // Level 1 has no level-up to divide by, so both averages stay 0 and rarity and class are not
  // needed.
  if (level > 1) {
    const auto rarity = RarityEnum::from_value(required(hero, "rarity").get<int>());
    const auto hero_class = dominant<ClassEnum>(hero, "class");
    if (!hero_class) {
      throw support::ValueError("The dominant class gene names no class");
    }
    const auto stone = hero.find("_stone_boost_base_stats");
    const std::int64_t stone_points =
        (stone != hero.end() && stone->is_number()) ? stone->get<std::int64_t>() : 0;
    const std::int64_t growth =
        stat_points - (QelGame::get_base_stat_points(rarity, *hero_class) + stone_points);
    const std::int64_t fixed_gains = (level / 5) * QelGame::get_extra_fifth_level_stats(rarity) +
                                     level;  // one point per level, counted for every level
    // Level 11 has 10 level-ups, so a growth of 40 averages 4.0. If the rarity gave 2 points every
    // fifth level, the fixed gains would be 2 * 2 + 11 = 15, and 25 / 10 = 2.5 would remain.
    const auto per_level = static_cast<double>(level - 1);
    average = support::py::round(static_cast<double>(growth) / per_level, 1);
    rng_only = support::py::round(static_cast<double>(growth - fixed_gains) / per_level, 1);
  }
  hero["average_stat_gain"] = average;
  hero["rng_only_stat_gain"] = rng_only;

  const auto green = dominant<StatEnum>(hero, "statBoost1");
  const auto blue = dominant<StatEnum>(hero, "statBoost2");
  const auto prof_stats =
      QelGame::get_profession_stats(dominant<ProfessionEnum>(hero, "profession"));
  (void)add_stat_pair(hero, "prof", "profession_points", prof_stats);
  add_colors(hero, "prof", prof_stats, green, blue);

  const auto flag = hero.find("hasValidCraftingGenes");
  // Only a boolean true goes on. Otherwise this call adds no crafting keys, not even
  // crafting_specialized.
  if (flag == hero.end() || !flag->is_boolean() || !flag->get<bool>()) {
    return;
  }
  const ordered_json& element = required(hero, "element");
  // The text is a copy, because inserting keys into an ordered_json can move its values and
  // invalidate references to them.
  const std::string dominant_element =
      (element.is_array() && !element.empty() && element[0].is_string())
          ? element[0].get<std::string>()
          : std::string();
  // Hands back the pair for the colour marks and its sum for craft_max_points.
  const auto add_crafting = [&](const std::string& prefix, std::optional<CraftingEnum> crafting) {
    const auto stats = QelGame::get_crafting_stats(crafting);
    hero[prefix + "_element_match"] =
        QelGame::get_crafting_element_str(crafting) == dominant_element;
    return std::pair{stats, add_stat_pair(hero, prefix, prefix + "_points", stats)};
  };
  const auto crafting1 = dominant<CraftingEnum>(hero, "crafting1");
  const auto crafting2 = dominant<CraftingEnum>(hero, "crafting2");
  const auto [stats1, points1] = add_crafting("craft1", crafting1);
  hero["craft_max_points"] = points1;
  add_colors(hero, "craft1", stats1, green, blue);
  const bool specialized = crafting1 == crafting2;
  hero["crafting_specialized"] = specialized;
  // For equal genes no craft2 keys are written, and craft_max_points keeps the first sum.
  if (!specialized) {
    const auto [stats2, points2] = add_crafting("craft2", crafting2);
    add_colors(hero, "craft2", stats2, green, blue);
    hero["craft_max_points"] = std::max(points1, points2);
  }
}

}  // namespace qel
