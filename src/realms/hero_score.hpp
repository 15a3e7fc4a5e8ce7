#pragma once
/// A hero's score and the divine essence it would yield, from its class ranks, rarity,
/// summons and level, and the attunement crystals and enhancement stone of its history.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <vector>

namespace qel {

class RealmInfo;

/// The score tables, by class rank id (Basic 0 ... Exalted 3; a fifth entry is never reached)
/// or by rarity id; the essence tables by the item's grade (lesser, regular, greater).
struct HeroScoreTables {
  HeroScoreTables() = delete;
  static constexpr std::array<double, 5> class_value{0, 1, 2, 3, 4};
  static constexpr std::array<double, 5> class_base{150, 3000, 9000, 25000, 75000};
  static constexpr std::array<double, 5> summon_base{150, 450, 1400, 10000, 30000};
  static constexpr std::array<double, 5> rarity_base{0, 1000, 3000, 8000, 16000};
  static constexpr std::array<double, 3> stone_essence{1.0, 3.2, 17.6};
  static constexpr std::array<double, 3> stone_greater_essence{0.0, 0.2, 1.4};
  static constexpr std::array<double, 3> crystal_essence{0.1, 0.4, 3.6};
  static constexpr std::array<double, 3> crystal_greater_essence{0, 0, 0.2};
};

/// The hero score before rounding, from the record's raw class genes, `rarity`,
/// `summonsRemaining` and `level`. A missing key is a KeyError.
[[nodiscard]] double hero_score(const nlohmann::ordered_json& hero_data);

/// Writes `heroScore`, `divineEssence` and `greaterDivineEssence` (two decimals, halves to
/// even) and gives the error text of the history steps, "" when all went well. A
/// generation-0 hero yields no essence and reads no history; a dark-summoned one half the
/// essence and no greater essence. Crystals and the stone are looked up in the realms of the
/// registry, in their order. A failed history read only sets the text; a missing record key
/// raises.
std::string add_hero_score(nlohmann::ordered_json& hero_data);

/// As above, looking items up in the given realm tables, in order.
std::string add_hero_score(nlohmann::ordered_json& hero_data,
                           const std::vector<const RealmInfo*>& realms);

}  // namespace qel
