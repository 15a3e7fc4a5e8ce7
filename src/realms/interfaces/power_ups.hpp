#pragma once
/// The power-up manager: which heroes a wallet has assigned to a power-up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"

namespace qel {

/// Class-level operations on the power-up manager contract.
class PowerUpInterface {
 public:
  PowerUpInterface() = delete;

  /// A power-up; each value is its id on the power-up manager.
  enum class PowerUp : std::uint16_t {
    QuickStudy = 1,
    RapidRenewal = 2,
    Thrifty = 3,
    PremiumProvisions = 1001,
    BackstagePass = 2001,
    MasterMerchant = 3001,
  };

  /// The contract's ABI text (data/abi/POWER_UP.json).
  [[nodiscard]] static std::string POWER_UP_ABI();

  /// The ids of the heroes the context's wallet has assigned to the power-up, in contract
  /// order. Reverts and node errors propagate.
  [[nodiscard]] static std::vector<eth::uint256> get_heroes_using_powerup(
      const ChainData& chain_data, std::string_view power_up_address, PowerUp power_up);
};

}  // namespace qel
