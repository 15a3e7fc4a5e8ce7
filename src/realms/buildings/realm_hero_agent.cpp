#include "realms/buildings/realm_hero_agent.hpp"

#include "realms/interfaces/hero_agent.hpp"
#include "realms/interfaces/wallet_multicall.hpp"

namespace qel {

bool RealmHeroAgent::is_for_sale(const ChainData& chain_data, const eth::uint256& hero_id) const {
  try {
    return HeroAgentInterface::is_for_sale(chain_data, hero_id, address());
  } catch (const std::exception&) {
    return false;  // a hero whose state cannot be read is not offered as on sale
  }
}

std::vector<MulticallInfo> RealmHeroAgent::build_get_hero_ids_for_sale_multicall(
    std::string_view sale_auction_address, const std::vector<std::string>& wallet_addresses) {
  return per_wallet_calls(sale_auction_address, "getUserAuctions(address)(uint256[])",
                          wallet_addresses, "_auction");
}

}  // namespace qel
