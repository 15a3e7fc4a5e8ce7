#pragma once
/// The meditation circle contract: starting and completing meditations, reading active ones,
/// and following level-up events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/chain/blockchain.hpp"
#include "common/chain/chain_data.hpp"
#include "common/chain/event_queue.hpp"
#include "common/chain/event_watcher.hpp"
#include "eth/rpc.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "support/clock.hpp"

namespace qel {

class ServerSession;

/// One meditation as the contract reports it; an id of 0 means no meditation.
struct MeditationTuple {
  eth::uint256 id;
  std::string player;  ///< checksum form
  eth::uint256 hero_id;
  int primary_stat = 0;
  int secondary_stat = 0;
  int tertiary_stat = 0;
  std::string attunement_crystal;  ///< the zero address when none
  eth::uint256 start_block;
  int status = 0;
};

/// A hero's gains from one completed meditation, keyed by text in the order they were made:
/// the eight stat labels, "Level", then "Total Stats", "HP", "MP", "Stamina" as their events came.
class MeditationGains {
 public:
  /// The eight stat labels at 0 and "Level".
  explicit MeditationGains(std::int64_t level);

  /// Adds the increase to the key, placing the key last when it is new.
  void add(std::string_view key, std::int64_t increase);
  /// Sets the key, placing it last when it is new.
  void set(std::string_view key, std::int64_t value);
  /// The key's value, or none when absent.
  [[nodiscard]] std::optional<std::int64_t> get(std::string_view key) const;
  [[nodiscard]] const std::vector<std::pair<std::string, std::int64_t>>& entries() const noexcept {
    return entries_;
  }

 private:
  /// The key's value, added last at 0 when new.
  std::int64_t& slot(std::string_view key);

  std::vector<std::pair<std::string, std::int64_t>> entries_;
};

/// One level-up as the watcher hands it on.
struct LevelUpEntry {
  Chain network = Chain::Harmony;
  std::uint64_t block_number = 0;
  eth::uint256 id;
  std::int64_t level = 0;
  std::vector<std::int64_t> stats;           ///< the 11 stats of the new record
  std::vector<std::int64_t> stat_increases;  ///< new minus old, per stat
  std::vector<double> pri_growth_increases;  ///< (new - old) / 100 per primary growth value
  std::vector<double> sec_growth_increases;  ///< the same for secondary growth

  /// The entry as its consumers read it: {"__type__": "level_up", "network": 1, ...}.
  [[nodiscard]] nlohmann::ordered_json to_json() const;
};

/// Class-level operations on the meditation circle; its address is always an argument.
class WandererInterface {
 public:
  WandererInterface() = delete;

  /// Active meditations of a wallet: the circle's address as given, and its tuples.
  using ActiveMeditations = std::pair<std::string, std::vector<MeditationTuple>>;

  /// The contract's ABI text.
  [[nodiscard]] static std::string get_abi();

  /// True when the hero has a meditation running (its meditation id is not 0).
  [[nodiscard]] static bool is_meditating(const ChainData& context, const eth::uint256& hero_id,
                                          std::string_view address);
  [[nodiscard]] static bool is_meditating(Chain chain, const eth::uint256& hero_id,
                                          std::string_view address);

  /// The wallet's active meditations at the circle.
  [[nodiscard]] static ActiveMeditations get_active_meditations(std::string_view wallet_address,
                                                                std::string_view address,
                                                                Chain chain);

  /// Sends the start with each stat's meditation value and the crystal (the zero address for
  /// none). True once sent, also when the receipt did not come in time; false when it was
  /// mined and reverted. A reverting estimate raises the gateway's ContractLogicError.
  static bool start_meditation(const ChainData& context, const eth::uint256& hero_id,
                               std::string_view address, QelTypes::StatEnum primary_stat,
                               QelTypes::StatEnum secondary_stat, QelTypes::StatEnum tertiary_stat,
                               const std::optional<std::string>& crystal_address = std::nullopt);

  /// Completes the hero's meditation and returns its gains. A TimeoutError when no receipt came
  /// in time; a RuntimeError when the transaction reverted, or its receipt holds no level-up or
  /// no stat event of the hero.
  static MeditationGains complete_meditation(const ChainData& context, const eth::uint256& hero_id,
                                             std::string_view address);

  /// The gains by hero id from a completion's decoded LevelUp and StatUpV2 events.
  [[nodiscard]] static std::vector<std::pair<eth::uint256, MeditationGains>> meditation_gains(
      const std::vector<DecodedLog>& level_ups, const std::vector<DecodedLog>& stat_ups);

  /// Turns one LevelUp log into an entry on the queue.
  static void level_up_entry_builder(eth::RpcClient& client, EventQueue<LevelUpEntry>& queue,
                                     const DecodedLog& log, Chain chain);
  /// The entry of one LevelUp log.
  [[nodiscard]] static LevelUpEntry level_up_entry(const DecodedLog& log, Chain chain);

  /// Follows LevelUp logs with the event watcher until the stop event is set. The watcher picks
  /// its first block itself (the service's stored progress, else the block before the latest),
  /// so `starting_block` is not used; no progress is stored without a service name.
  static void level_up_watcher(EventQueue<LevelUpEntry>& queue, support::StopSignal* stop_event,
                               Chain chain, const ContractBuilder& event_builder,
                               std::optional<std::uint64_t> starting_block = std::nullopt,
                               ServerSession* server_session = nullptr,
                               const std::optional<std::string>& service_name = std::nullopt);
};

}  // namespace qel
