#pragma once
/// A realm's meditation circle: the allowances a meditation needs and active meditations as
/// game records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/event_reader.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "realms/interfaces/wanderer.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The meditation circle of one realm, at the address the realm gives it.
class RealmWanderer final : public RealmBuilding {
 public:
  /// At the realm table's "Wanderer" entry, or at `address` when given.
  explicit RealmWanderer(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Wanderer", std::move(address)) {}

  /// The circle's address and the wallet's active meditations; ("", none) on any error.
  [[nodiscard]] std::pair<std::string, std::vector<QelMeditation>> get_active_meditations(
      std::string_view wallet_address) const;

  [[nodiscard]] bool is_meditating(const ChainData& context, const eth::uint256& hero_id) const;

  /// Ensures the circle may spend 10 of the realm's currency, 5 Shvas and 5 Moksha runes and,
  /// when a crystal is named, 1 of it, then starts. A RuntimeError "Failed to ensure <Token>
  /// Meditation allowance!" when one cannot be ensured (nothing later is sent), also when the
  /// realm has no contract for the token.
  bool start_meditation(const ChainData& context, const eth::uint256& hero_id,
                        QelTypes::StatEnum primary_stat, QelTypes::StatEnum secondary_stat,
                        QelTypes::StatEnum tertiary_stat,
                        const std::optional<std::string>& crystal_address = std::nullopt) const;

  MeditationGains complete_meditation(const ChainData& context, const eth::uint256& hero_id) const;

  /// A LevelUp reader on the circle through a new client for the realm's chain.
  [[nodiscard]] EventReader level_up_event_builder() const;

  /// Follows the circle's level-ups on the realm's chain until the stop event is set.
  void watch_level_up_events(EventQueue<LevelUpEntry>& queue, support::StopSignal* stop_event,
                             std::optional<std::uint64_t> starting_block = std::nullopt,
                             ServerSession* server_session = nullptr,
                             const std::optional<std::string>& service_name = std::nullopt) const;
};

/// A contract's meditation tuple as a game record; stats are read by their meditation values.
/// A ValueError naming the field when a number does not fit.
[[nodiscard]] QelMeditation to_qel_meditation(const MeditationTuple& tuple);

}  // namespace qel
