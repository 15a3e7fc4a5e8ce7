#pragma once
/// A realm's summoner: hero crystals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "eth/uint256.hpp"
#include "realms/interfaces/summoner.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The summoner building.
class RealmSummoner : public RealmBuilding {
 public:
  /// At the realm table's "Summoner" entry, or at `address` when given.
  explicit RealmSummoner(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Summoner", std::move(address)) {}

  /// Summons a crystal at this building; see SummonerInterface::create_hero_crystal.
  bool create_hero_crystal(const ChainData& chain_data, const eth::uint256& summoner_id,
                           const eth::uint256& assistant_id, std::uint16_t summoner_tears = 0,
                           std::uint16_t assistant_tears = 0,
                           std::optional<std::string_view> stone_address = std::nullopt) const {
    return SummonerInterface::create_hero_crystal(chain_data, address(), summoner_id, assistant_id,
                                                  summoner_tears, assistant_tears, stone_address);
  }
};

}  // namespace qel
