/*
 * Quotes the realm's items in Jewel through BazaarInterface, using contracts from the realm's
 * data; exceptions are logged and become empty results.
 */
#include "realms/buildings/realm_bazaar.hpp"

#include <fmt/format.h>

#include "support/log.hpp"

namespace qel {

std::optional<double> RealmBazaar::get_item_price(Token item, bool buy) const {
  try {
    const auto item_contract = info().get_contract_by_token_label(item.label());
    const auto jewel = info().get_contract_by_token_label(Token::Jewel.label());
    // A token without a contract here gives none without a log line.
    if (!item_contract || !jewel) return std::nullopt;
    const TokenPath path = BazaarInterface::build_path(item_contract, jewel, buy);
    return BazaarInterface::appraise(address(), chain(), 1.0, path);
  } catch (const std::exception& error) {
    support::err_line(fmt::format("Bazaar price of {} unavailable: {}", item.name(), error.what()));
    return std::nullopt;
  }
}

std::pair<std::optional<double>, std::optional<double>> RealmBazaar::get_item_prices(
    Token item) const {
  // The two quotes are independent, so one side can be empty while the other holds a price.
  return {get_item_price(item, true), get_item_price(item, false)};
}

BazaarPrices RealmBazaar::get_prices() const {
  try {
    // Throws on an incomplete token table, so the handler returns empty prices instead of partial
    // ones.
    info().require_token_table();
    return BazaarInterface::get_prices(address(), chain(), info().get_token_contracts());
  } catch (const std::exception& error) {
    support::err_line(fmt::format("Bazaar prices unavailable: {}", error.what()));
    return {};
  }
}

}  // namespace qel
