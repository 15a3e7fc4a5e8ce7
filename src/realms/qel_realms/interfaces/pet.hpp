#pragma once
/// The pet core: pet records from the game API, and pet transfers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "qel_ambrel/pet_info.hpp"
#include "qel_realms/interfaces/chain_data.hpp"
#include "qel_realms/interfaces/qel_gql/query_text.hpp"

namespace qel {

/// Class-level operations on the pet core contract and the game API's pet queries.
class PetInterface {
 public:
  PetInterface() = delete;

  /// The contract's ABI text (data/abi/PET_CORE.json).
  [[nodiscard]] static std::string PET_CORE_ABI();

  /// One pet, or none when the query fails or the API knows no such pet.
  [[nodiscard]] static std::optional<QelPetInfo> get_pet_data(const gql::QueryId& pet_id);
  /// The pets in the API's order, or none when the query fails or finds none.
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets(
      const std::vector<gql::QueryId>& pet_ids);

  /// Sends the pet from the context's wallet to the recipient with `transferFrom`; the
  /// receipt, or none when it did not come in time.
  static std::optional<eth::Receipt> transfer_pet(const ChainData& chain_data,
                                                  std::string_view recipient_address,
                                                  const eth::uint256& pet_id,
                                                  std::string_view pet_core_address);
};

}  // namespace qel
