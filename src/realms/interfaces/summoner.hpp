#pragma once
/// The summoner: a hero crystal summoned from a summoner and an assistant hero.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/chain/chain_data.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"

namespace qel {

/// Class-level operations on the summoner contract.
class SummonerInterface {
 public:
  SummonerInterface() = delete;

  /// The contract's ABI text (data/abi/SUMMONER.json).
  [[nodiscard]] static std::string ABI();

  /// Sends `summonCrystal` with the heroes, the tears each gives and the enhancement stone
  /// (the zero address when none). False after a revert at gas estimation (traced on
  /// standard error) or a receipt mined with status 0; otherwise the receipt (or "None") is
  /// printed on standard output and the result is true.
  static bool create_hero_crystal(const ChainData& chain_data, std::string_view summoner_address,
                                  const eth::uint256& summoner_id, const eth::uint256& assistant_id,
                                  std::uint16_t summoner_tears, std::uint16_t assistant_tears,
                                  std::optional<std::string_view> stone_address);
};

/// A receipt as one line: hash, block, status, gas used and log count.
[[nodiscard]] std::string receipt_summary(const std::optional<eth::Receipt>& receipt);

}  // namespace qel
