#pragma once
/// A realm's pet core: pet transfers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "realms/interfaces/pet.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The pet core building and the realm's pet auction.
class RealmPets : public RealmBuilding {
 public:
  /// At the realm table's "Pets" entry with the pet auction at "PetAuction", or at the
  /// addresses given.
  explicit RealmPets(const Realm* realm, std::optional<std::string> address = std::nullopt,
                     std::optional<std::string> auction_address = std::nullopt)
      : RealmBuilding(realm, "Pets", std::move(address)),
        auction_("PetAuction", std::move(auction_address)) {}

  /// The realm's pet auction contract.
  [[nodiscard]] std::string get_pet_auction_address() const { return auction_.of(*this); }

  /// Sends the pet to the recipient; see PetInterface::transfer_pet.
  std::optional<eth::Receipt> transfer_pet(const ChainData& chain_data,
                                           std::string_view recipient_address,
                                           const eth::uint256& pet_id) const {
    return PetInterface::transfer_pet(chain_data, recipient_address, pet_id, address());
  }

 private:
  ContractAddress auction_;
};

}  // namespace qel
