/*
 * Forwards hunt reads and the hunt start to HuntInterface, filling in the building's address; the
 * reads also take the building's chain, while the start uses the caller's chain context.
 */
#include "realms/buildings/realm_hunts.hpp"

namespace qel {

HuntInterface::HeroHunts RealmHunts::get_hero_hunts(std::string_view wallet_address) const {
  return HuntInterface::get_hero_hunts(chain(), address(), wallet_address);
}

std::vector<eth::uint256> RealmHunts::get_hero_available_times(
    HuntId hunt, const std::vector<eth::uint256>& hero_ids) const {
  return HuntInterface::get_hero_available_times(chain(), address(), hunt, hero_ids);
}

HuntStart RealmHunts::start_hunt_with_items(const ChainData& chain_data, HuntId hunt,
                                            const std::vector<eth::uint256>& hero_ids,
                                            const PotionAmounts& potions) const {
  // The realm's info goes along with the potions and heroes because only this call receives it.
  return HuntInterface::start_hunt_with_items(chain_data, info(), address(), hunt, hero_ids,
                                              potions);
}

}  // namespace qel
