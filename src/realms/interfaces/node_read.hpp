#pragma once
/// Contract reads sent straight to a chain's current node, outside the gateway's pacing.

#include <string_view>
#include <vector>

#include "common/chain/chain.hpp"
#include "eth/abi/value.hpp"
#include "eth/rpc_types.hpp"

namespace qel {

/// Calls a view function at the block through a new client of the chain's current node: one
/// output gives its value, several the list of values. A revert is a ContractLogicError, a
/// node or transport failure the client's error.
[[nodiscard]] eth::abi::Value read_at_node(Chain chain, std::string_view contract_address,
                                           std::string_view abi, std::string_view function,
                                           const std::vector<eth::abi::Value>& args,
                                           const eth::BlockId& block = eth::BlockId::latest());

}  // namespace qel
