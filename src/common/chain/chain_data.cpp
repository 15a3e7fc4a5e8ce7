/*
 * Builds a wallet's context without validating it; can_transact later tells whether the fields
 * needed for a transaction are all present.
 */
#include "common/chain/chain_data.hpp"

#include <utility>

namespace qel {

bool is_complete(const GasPrice& price) noexcept {
  // get_if gives null when the variant holds a plain number, so any number counts as complete,
  // including the constructor's default of 0.0.
  if (const auto* fees = std::get_if<FeeMarketGasPrice>(&price)) {
    return fees->max_fee_per_gas.has_value() && fees->max_priority_fee_per_gas.has_value();
  }
  return true;
}

ChainData::ChainData(Chain chain, std::optional<eth::Address> user_address,
                     support::Secret private_key, GasPrice gas_price,
                     std::optional<support::Logger> logger, double tx_timeout)
    : chain(chain),
      user_address(user_address),
      private_key(std::move(private_key)),
      gas_price(std::move(gas_price)),
      logger(std::move(logger)),
      tx_timeout(tx_timeout) {}

bool ChainData::can_transact() const noexcept {
  return user_address.has_value() && !private_key.empty() && is_complete(gas_price) &&
         logger.has_value();
}

}  // namespace qel
