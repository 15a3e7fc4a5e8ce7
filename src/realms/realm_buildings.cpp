#include "realms/realm_buildings.hpp"

#include <utility>

#include <fmt/format.h>

#include "common/services/utils.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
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

void GameRealm::require_garden_pools() const {
  for (const GardenPool& pool : garden_pools_of(abbreviation())) {
    (void)pool.contract_address();
  }
}

InventoryMap GameRealm::get_garden_deposits(std::string_view user_address) const {
  const std::string garden = garden_address();
  require_garden_pools();
  return deposits_inventory(UserInterface::get_garden_deposits(chain(), garden, user_address));
}

InventoryMap GameRealm::deposits_inventory(
    const std::vector<std::pair<std::string, double>>& deposits) const {
  InventoryMap inventory;
  for (const auto& [pool, amount] : deposits) {
    inventory.set(to_token_info(pool), Quantity(amount));
  }
  return inventory;
}

namespace {

/// Keeps a submitted task from outliving the scope: on the way out, whichever way that is, the
/// task is cancelled when it has not started, else waited for.
template <class R>
class SettledOnExit {
 public:
  explicit SettledOnExit(TaskFuture<R> task) noexcept : task_(std::move(task)) {}
  SettledOnExit(const SettledOnExit&) = delete;
  SettledOnExit& operator=(const SettledOnExit&) = delete;
  ~SettledOnExit() {
    if (!task_.cancel()) task_.wait();
  }

 private:
  TaskFuture<R> task_;  // shares the task with the submitter's future
};

}  // namespace

InventoryMap GameRealm::get_user_inventory_detailed(std::string_view user_address) const {
  // Checked first: the wallet goes into the balance service's request.
  const std::string wallet = eth::Address::parse(user_address).checksum();
  // Every entry of the data that the inventory reads, before anything is asked: a gap in the
  // data is an error, never a smaller inventory.
  info().require_token_table();
  const std::string garden = garden_address();
  require_garden_pools();
  const auto deposits = Utils::submit_background_task(
      "get_garden_deposits", fmt::format("Call: get_garden_deposits('{}')", wallet),
      [chain = chain(), garden, wallet] {
        return UserInterface::get_garden_deposits(chain, garden, wallet);
      });
  // The task reads this thread's settings and data folder, which may end with this call.
  const SettledOnExit settled(deposits);
  InventoryMap inventory;
  read_balances_(wallet, [&](std::string_view symbol, const std::string& address, double quantity) {
    add_service_entry(inventory, symbol, address, quantity);
  });
  if (const auto gas = gas_token()) {
    // The wrapped coin's own token balance stays; the native coin is added to it.
    const TokenInfoPtr& key = gas->info_ptr();
    const Quantity native(get_gas_balance(wallet));
    const Quantity* held = inventory.find(key);
    inventory.set(key, held ? add_quantities(*held, native) : native);
  }
  for (const auto& [pool, amount] : deposits_inventory(deposits.get())) {
    inventory.set(pool, amount);
  }
  return inventory;
}

void GameRealm::add_service_entry(InventoryMap& inventory, std::string_view symbol,
                                  const std::string& address, double quantity) const {
  if (const auto contract = info().get_contract_by_token_address(address)) {
    inventory.set(contract->info_ptr(), Quantity(quantity));
  } else if (symbol == "JEWEL-LP") {
    inventory.set(to_token_info(address), Quantity(quantity));
  } else {
    support::out_line(fmt::format("Unknown {} Token: {}: {} {}", abbreviation(), symbol, address,
                                  support::py::repr(quantity)));
  }
}

std::shared_ptr<const TokenPair> GameRealm::to_token_info(std::string_view pair_address) const {
  const auto tokens = trader().get_tokens_from_lp_pair(pair_address);
  if (!tokens) {
    throw support::RuntimeError(fmt::format("Could not read the tokens of pool {} in {}",
                                            pair_address, info().get_full_name()));
  }
  const std::string code(abbreviation());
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
