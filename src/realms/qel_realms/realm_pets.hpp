#pragma once
/// A realm's pet core: pet transfers.

#include <optional>
#include <string>
#include <string_view>

#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "qel_realms/interfaces/pet.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

/// The pet core building; each realm supplies its address and its pet auction's address.
class RealmPets : public RealmObject {
 public:
  using RealmObject::RealmObject;

  /// The realm's pet auction contract.
  [[nodiscard]] virtual std::string get_pet_auction_address() const = 0;

  /// Sends the pet to the recipient; see PetInterface::transfer_pet.
  std::optional<eth::Receipt> transfer_pet(const ChainData& chain_data,
                                           std::string_view recipient_address,
                                           const eth::uint256& pet_id) const {
    return PetInterface::transfer_pet(chain_data, recipient_address, pet_id, address());
  }
};

}  // namespace qel
