#pragma once
/// The realm's bazaar: an order book priced in Jewel. Best prices come from the game's API,
/// a cost-for-quantity appraisal from the contract; both include the bazaar's fee.

#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "common/chain/chain.hpp"
#include "common/tokens/tokens.hpp"
#include "realms/interfaces/trader.hpp"

namespace qel {

/// Best (buy, sell) prices in Jewel per whole item; none where no order is open.
using BazaarPrices = std::map<Token, std::pair<std::optional<double>, std::optional<double>>>;

/// Class-level operations on the bazaar.
class BazaarInterface {
 public:
  BazaarInterface() = delete;

  static constexpr double kFee = 0.015;
  /// The token id of fungible items on the bazaar.
  static constexpr unsigned ERC_20_TOKEN_ID = 0;
  static constexpr unsigned kSideBuy = 0;   ///< a purchase of the item with Jewel
  static constexpr unsigned kSideSell = 1;  ///< a sale of the item for Jewel

  /// For [item, Jewel] the Jewel cost of buying `quantity` of the item, for [Jewel, item]
  /// the Jewel proceeds of selling it, fee included. None (with a printed warning) when the
  /// path is not two tokens, lacks Jewel, or the open orders cannot fill the quantity.
  [[nodiscard]] static std::optional<double> appraise(std::string_view bazaar_address, Chain chain,
                                                      double quantity,
                                                      std::span<const TokenContractPtr> path);
  /// [item, Jewel] for a purchase, [Jewel, item] for a sale.
  [[nodiscard]] static TokenPath build_path(const TokenContractPtr& item,
                                            const TokenContractPtr& jewel, bool buy);
  /// Best prices of the catalog's non-currency tokens among the contracts, from the game's
  /// API; empty when the contracts include no Jewel.
  [[nodiscard]] static BazaarPrices get_prices(std::string_view bazaar_address, Chain chain,
                                               std::span<const TokenContractPtr> token_contracts);
};

}  // namespace qel
