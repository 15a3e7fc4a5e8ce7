/*
 * Reads from the power-up manager which heroes the context's wallet has assigned to one power-up,
 * and unpacks the returned list into plain ids.
 */
#include "realms/interfaces/power_ups.hpp"

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "realms/contract_data.hpp"
#include "support/errors.hpp"

namespace qel {

std::string PowerUpInterface::POWER_UP_ABI() { return contract_abi("POWER_UP")->text; }

std::vector<eth::uint256> PowerUpInterface::get_heroes_using_powerup(
    const ChainData& chain_data, std::string_view power_up_address, PowerUp power_up) {
  // The contract is asked per wallet, so a context without one is refused before the read.
  if (!chain_data.user_address) {
    throw support::ValueError(
        fmt::format("A power-up read on {} needs a wallet address", chain_data.chain.name()));
  }
  // The enum's own number goes out as the id: PremiumProvisions is sent as 1001.
  const auto ids = Blockchain::read(
      chain_data, power_up_address, POWER_UP_ABI(), "getAssignedHeroIds",
      {*chain_data.user_address, eth::uint256(static_cast<std::uint16_t>(power_up))});
  std::vector<eth::uint256> heroes;
  heroes.reserve(ids.size());
  for (const auto& id : ids.items()) {
    heroes.push_back(id.as_uint());
  }
  return heroes;
}

}  // namespace qel
