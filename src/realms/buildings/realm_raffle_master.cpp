/*
 * Forwards each raffle read to RaffleMasterInterface, adding the building's own address and, for
 * the two lists, the realm's info. It keeps no state and catches nothing, so an exception from a
 * read reaches the caller as it was thrown.
 */
#include "realms/buildings/realm_raffle_master.hpp"

namespace qel {

std::vector<Raffle> RealmRaffleMaster::get_current_raffles(const ChainData& context) const {
  return RaffleMasterInterface::get_current_raffles(context, info(), address());
}

std::vector<Raffle> RealmRaffleMaster::get_previous_raffles(const ChainData& context) const {
  return RaffleMasterInterface::get_previous_raffles(context, info(), address());
}

eth::uint256 RealmRaffleMaster::get_entries_by_address(const ChainData& context,
                                                       const eth::uint256& raffle_id,
                                                       std::string_view player_address) const {
  return RaffleMasterInterface::get_entries_by_address(context, address(), raffle_id,
                                                       player_address);
}

}  // namespace qel
