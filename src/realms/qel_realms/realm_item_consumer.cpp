/*
 * Resolves the item to the realm's own token contract before consuming it for a hero, so an item
 * the realm has no contract for raises a KeyError before UserInterface is called.
 */
#include "qel_realms/realm_item_consumer.hpp"

#include <fmt/format.h>

#include "qel_realms/interfaces/user.hpp"
#include "support/errors.hpp"

namespace qel {

bool RealmItemConsumer::consume_item(Token item, const eth::uint256& hero_id,
                                     const ChainData& chain_data) const {
  const TokenContractPtr contract = info().get_contract_by_token_label(item.label());
  if (!contract) {
    throw support::KeyError(
        fmt::format("No {} token contract in realm {}", item.name(), info().get_full_name()));
  }
  return UserInterface::consume_item(address(), *contract, hero_id, chain_data);
}

}  // namespace qel
