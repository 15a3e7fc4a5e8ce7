/*
 * Translates between the realm's tokens and their contracts by way of info(), and leaves the
 * vendor calls to VendorInterface. Price reads and purchases turn errors into an empty map or
 * false, whereas sales let them propagate.
 */
#include "realms/buildings/realm_vendor.hpp"

#include <fmt/format.h>

#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {

std::map<Token, double> RealmVendor::get_prices() const {
  try {
    info().require_token_table();  // an item the data lacks would be left out unseen
    std::map<Token, double> prices;
    // Prices arrive keyed by contract address. An address that resolves to no token is skipped,
    // and should two resolve to the same token, the later price wins.
    for (const auto& [item_address, price] : VendorInterface::get_prices(address(), chain())) {
      if (const auto token = info().get_token_by_contract_address(item_address)) {
        prices[*token] = price;
      }
    }
    return prices;
  } catch (const std::exception& error) {
    support::err_line(fmt::format("Vendor prices unavailable: {}", error.what()));
    return {};
  }
}

std::optional<TradeReceipt> RealmVendor::sell_for_gold(const ChainData& chain_data, Token item,
                                                       double quantity) const {
  // Looked up in this order, so that of several gaps in the data the first is named.
  const TokenContract& item_contract = info().require_contract(item);
  const TokenContract& gold = info().require_contract(Token::Gold);
  return VendorInterface::sell_to(chain_data, item_contract, quantity, address(), gold);
}

bool RealmVendor::buy_with_gold(const ChainData& chain_data, Token item, double quantity,
                                double max_price) const {
  try {
    // Looked up inside the try, so a missing contract ends in a trace and false here, where
    // sell_for_gold throws.
    const TokenContract& item_contract = info().require_contract(item);
    const TokenContract& gold = info().require_contract(Token::Gold);
    return VendorInterface::buy_from(chain_data, address(), item_contract, quantity, gold,
                                     max_price);
  } catch (const std::exception& error) {
    support::out_line(support::trace_text(error));
    return false;
  }
}

}  // namespace qel
