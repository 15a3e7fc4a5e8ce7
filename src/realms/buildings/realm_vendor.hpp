#pragma once
/// A realm's vendor: Gold prices of the realm's items, sales and purchases for Gold.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "realms/interfaces/vendor.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmVendor : public RealmBuilding {
 public:
  /// At the realm table's "Vendor" entry, or at `address` when given.
  explicit RealmVendor(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Vendor", std::move(address)) {}

  /// The vendor's Gold price per unit of each of the realm's tokens it trades; items whose
  /// address names no token of the realm are left out. Empty on any error, a token table the
  /// data does not supply whole among them.
  [[nodiscard]] std::map<Token, double> get_prices() const;
  /// Sells units of the realm's item for Gold (see VendorInterface::sell_to); a KeyError
  /// naming the token when it or Gold has no contract there (RealmInfo::require_contract).
  std::optional<TradeReceipt> sell_for_gold(const ChainData& chain_data, Token item,
                                            double quantity) const;
  /// Buys units of the realm's item for at most `max_price` Gold; false on any error.
  bool buy_with_gold(const ChainData& chain_data, Token item, double quantity,
                     double max_price) const;
};

}  // namespace qel
