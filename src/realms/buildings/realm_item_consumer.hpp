#pragma once
/// A realm's item consumer: items such as stamina vials used on heroes.

#include <optional>
#include <string>
#include <utility>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/uint256.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The item consumer building. The caller ensures the building's allowance for the item
/// first.
class RealmItemConsumer : public RealmBuilding {
 public:
  /// At the realm table's "ItemConsumer" entry, or at `address` when given.
  explicit RealmItemConsumer(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "ItemConsumer", std::move(address)) {}

  /// Uses one of the realm's `item` tokens on the hero; true when mined with status 1. A
  /// KeyError naming the token and realm when it has no contract there
  /// (RealmInfo::require_contract).
  bool consume_item(Token item, const eth::uint256& hero_id, const ChainData& chain_data) const;
};

}  // namespace qel
