#pragma once
/// A realm's power-up manager: which heroes a wallet uses a power-up on.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eth/uint256.hpp"
#include "realms/interfaces/power_ups.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The power-up manager building.
class RealmPowerUps : public RealmBuilding {
 public:
  /// At the realm table's "PowerUps" entry, or at `address` when given.
  explicit RealmPowerUps(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "PowerUps", std::move(address)) {}
  using PowerUp = PowerUpInterface::PowerUp;

  /// The heroes the wallet has assigned to the power-up, read on the realm's chain.
  [[nodiscard]] std::vector<eth::uint256> get_heroes_using_powerup(std::string_view wallet_address,
                                                                   PowerUp power_up) const;
};

}  // namespace qel
