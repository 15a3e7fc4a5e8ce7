// The current gas fee of a realm's chain, in gwei and in Jewel.

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/rpc.hpp"
#include "market/market.hpp"
#include "realms/realm_buildings.hpp"
#include "support/errors.hpp"

namespace qel {

std::pair<double, std::optional<double>> MarketData::get_gas_fee(const GameRealm& realm) {
  const Chain chain = realm.chain();
  const eth::Block block = Blockchain::paced(
      chain, [&] { return Blockchain::get_web3_client(chain).get_block(eth::BlockId::pending()); });
  if (!block.base_fee_per_gas) {
    throw support::ValueError(fmt::format("The pending block of {} has no base fee", chain.name()));
  }
  const double base_fee_gwei = Quantity(*block.base_fee_per_gas).to_double() / 1e9;
  // Crystalvale's gas coin is wJewel, whose item is Jewel's (1 Jewel per Jewel).
  const auto gas_token = realm.gas_token();
  const auto item = gas_token ? get_item_by_label(gas_token->label()) : nullptr;
  const MarketRealm side = chain == Chain::QelChain ? MarketRealm::CV : MarketRealm::SD;
  const auto jewel_price = item ? item->record(side).trader.price.jewel : std::nullopt;
  if (!jewel_price) return {base_fee_gwei, std::nullopt};
  return {base_fee_gwei, base_fee_gwei * *jewel_price};
}

}  // namespace qel
