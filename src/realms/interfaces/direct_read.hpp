#pragma once
/// Contract reads that bypass the gateway's pacing, at a chosen block and optionally on the
/// chain's archival node (price quotes and price lists of past blocks).

#include <string_view>
#include <vector>

#include "common/chain/chain.hpp"
#include "eth/abi/value.hpp"
#include "eth/rpc_types.hpp"

namespace qel {

/// Where a direct read goes.
struct ReadAt {
  eth::BlockId block = eth::BlockId::latest();
  bool archival = false;  ///< the chain's archival node instead of its current one
};

/// Calls a view function of the JSON ABI text at the block: one output gives its value,
/// several the list of values. Node errors and reverts propagate as the client raises them.
[[nodiscard]] eth::abi::Value direct_read(Chain chain, std::string_view contract_address,
                                          std::string_view abi, std::string_view function,
                                          const std::vector<eth::abi::Value>& args,
                                          const ReadAt& where = {});

}  // namespace qel
