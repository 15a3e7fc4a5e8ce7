/*
 * Gets quotes, pairs and swaps through TraderInterface, supplying the router's address for quotes
 * and trades and the factory's for pair look-ups. Only appraise catches errors here; the other
 * methods let them through to the caller.
 */
#include "realms/buildings/realm_trader.hpp"

namespace qel {

double RealmTrader::appraise(double quantity, std::span<const TokenContractPtr> path,
                             std::optional<eth::BlockId> block) const {
  try {
    return TraderInterface::appraise(address(), chain(), quantity, path, std::move(block));
  } catch (const std::exception&) {
    // Callers have to treat 0.0 as "no quote" and not as a price.
    return 0.0;  // also a realm-less object: no quote to be had
  }
}

Quotes RealmTrader::appraise_list(std::span<const double> quantities,
                                  std::span<const TokenPath> paths) const {
  return TraderInterface::appraise_list(address(), chain(), quantities, paths);
}

std::string RealmTrader::get_pair_address(std::string_view token_a,
                                          std::string_view token_b) const {
  // A ChainData built from the chain alone, without wallet or key, serves for this read. The pair
  // is asked of the factory, not of the router at address().
  return TraderInterface::get_pair_address(ChainData(chain()), dex_factory_address(), token_a,
                                           token_b);
}

std::optional<std::pair<std::string, std::string>> RealmTrader::get_tokens_from_lp_pair(
    std::string_view pair_address) const {
  return TraderInterface::get_tokens_from_lp_pair(ChainData(chain()), pair_address);
}

std::optional<TradeReceipt> RealmTrader::trade(
    const ChainData& chain_data, const TokenContract& sell, double sell_quantity,
    const TokenContract& buy, double min_buy_quantity,
    std::span<const TokenContractPtr> middle_hops) const {
  return TraderInterface::trade(address(), chain_data, sell, sell_quantity, buy, min_buy_quantity,
                                middle_hops);
}

}  // namespace qel
