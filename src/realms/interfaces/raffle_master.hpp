#pragma once
/// The realm's raffle master: current and previous raffles with their entries, winners and
/// rewards, and a player's entries in one raffle.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"

namespace qel {

class RealmInfo;

/// The contract's raffle status numbers.
enum class RaffleStatus : int { Current = 1, Previous = 3 };

/// The status's member name ("Current").
[[nodiscard]] std::string_view raffle_status_name(RaffleStatus status) noexcept;
/// The status of a contract status number; a ValueError naming the number when it is none.
[[nodiscard]] RaffleStatus raffle_status_of(const eth::uint256& number);

/// One raffle as the raffle master reports it.
struct Raffle {
  eth::uint256 id;
  std::chrono::sys_seconds start;
  std::chrono::sys_seconds end;
  eth::uint256 entries;              ///< total entries
  eth::uint256 closing_block;        ///< the block that closed the raffle (0 while open)
  std::vector<std::string> winners;  ///< checksum addresses, in contract order
  RaffleStatus status = RaffleStatus::Current;
  /// Reward token member name (the checksum address for a token the realm lacks) to raw
  /// reward amount, in contract order.
  std::vector<std::pair<std::string, eth::uint256>> rewards;

  /// "Raffle(7, entries=12, block=0, winners=['0xAbCdE...'], rewards={'Gold': 5},
  /// status=Current)".
  [[nodiscard]] std::string to_string() const;
};

/// Class-level operations on the raffle master contract.
class RaffleMasterInterface {
 public:
  RaffleMasterInterface() = delete;

  /// The raffles of getCurrentRaffleData: each raffle info paired in order with its item
  /// set. Read errors propagate; a status other than 1 and 3 is a ValueError.
  [[nodiscard]] static std::vector<Raffle> get_current_raffles(const ChainData& context,
                                                               const RealmInfo& info,
                                                               std::string_view address);
  /// As above from getPreviousRaffleData.
  [[nodiscard]] static std::vector<Raffle> get_previous_raffles(const ChainData& context,
                                                                const RealmInfo& info,
                                                                std::string_view address);
  /// The player's entries in the raffle.
  [[nodiscard]] static eth::uint256 get_entries_by_address(const ChainData& context,
                                                           std::string_view address,
                                                           const eth::uint256& raffle_id,
                                                           std::string_view player_address);
};

}  // namespace qel
