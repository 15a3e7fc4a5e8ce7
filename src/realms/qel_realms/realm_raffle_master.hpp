#pragma once
/// A realm's raffle master: its current and previous raffles and a player's entries.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_realms/interfaces/raffle_master.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

class RealmRaffleMaster : public RealmObject {
 public:
  /// The "RaffleMaster" entry of the realm's contract data.
  explicit RealmRaffleMaster(const Realm* realm) noexcept : RealmObject(realm) {}
  /// At the given address instead.
  RealmRaffleMaster(const Realm* realm, std::string address)
      : RealmObject(realm), address_(std::move(address)) {}

  /// The contract's address; an error naming the entry when the realm's table lacks it.
  [[nodiscard]] std::string address() const override;

  /// The realm's current raffles; errors propagate.
  [[nodiscard]] std::vector<Raffle> get_current_raffles(const ChainData& context) const;
  /// The realm's previous raffles; errors propagate.
  [[nodiscard]] std::vector<Raffle> get_previous_raffles(const ChainData& context) const;
  /// The player's entries in the raffle; errors propagate.
  [[nodiscard]] eth::uint256 get_entries_by_address(const ChainData& context,
                                                    const eth::uint256& raffle_id,
                                                    std::string_view player_address) const;

 private:
  std::optional<std::string> address_;
};

}  // namespace qel
