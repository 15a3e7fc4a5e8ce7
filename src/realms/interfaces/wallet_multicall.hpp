#pragma once
/// Batch reads that ask one contract the same question about each of several wallets.

#include <string>
#include <string_view>
#include <vector>

#include "common/chain/multicall.hpp"

namespace qel {

/// One call of `signature` on the contract per wallet, with the wallet's checksum address as
/// its argument, keyed by the wallet address as given followed by `key_suffix`. A bad address
/// is a ValueError naming it.
[[nodiscard]] std::vector<MulticallInfo> per_wallet_calls(std::string_view contract_address,
                                                          std::string_view signature,
                                                          const std::vector<std::string>& wallets,
                                                          std::string_view key_suffix);

}  // namespace qel
