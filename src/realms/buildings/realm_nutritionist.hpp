#pragma once
/// A realm's nutritionist: feeds the wallet's pets at the realm's pet core contract.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realms/interfaces/nutritionist.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The nutritionist building (at the contract of the realm's pet core).
class RealmNutritionist : public RealmBuilding {
 public:
  /// At the realm table's "Nutritionist" entry, or at `address` when given.
  explicit RealmNutritionist(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Nutritionist", std::move(address)) {}
  using Feeding = NutritionistInterface::Feeding;

  /// See NutritionistInterface::get_hungry_pet_ids.
  [[nodiscard]] static std::optional<std::vector<std::uint64_t>> get_hungry_pet_ids(
      std::string_view wallet_address, std::optional<Chain> chain = std::nullopt,
      std::optional<double> window = std::nullopt) {
    return NutritionistInterface::get_hungry_pet_ids(wallet_address, chain, window);
  }

  /// Feeds the pets at this building; see NutritionistInterface::feed_pets.
  bool feed_pets(const ChainData& chain_data, const std::vector<Feeding>& pets) const {
    return NutritionistInterface::feed_pets(chain_data, address(), pets);
  }
};

}  // namespace qel
