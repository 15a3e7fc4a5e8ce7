#pragma once
/// A realm's vendor: Gold prices of the realm's items, sales and purchases for Gold.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "qel_realms/interfaces/vendor.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

class RealmVendor : public RealmBuilding {
 public:
  /// At the realm table's "Vendor" entry, or at `address` when given.
  explicit RealmVendor(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Vendor", std::move(address)) {}

  /// The vendor's Gold price per unit of each of the realm's tokens it trades; items whose
  /// address names no token of the realm are left out. Empty on any error.
  [[nodiscard]] std::map<Token, double> get_prices() const;
  /// Sells units of the realm's item for Gold (see VendorInterface::sell_to); a KeyError
  /// naming the token when the realm has no contract for it or for Gold.
  std::optional<TradeReceipt> sell_for_gold(const ChainData& chain_data, Token item,
                                            double quantity) const;
  /// Buys units of the realm's item for at most `max_price` Gold; false on any error.
  bool buy_with_gold(const ChainData& chain_data, Token item, double quantity,
                     double max_price) const;
};

/// The realm's contract of the token by label; a KeyError naming token and realm when none.
[[nodiscard]] const TokenContract& realm_contract(const RealmInfo& info, Token token);

}  // namespace qel
