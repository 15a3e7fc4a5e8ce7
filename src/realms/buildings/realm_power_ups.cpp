#include "realms/buildings/realm_power_ups.hpp"

#include "eth/address.hpp"

namespace qel {

std::vector<eth::uint256> RealmPowerUps::get_heroes_using_powerup(std::string_view wallet_address,
                                                                  PowerUp power_up) const {
  // A read needs only the chain and the wallet: no key.
  const ChainData context(chain(), eth::Address::parse(wallet_address));
  return PowerUpInterface::get_heroes_using_powerup(context, address(), power_up);
}

}  // namespace qel
