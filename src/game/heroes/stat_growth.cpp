/*
 * Explains a hero's growth percentages by comparing them with the base growth of its class and
 * naming the sources of the difference. Each stat's surplus is split among the blue gene, the
 * stones and, for what is left, Gaia's Tears; the result becomes JSON lists keyed by stat label.
 * Along the way two stone keys are stored in the record, and add_stat_details reads the base-stat
 * one.
 */
#include "game/heroes/heroes.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::ClassEnum;
using QelTypes::StatEnum;

struct SourceRow {
  std::string_view word;
  std::string_view display_name;
};

/// By GrowthBoostSource declaration order, expanded from the same list.
#define QEL_SOURCE_ROW(member, word, display_name) {word, display_name},
constexpr SourceRow kSources[] = {QEL_GROWTH_BOOST_SOURCE_MEMBERS(QEL_SOURCE_ROW)};
#undef QEL_SOURCE_ROW

using hero_record::dominant;
using hero_record::required;

// An existing value is kept, so the secondary run does not clear what the primary run found.
void set_if_missing(ordered_json& hero, const std::string& key) {
  if (!hero.contains(key)) {
    hero[key] = 0;
  }
}

}  // namespace

std::string_view GrowthBoost::word() const noexcept {
  // The index is not bounds-checked, so source must hold a declared enumerator.
  return kSources[static_cast<std::size_t>(source)].word;
}

std::string_view GrowthBoost::display_name() const noexcept {
  return kSources[static_cast<std::size_t>(source)].display_name;
}

ordered_json GrowthBoost::to_json(bool raw) const {
  if (raw) {
    return std::string(word());
  }
  return ordered_json::array({std::string(display_name()), amount});
}

StatGrowthBoosts find_stat_growth_boosts(ordered_json& hero_data, bool is_primary) {
  const std::string class_key = is_primary ? "class" : "subClass";
  const auto hero_class = dominant<ClassEnum>(hero_data, class_key);
  if (!hero_class) {
    throw support::KeyError(fmt::format("The dominant '{}' gene names no class", class_key));
  }
  const StatGrowth base = QelGame::get_stat_growth(*hero_class, is_primary);
  const auto blue_gene = dominant<StatEnum>(hero_data, "statBoost2");
  set_if_missing(hero_data, "_stone_boost_stats");
  set_if_missing(hero_data, "_stone_boost_base_stats");

  struct Stone {
    GrowthBoostSource source;
    double boost;
    double primary_boost;
  };
  // Larger stones first: a difference is taken apart greedily, each stone at most once.
  const std::array<Stone, 3> stones{{
      {GrowthBoostSource::GreaterStone, QelGame::get_enhancement_boost(is_primary, false, true),
       QelGame::get_enhancement_boost(true, false, true)},
      {GrowthBoostSource::RegularStone, QelGame::get_enhancement_boost(is_primary),
       QelGame::get_enhancement_boost(true)},
      {GrowthBoostSource::LesserStone, QelGame::get_enhancement_boost(is_primary, true),
       QelGame::get_enhancement_boost(true, true)},
  }};
  const char* suffix = is_primary ? "GrowthP" : "GrowthS";

  StatGrowthBoosts found;
  for (const auto& [stat, base_growth] : base) {
    // This creates the stat's entry at once, so a stat without any boost still appears, with an
    // empty list.
    std::vector<GrowthBoost>& boosts = found[stat];
    double value = required(hero_data, stat.key() + suffix).get<double>();
    // The blue gene's share comes off first, or it could be taken for a stone. An empty optional
    // matches no stat.
    if (blue_gene == stat) {
      const double blue = QelGame::get_blue_gene_boost(is_primary);
      value -= blue;
      boosts.push_back({GrowthBoostSource::BlueGene, blue});
    }
    double rest = value - base_growth;
    if (rest == 0.0) {
      continue;
    }
    // If the stones were worth 4, 3 and 2, a rest of 6 would take 4 and then 2, while a rest of 5
    // would take 4 and leave 1 for the Tears.
    for (const auto& stone : stones) {
      if (rest >= stone.boost) {
        // The secondary run leaves this key alone. The cast drops any fraction, so a primary boost
        // of 4 would store 5.
        if (is_primary) {
          // The stone also added its base stat points at summoning.
          hero_data["_stone_boost_base_stats"] = static_cast<int>(stone.primary_boost) + 1;
        }
        // Each later match overwrites this value, across stats and also across runs: in
        // add_stat_growth_base_data a stone found in the secondary growth replaces the primary
        // one.
        hero_data["_stone_boost_stats"] = stone.boost;
        boosts.push_back({stone.source, stone.boost});
        rest -= stone.boost;
      }
    }
    if (rest != 0.0) {
      boosts.push_back({GrowthBoostSource::Tears, rest});
    }
  }
  return found;
}

StatGrowthEntries compare_stat_growth(ordered_json& hero_data, bool is_primary, bool raw) {
  StatGrowthEntries entries;
  for (const auto& [stat, boosts] : find_stat_growth_boosts(hero_data, is_primary)) {
    ordered_json list = ordered_json::array();
    for (const auto& boost : boosts) {
      list.push_back(boost.to_json(raw));
    }
    entries.emplace(stat, std::move(list));
  }
  return entries;
}

void add_stat_growth_base_data(ordered_json& hero_data, bool raw) {
  const auto by_label = [](StatGrowthEntries entries) {
    ordered_json out = ordered_json::object();
    for (auto& [stat, list] : entries) {
      out[std::string(stat.label())] = std::move(list);
    }
    return out;
  };
  // Both comparisons finish before either result key is written, so a missing class or growth key
  // adds neither. The stone keys may already be set by then.
  StatGrowthEntries primary = compare_stat_growth(hero_data, true, raw);
  StatGrowthEntries secondary = compare_stat_growth(hero_data, false, raw);
  hero_data["statGrowthDataP"] = by_label(std::move(primary));
  hero_data["statGrowthDataS"] = by_label(std::move(secondary));
}

}  // namespace qel
