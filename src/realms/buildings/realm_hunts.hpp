#pragma once
/// A realm's void hunt building: the hunt operations at the realm's own contract.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eth/uint256.hpp"
#include "realms/interfaces/hunts.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The void hunt building of a realm; its address is "" where the realm has none, so no hero
/// there is ever ready to hunt.
class RealmHunts : public RealmBuilding {
 public:
  /// At the realm table's "Hunts" entry, or at `address` when given.
  explicit RealmHunts(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Hunts", std::move(address)) {}

  [[nodiscard]] static const std::array<std::string_view, 9>& get_potion_options() noexcept {
    return HuntInterface::get_potion_options();
  }
  [[nodiscard]] HuntInterface::HeroHunts get_hero_hunts(std::string_view wallet_address) const;
  [[nodiscard]] std::vector<eth::uint256> get_hero_available_times(
      HuntId hunt, const std::vector<eth::uint256>& hero_ids) const;
  [[nodiscard]] HuntStart start_hunt_with_items(const ChainData& chain_data, HuntId hunt,
                                                const std::vector<eth::uint256>& hero_ids,
                                                const PotionAmounts& potions) const;
};

}  // namespace qel
