/*
 * Binds vendor reads and trades to the realm's vendor address and token contracts. Both trades
 * resolve the item and Gold through realm_contract, which throws when the realm lacks one. They
 * differ on failure: a sale lets the error reach the caller, while a purchase prints its trace and
 * returns false.
 */
#include "qel_realms/realm_vendor.hpp"

#include <fmt/format.h>

#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {

const TokenContract& realm_contract(const RealmInfo& info, Token token) {
  const TokenContractPtr contract = info.get_contract_by_token_label(token.label());
  if (!contract) {
    throw support::KeyError(
        fmt::format("{} has no contract for {}", info.get_full_name(), token.name()));
  }
  return *contract;
}

std::map<Token, double> RealmVendor::get_prices() const {
  try {
    std::map<Token, double> prices;
    for (const auto& [item_address, price] : VendorInterface::get_prices(address(), chain())) {
      if (const auto token = info().get_token_by_contract_address(item_address)) {
        // Assigned by token, so if two addresses resolve to the same token the later price stays.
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
  return VendorInterface::sell_to(chain_data, realm_contract(info(), item), quantity, address(),
                                  realm_contract(info(), Token::Gold));
}

bool RealmVendor::buy_with_gold(const ChainData& chain_data, Token item, double quantity,
                                double max_price) const {
  try {
    // The contracts are resolved inside the try, so a missing one for the item or Gold also ends
    // as false.
    return VendorInterface::buy_from(chain_data, address(), realm_contract(info(), item), quantity,
                                     realm_contract(info(), Token::Gold), max_price);
  } catch (const std::exception& error) {
    support::out_line(support::trace_text(error));
    return false;
  }
}

}  // namespace qel
