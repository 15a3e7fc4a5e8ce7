#pragma once
/// A realm's barkeep: its hero core contract, with heroes read as flat maps.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The realm's hero core (its "Barkeep" contract entry) on the realm's chain.
class RealmBarkeep final : public RealmBuilding {
 public:
  using Json = nlohmann::ordered_json;

  /// At the realm table's "Barkeep" entry, or at `address` when given.
  explicit RealmBarkeep(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Barkeep", std::move(address)) {}

  /// The ids of the wallet's heroes, in the contract's order.
  [[nodiscard]] std::vector<eth::uint256> get_hero_ids_by_user(
      std::string_view wallet_address) const;
  /// The flat map of each of the wallet's heroes in the contract's order, one read per hero;
  /// none for a hero whose read failed.
  [[nodiscard]] std::vector<std::optional<Json>> get_heroes_by_user(
      std::string_view wallet_address) const;
  /// The hero's flat map at the block. Never raises: an unknown hero prints "Invalid Hero ID:
  /// <id>", a record without info "Failed to find hero", any other failure "Error getting data
  /// for Hero <id>" (traces on standard error), and each gives none.
  [[nodiscard]] std::optional<Json> get_hero_data(
      const eth::uint256& hero_id, const eth::BlockId& block = eth::BlockId::latest()) const;

  /// The highest hero id of the realm's chain, or -1 when the game API cannot say.
  [[nodiscard]] std::int64_t get_latest_hero_id() const;
  /// The highest armour, weapon and accessory ids of the realm's chain, or -1.
  [[nodiscard]] std::int64_t get_latest_armor_id() const;
  [[nodiscard]] std::int64_t get_latest_weapon_id() const;
  [[nodiscard]] std::int64_t get_latest_accessory_id() const;

  /// Lets the sale contract move the wallet's heroes (see BarkeepInterface).
  bool ensure_hero_sales_approved(const ChainData& chain_data,
                                  std::string_view sale_contract_address) const;
  /// Sends one hero of the context's wallet to the recipient; none when the receipt did not
  /// come in time.
  std::optional<eth::Receipt> transfer_hero(const ChainData& chain_data,
                                            std::string_view recipient_address,
                                            const eth::uint256& hero_id) const;
};

}  // namespace qel
