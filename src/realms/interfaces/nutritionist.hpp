#pragma once
/// Pet feeding: the wallet's hungry pets from the game API, and one feeding transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"

namespace qel {

/// Class-level operations on the nutritionist, which is the realm's pet core contract.
class NutritionistInterface {
 public:
  NutritionistInterface() = delete;

  using TreatType = QelTypes::Pet::TreatType;
  /// One pet to feed and the treat it gets.
  using Feeding = std::pair<eth::uint256, TreatType>;

  /// The contract's ABI text (data/abi/NUTRITIONIST.json).
  [[nodiscard]] static std::string ABI();

  /// Ids of the wallet's pets on the chain's realm that are hungry or become hungry within
  /// `window` seconds (21,600 when none), soonest first; none when the game API query fails.
  [[nodiscard]] static std::optional<std::vector<std::uint64_t>> get_hungry_pet_ids(
      std::string_view wallet_address, std::optional<Chain> chain = std::nullopt,
      std::optional<double> window = std::nullopt);

  /// Feeds the pets in one `feedPets` transaction, as (pet id, treat number) in the given
  /// order. False after a revert at gas estimation (traced on standard error) or a receipt
  /// mined with status 0; true otherwise, also when the receipt did not come in time.
  static bool feed_pets(const ChainData& chain_data, std::string_view nutritionist_address,
                        const std::vector<Feeding>& pets);
};

}  // namespace qel
