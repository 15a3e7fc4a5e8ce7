/*
 * Builds one contract call per wallet for a multicall batch, in the order of the wallets given,
 * and sends nothing itself.
 */
#include "realms/interfaces/wallet_multicall.hpp"

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"

namespace qel {

std::vector<MulticallInfo> per_wallet_calls(std::string_view contract_address,
                                            std::string_view signature,
                                            const std::vector<std::string>& wallets,
                                            std::string_view key_suffix) {
  const std::string contract = Blockchain::to_checksum_address(contract_address);
  std::vector<MulticallInfo> calls;
  calls.reserve(wallets.size());
  for (const std::string& wallet : wallets) {
    const eth::Address argument = eth::Address::parse(Blockchain::to_checksum_address(wallet));
    // The key keeps the caller's own spelling of the wallet, not the checksum form used as
    // argument. A wallet listed twice gives two calls with the same key.
    calls.push_back({contract, std::string(signature), eth::abi::Value(argument),
                     wallet + std::string(key_suffix)});
  }
  return calls;
}

}  // namespace qel
