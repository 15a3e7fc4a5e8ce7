#pragma once
/// Values the game API does not give, added to a hero record: next-level experience, stat
/// details and the sources of a hero's stat growth.

#include "game/rules/game_types.hpp"
#include "support/enum_list.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace qel {

/// The experience total at which a hero of that level can level up.
[[nodiscard]] std::int64_t xp_needed(std::int64_t level) noexcept;

/// Sets `xp_needed` from the record's `level`.
void add_xp_required_for_next_level(nlohmann::ordered_json& hero_data);

/// Adds the stat totals, growth averages, profession and crafting stat pairs and their boost
/// colour marks to a record that holds its stats and decoded stat genes. A missing key is a
/// KeyError naming it; keys added before an error stay in the record.
void add_stat_details(nlohmann::ordered_json& hero_data);

/// The sources of extra growth, in declaration order: `X(Member, word, display name)`.
#define QEL_GROWTH_BOOST_SOURCE_MEMBERS(X)                \
  X(BlueGene, "blue", "Blue Stat Gene")                   \
  X(GreaterStone, "greater", "Greater Enhancement Stone") \
  X(RegularStone, "regular", "Regular Enhancement Stone") \
  X(LesserStone, "lesser", "Lesser Enhancement Stone")    \
  X(Tears, "tears", "Gaia's Tears")

/// What raised a stat's growth above its class's base growth.
enum class GrowthBoostSource { QEL_GROWTH_BOOST_SOURCE_MEMBERS(QEL_ENUMERATOR) };

/// One source of extra growth and the percentage points it added.
struct GrowthBoost {
  GrowthBoostSource source;
  double amount;

  /// Short word of the source: "blue", "greater", "regular", "lesser", "tears".
  [[nodiscard]] std::string_view word() const noexcept;
  /// Name for the pages: "Blue Stat Gene", "Greater Enhancement Stone", ... "Gaia's Tears".
  [[nodiscard]] std::string_view display_name() const noexcept;
  /// The word alone when `raw`, else [display name, amount].
  [[nodiscard]] nlohmann::ordered_json to_json(bool raw) const;
};

/// The boosts found in each stat's growth, in stat order.
using StatGrowthBoosts =
    std::map<QelTypes::StatEnum, std::vector<GrowthBoost>, QelTypes::StatOrder>;

/// Splits how far the hero's primary (or secondary) growth exceeds its dominant class's (or
/// sub-class's) base growth into the blue gene, the enhancement stones and Gaia's Tears. Sets
/// `_stone_boost_stats` and, for the primary growth, `_stone_boost_base_stats` from the last
/// stone found (both 0 when missing). A class that is none or a missing growth key is a
/// KeyError; the stone keys set before it stay.
[[nodiscard]] StatGrowthBoosts find_stat_growth_boosts(nlohmann::ordered_json& hero_data,
                                                       bool is_primary);

/// Each stat's boost entries as the pages read them, in stat order.
using StatGrowthEntries = std::map<QelTypes::StatEnum, nlohmann::ordered_json, QelTypes::StatOrder>;

/// `find_stat_growth_boosts` with each stat's boosts as a list of entries: the short words
/// when `raw`, else [display name, amount] pairs.
[[nodiscard]] StatGrowthEntries compare_stat_growth(nlohmann::ordered_json& hero_data,
                                                    bool is_primary, bool raw);

/// Stores the primary and secondary comparisons as `statGrowthDataP` and `statGrowthDataS`:
/// stat label to the list of boost entries (words when `raw`).
void add_stat_growth_base_data(nlohmann::ordered_json& hero_data, bool raw = false);

/// The summoning outcomes of `QelGame::calculate_summon_details` laid out as four display
/// tables of 17 cells a row (six categories a table: name, percentage such as "56.25 %", an
/// empty spacer); row 0 is the header. The fourth table shows the crafting genes when
/// `crafting_genes_valid`, else the unknown stat genes. A class, profession, rarity or stat
/// outcome that names no member is a ValueError; a missing category is a KeyError.
[[nodiscard]] nlohmann::ordered_json format_summoning_data(
    const nlohmann::ordered_json& summoning_details, bool crafting_genes_valid);

}  // namespace qel
