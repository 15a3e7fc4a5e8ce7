/*
 * Looks up the item's contract before calling UserInterface, so a missing one throws before
 * anything is consumed.
 */
#include "realms/buildings/realm_item_consumer.hpp"

#include "realms/interfaces/user.hpp"

namespace qel {

bool RealmItemConsumer::consume_item(Token item, const eth::uint256& hero_id,
                                     const ChainData& chain_data) const {
  return UserInterface::consume_item(address(), info().require_contract(item), hero_id, chain_data);
}

}  // namespace qel
