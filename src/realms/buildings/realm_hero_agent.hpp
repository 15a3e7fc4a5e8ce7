#pragma once
/// A realm's hero agent: its hero sale auction contract.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "common/chain/multicall.hpp"
#include "eth/uint256.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The realm's hero sale auction (its "HeroAgent" contract entry) on the realm's chain.
class RealmHeroAgent final : public RealmBuilding {
 public:
  /// At the realm table's "HeroAgent" entry, or at `address` when given.
  explicit RealmHeroAgent(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "HeroAgent", std::move(address)) {}

  /// Whether the hero is on auction; false when the read fails in any way.
  [[nodiscard]] bool is_for_sale(const ChainData& chain_data, const eth::uint256& hero_id) const;

  /// One batch read of each wallet's auctions, keyed by the wallet address and "_auction".
  [[nodiscard]] static std::vector<MulticallInfo> build_get_hero_ids_for_sale_multicall(
      std::string_view sale_auction_address, const std::vector<std::string>& wallet_addresses);
};

}  // namespace qel
