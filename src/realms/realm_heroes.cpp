// A realm's heroes read straight from its contracts, for the read of every hero of a wallet set.

#include <nlohmann/json.hpp>

#include <algorithm>

#include "common/chain/blockchain.hpp"
#include "eth/uint256.hpp"
#include "realms/interfaces/barkeep.hpp"
#include "realms/realm_buildings.hpp"

namespace qel {
namespace {

// Calls a Multicall3 batch carries: large enough to save round trips, small enough for a
// node's gas cap on read calls.
constexpr std::size_t kHeroBatch = 250;

}  // namespace

std::vector<MulticallInfo> GameRealm::build_get_all_heroes_multicall(
    const std::vector<std::string>& user_addresses) const {
  std::vector<MulticallInfo> calls =
      BarkeepInterface::build_get_hero_ids_multicall(barkeep().address(), user_addresses);
  std::vector<MulticallInfo> auctions =
      RealmHeroAgent::build_get_hero_ids_for_sale_multicall(hero_agent().address(), user_addresses);
  std::move(auctions.begin(), auctions.end(), std::back_inserter(calls));
  return calls;
}

std::vector<nlohmann::ordered_json> GameRealm::get_heroes_from_list(
    const std::vector<eth::uint256>& hero_id_list) const {
  const std::string hero_core = barkeep().address();
  MulticallValues merged;
  for (std::size_t start = 0; start < hero_id_list.size(); start += kHeroBatch) {
    const std::size_t end = std::min(start + kHeroBatch, hero_id_list.size());
    std::vector<MulticallInfo> calls;
    calls.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
      calls.push_back(BarkeepInterface::build_get_hero_multicall(hero_core, hero_id_list[i]));
    }
    for (const auto& [key, value] : Blockchain::multicall_read(chain(), calls)) {
      merged.set(key, value);
    }
  }
  std::vector<nlohmann::ordered_json> heroes;
  heroes.reserve(merged.size());
  for (const auto& [key, value] : merged) {
    if (!value) continue;
    nlohmann::ordered_json hero = BarkeepInterface::parse_get_hero(*value);
    hero["network"] = chain().api_value();
    heroes.push_back(std::move(hero));
  }
  return heroes;
}

}  // namespace qel
