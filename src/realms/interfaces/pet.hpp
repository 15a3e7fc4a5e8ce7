#pragma once
/// The pet core: pet records from the game API, and pet transfers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "game/rules/pet_info.hpp"
#include "realms/graphql/query_text.hpp"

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

  /// The pets of the wallets (time-out 60 s unless given), or none when the query fails.
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets_by_users(
      const std::vector<std::string>& user_addresses,
      std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(60'000),
      std::optional<Chain> chain = std::nullopt);
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets_by_user(
      const std::string& user_address, std::optional<Chain> chain = std::nullopt,
      std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(60'000));
  /// The pet sale search, or none when the query fails or finds no pet.
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets_from_filter(
      int limit, double usd_per_jewel, double usd_per_crystal, double usd_per_jade,
      std::uint64_t rarity_mask, std::uint64_t profession_mask);
  /// No pet-id look-up is offered: always none.
  [[nodiscard]] static std::optional<std::vector<std::uint64_t>> get_pet_ids_by_user(
      std::string_view user_address, std::optional<Chain> chain = std::nullopt);

  /// Sends the pet from the context's wallet to the recipient with `transferFrom`; the
  /// receipt, or none when it did not come in time.
  static std::optional<eth::Receipt> transfer_pet(const ChainData& chain_data,
                                                  std::string_view recipient_address,
                                                  const eth::uint256& pet_id,
                                                  std::string_view pet_core_address);
};

}  // namespace qel
