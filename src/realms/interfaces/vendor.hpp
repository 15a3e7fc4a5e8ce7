#pragma once
/// The realm's vendor: buys a wallet's items for Gold, sells items for Gold, and publishes
/// its Gold price per unit of each item.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/rpc_types.hpp"
#include "realms/interfaces/trader.hpp"

namespace qel {

/// Item contract address (checksum form) to the vendor's Gold price per unit.
using VendorPrices = std::map<std::string, double>;

/// Class-level operations on the vendor contract.
class VendorInterface {
 public:
  VendorInterface() = delete;

  /// Sells `quantity` units of the item for Gold, after ensuring the vendor may take them.
  /// None when no receipt came in time or the sale was mined but reverted (logged as
  /// failed); a RuntimeError when the allowance cannot be ensured.
  static std::optional<TradeReceipt> sell_to(const ChainData& chain_data, const TokenContract& item,
                                             double quantity, std::string_view vendor_address,
                                             const TokenContract& gold);
  /// Buys `quantity` units of the item for at most `max_price` Gold, after ensuring the vendor
  /// may take that Gold; true when the purchase was mined with status 1. Any error (an
  /// allowance that cannot be ensured among them) prints its trace and gives false.
  static bool buy_from(const ChainData& chain_data, std::string_view vendor_address,
                       const TokenContract& item, double quantity, const TokenContract& gold,
                       double max_price);
  /// The vendor's open items with a price, read directly at the block.
  [[nodiscard]] static VendorPrices get_prices(std::string_view vendor_address, Chain chain,
                                               const eth::BlockId& block = eth::BlockId::latest());
};

}  // namespace qel
