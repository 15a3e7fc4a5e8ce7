/*
 * Builds a realm with its buildings and assembles a wallet's detailed inventory. That inventory
 * merges three sources in a fixed order: the balance service through the profile's reader, the gas
 * balance, and the garden deposits, which a background task fetches. Entries are stored with set,
 * so a later source replaces an earlier quantity under the same description instead of adding to
 * it. Pool tokens get a description made at run time from their two sides, so each successful
 * to_token_info call yields a new key.
 */
#include "qel_realms/realm_buildings.hpp"

#include <iostream>

#include <fmt/format.h>

#include "eth/address.hpp"
#include "qel_ambrel/utils.hpp"
#include "qel_realms/contract_data.hpp"
#include "qel_realms/interfaces/user.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {

// Building order: stone carver, bazaar, vendor, trader, wanderer, hero agent, barkeep,
// nutritionist, summoner, raffle master, hunts, duels, item consumer, wholesale raffles, pets,
// power-ups.
GameRealm::GameRealm(const RealmProfile& profile)
    : info_(profile.facts, profile.members,
            *RealmAddresses::of(profile.facts.chain.abbreviation())),
      read_balances_(profile.read_balances),
      stone_carver_(this),
      bazaar_(this),
      vendor_(this),
      trader_(this),
      wanderer_(this),
      hero_agent_(this),
      barkeep_(this),
      nutritionist_(this),
      summoner_(this),
      raffle_master_(this),
      hunts_(this),
      duels_(this),
      item_consumer_(this),
      wholesale_raffles_(this),
      pets_(this),
      power_ups_(this) {}

std::string GameRealm::garden_address() const {
  return RealmAddresses::of(abbreviation())->contract("Garden");
}

InventoryMap GameRealm::get_garden_deposits(std::string_view user_address) const {
  return deposits_inventory(
      UserInterface::get_garden_deposits(chain(), garden_address(), user_address));
}

InventoryMap GameRealm::deposits_inventory(
    const std::vector<std::pair<std::string, double>>& deposits) const {
  InventoryMap inventory;
  for (const auto& [pool, amount] : deposits) {
    // Each deposit gets a description of its own, so a pool listed twice gives two entries rather
    // than one overwritten.
    inventory.set(to_token_info(pool), Quantity(amount));
  }
  return inventory;
}

InventoryMap GameRealm::get_user_inventory_detailed(std::string_view user_address) const {
  // Checked first: the wallet goes into the balance service's request.
  const std::string wallet = eth::Address::parse(user_address).checksum();
  // The task gets values only: it may outlive this call when the service read fails.
  auto garden = Utils::submit_background_task(
      "get_garden_deposits", fmt::format("Call: get_garden_deposits('{}')", wallet),
      [chain = chain(), garden = garden_address(), wallet] {
        return UserInterface::get_garden_deposits(chain, garden, wallet);
      });
  InventoryMap inventory;
  read_balances_(wallet, [&](std::string_view symbol, const std::string& address, double quantity) {
    add_service_entry(inventory, symbol, address, quantity);
  });
  if (const auto gas = gas_token()) {
    inventory.set(gas->info_ptr(), Quantity(get_gas_balance(wallet)));
  }
  // The task returned only pool addresses and amounts; their descriptions are made here, on the
  // calling thread. A pool already added above as "JEWEL-LP" gets a second entry, since its
  // description is another instance.
  for (const auto& [pool, amount] : deposits_inventory(garden.get())) {
    inventory.set(pool, amount);
  }
  return inventory;
}

void GameRealm::add_service_entry(InventoryMap& inventory, std::string_view symbol,
                                  const std::string& address, double quantity) const {
  // The address decides first; the symbol matters only for an address without a contract in this
  // realm. Whatever matches neither is printed and left out of the inventory.
  if (const auto contract = info().get_contract_by_token_address(address)) {
    inventory.set(contract->info_ptr(), Quantity(quantity));
  } else if (symbol == "JEWEL-LP") {
    inventory.set(to_token_info(address), Quantity(quantity));
  } else {
    std::cout << "Unknown " << abbreviation() << " Token: " << symbol << ": " << address << ' '
              << support::py::repr(quantity) << std::endl;
  }
}

std::shared_ptr<const TokenPair> GameRealm::to_token_info(std::string_view pair_address) const {
  const auto tokens = trader().get_tokens_from_lp_pair(pair_address);
  // One unreadable pool ends the whole inventory, as the error is not caught on the way up.
  if (!tokens) {
    throw support::RuntimeError(fmt::format("Could not read the tokens of pool {} in {}",
                                            pair_address, info().get_full_name()));
  }
  const std::string code(abbreviation());
  // Gives a side's label and description: a known token brings its own, an unknown one is labelled
  // by its address. In realm CV, pool 0xP of a token named Gold and an unknown 0xB gets the names
  // "CV-LP-(Gold,0xB)" and "CV-LP-0xP".
  const auto side = [&](const std::string& address) -> std::pair<std::string, TokenInfoPtr> {
    if (const auto token = info().get_token_by_contract_address(address)) {
      return {std::string(token->name()), token->info_ptr()};
    }
    const std::string name = fmt::format("{}-{}", code, address);
    return {address, std::make_shared<const TokenInfo>(name, name, TokenCategory::Other)};
  };
  auto [first_label, first] = side(tokens->first);
  auto [second_label, second] = side(tokens->second);
  return std::make_shared<const TokenPair>(
      fmt::format("{}-LP-({},{})", code, first_label, second_label),
      fmt::format("{}-LP-{}", code, pair_address), std::move(first), std::move(second),
      eth::Address::parse(pair_address));
}

}  // namespace qel
