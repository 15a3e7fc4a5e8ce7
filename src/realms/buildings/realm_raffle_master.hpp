#pragma once
/// A realm's raffle master: its current and previous raffles and a player's entries.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realms/interfaces/raffle_master.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmRaffleMaster : public RealmBuilding {
 public:
  /// At the realm table's "RaffleMaster" entry, or at `address` when given.
  explicit RealmRaffleMaster(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "RaffleMaster", std::move(address)) {}

  /// The realm's current raffles; errors propagate.
  [[nodiscard]] std::vector<Raffle> get_current_raffles(const ChainData& context) const;
  /// The realm's previous raffles; errors propagate.
  [[nodiscard]] std::vector<Raffle> get_previous_raffles(const ChainData& context) const;
  /// The player's entries in the raffle; errors propagate.
  [[nodiscard]] eth::uint256 get_entries_by_address(const ChainData& context,
                                                    const eth::uint256& raffle_id,
                                                    std::string_view player_address) const;
};

}  // namespace qel
