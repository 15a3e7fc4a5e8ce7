#pragma once
/// The game's realms share one shape, set apart by their profile: a token table, one object
/// per building at the address the realm's contract table gives it, a detailed inventory from
/// the realm's balance service, garden deposits and pool-token descriptions.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realms/buildings/realm_barkeep.hpp"
#include "realms/buildings/realm_bazaar.hpp"
#include "realms/buildings/realm_duels.hpp"
#include "realms/buildings/realm_hero_agent.hpp"
#include "realms/buildings/realm_hunts.hpp"
#include "realms/buildings/realm_item_consumer.hpp"
#include "realms/buildings/realm_nutritionist.hpp"
#include "realms/buildings/realm_pets.hpp"
#include "realms/buildings/realm_power_ups.hpp"
#include "realms/buildings/realm_raffle_master.hpp"
#include "realms/buildings/realm_stone_carver.hpp"
#include "realms/buildings/realm_summoner.hpp"
#include "realms/buildings/realm_trader.hpp"
#include "realms/buildings/realm_vendor.hpp"
#include "realms/buildings/realm_wanderer.hpp"
#include "realms/buildings/realm_wholesale_raffles.hpp"
#include "realms/realm.hpp"

namespace qel {

/// Receives a balance service's entries in the service's order: the token's symbol, its
/// contract address in checksum form and the quantity in whole tokens.
using BalanceSink =
    std::function<void(std::string_view symbol, const std::string& address, double quantity)>;
/// Reads a wallet's balances (the wallet in checksum form) from a realm's balance service.
using BalanceService = void (*)(const std::string& wallet, const BalanceSink& sink);

/// What one realm of the game is made of; everything else about it is shared.
struct RealmProfile {
  RealmFacts facts;
  /// The realm's token table, in table order.
  std::span<const Token> members;
  /// The service its detailed inventory reads.
  BalanceService read_balances;
};

/// A realm of the game with all its buildings. The building objects are made once, with the
/// realm as owner; their addresses are read from the realm's table when used, so an entry the
/// table does not supply is an error naming it only where it is needed. Which buildings a realm
/// really has is the table's to say: "" for one it lacks.
class GameRealm : public Realm {
 public:
  using Info = RealmInfo;
  using StoneCarver = RealmStoneCarver;
  using Bazaar = RealmBazaar;
  using Vendor = RealmVendor;
  using Trader = RealmTrader;
  using Wanderer = RealmWanderer;
  using HeroAgent = RealmHeroAgent;
  using Barkeep = RealmBarkeep;
  using Nutritionist = RealmNutritionist;
  using Summoner = RealmSummoner;
  using RaffleMaster = RealmRaffleMaster;
  using Hunts = RealmHunts;
  using Duels = RealmDuels;
  using ItemConsumer = RealmItemConsumer;
  using WholesaleRaffles = RealmWholesaleRaffles;
  using Pets = RealmPets;
  using PowerUps = RealmPowerUps;

  [[nodiscard]] const Info& info() const override { return info_; }

  [[nodiscard]] const StoneCarver& stone_carver() const noexcept { return stone_carver_; }
  [[nodiscard]] const Bazaar& bazaar() const noexcept { return bazaar_; }
  [[nodiscard]] const Vendor& vendor() const noexcept { return vendor_; }
  [[nodiscard]] const Trader& trader() const noexcept { return trader_; }
  [[nodiscard]] const Wanderer& wanderer() const noexcept { return wanderer_; }
  [[nodiscard]] const HeroAgent& hero_agent() const noexcept { return hero_agent_; }
  [[nodiscard]] const Barkeep& barkeep() const noexcept { return barkeep_; }
  [[nodiscard]] const Nutritionist& nutritionist() const noexcept { return nutritionist_; }
  [[nodiscard]] const Summoner& summoner() const noexcept { return summoner_; }
  [[nodiscard]] const RaffleMaster& raffle_master() const noexcept { return raffle_master_; }
  [[nodiscard]] const Hunts& hunts() const noexcept { return hunts_; }
  [[nodiscard]] const Duels& duels() const noexcept { return duels_; }
  [[nodiscard]] const ItemConsumer& item_consumer() const noexcept { return item_consumer_; }
  [[nodiscard]] const WholesaleRaffles& wholesale_raffles() const noexcept {
    return wholesale_raffles_;
  }
  [[nodiscard]] const Pets& pets() const noexcept { return pets_; }
  [[nodiscard]] const PowerUps& power_ups() const noexcept { return power_ups_; }

  /// The batch reads that list the wallets' heroes: each wallet's `getUserHeroes` on the
  /// barkeep (keyed by the address and "_owned"), then each wallet's `getUserAuctions` on the
  /// hero agent (keyed by the address and "_auction").
  [[nodiscard]] std::vector<MulticallInfo> build_get_all_heroes_multicall(
      const std::vector<std::string>& user_addresses) const;
  /// The version-3 hero maps of the ids read from the barkeep in batches of 250 (an id listed
  /// twice gives one map), each with its `network`; not cleaned, so that the caller can add
  /// what the contract lacks first.
  [[nodiscard]] std::vector<nlohmann::ordered_json> get_heroes_from_list(
      const std::vector<eth::uint256>& hero_id_list) const;

  /// The realm's code ("CV", "SD").
  [[nodiscard]] std::string_view abbreviation() const { return chain().abbreviation(); }
  /// The realm's garden (pool-token staking) contract.
  [[nodiscard]] std::string garden_address() const;

  /// The wallet's detailed inventory: the garden read runs on the shared task pool while the
  /// realm's balance service is read (see add_service_entry); the native balance is then added
  /// to the gas token's entry, and the garden's pools come last. The data must supply the whole
  /// token table, the garden and its pools (else the missing-entry KeyError, before anything is
  /// asked); the garden task never outlives the call.
  [[nodiscard]] InventoryMap get_user_inventory_detailed(std::string_view user_address) const final;

  /// Each garden pool holding a stake of the wallet, as a new pool description, with the
  /// stake in whole pool tokens. The data must supply the garden and every pool of it (else
  /// the missing-entry KeyError, before anything is asked).
  [[nodiscard]] InventoryMap get_garden_deposits(std::string_view user_address) const;

  /// A new description of the liquidity pool at the address: its sides are the realm's tokens
  /// where the table knows them, else descriptions named after the address. A RuntimeError
  /// naming the pool when its tokens cannot be read.
  [[nodiscard]] std::shared_ptr<const TokenPair> to_token_info(std::string_view pair_address) const;

 protected:
  /// Reads the realm's contract data for its token table now.
  explicit GameRealm(const RealmProfile& profile);

 private:
  /// Stores a balance service's entry under the table's token at that address, else (when the
  /// symbol is "JEWEL-LP") under a new pool description; else prints "Unknown <code> Token:
  /// <symbol>: <address> <quantity>" and skips it.
  void add_service_entry(InventoryMap& inventory, std::string_view symbol,
                         const std::string& address, double quantity) const;

  /// The missing-entry KeyError naming the first garden pool the data does not supply.
  void require_garden_pools() const;

  /// Stores each deposit under a new pool description.
  [[nodiscard]] InventoryMap deposits_inventory(
      const std::vector<std::pair<std::string, double>>& deposits) const;

  Info info_;
  BalanceService read_balances_;
  StoneCarver stone_carver_;
  Bazaar bazaar_;
  Vendor vendor_;
  Trader trader_;
  Wanderer wanderer_;
  HeroAgent hero_agent_;
  Barkeep barkeep_;
  Nutritionist nutritionist_;
  Summoner summoner_;
  RaffleMaster raffle_master_;
  Hunts hunts_;
  Duels duels_;
  ItemConsumer item_consumer_;
  WholesaleRaffles wholesale_raffles_;
  Pets pets_;
  PowerUps power_ups_;
};

}  // namespace qel
