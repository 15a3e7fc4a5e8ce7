#pragma once
/// A realm's bazaar: Jewel prices of the realm's items.

#include <optional>
#include <string>
#include <utility>

#include "realms/interfaces/bazaar.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmBazaar : public RealmBuilding {
 public:
  /// At the realm table's "Bazaar" entry, or at `address` when given.
  explicit RealmBazaar(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Bazaar", std::move(address)) {}

  /// The Jewel cost of buying one unit (or proceeds of selling one), fee included; none on
  /// any error.
  [[nodiscard]] std::optional<double> get_item_price(Token item, bool buy) const;
  /// (price to buy one, price to sell one).
  [[nodiscard]] std::pair<std::optional<double>, std::optional<double>> get_item_prices(
      Token item) const;
  /// Best prices of all the realm's tokens; empty on any error, a token table the data does
  /// not supply whole among them.
  [[nodiscard]] BazaarPrices get_prices() const;
};

}  // namespace qel
