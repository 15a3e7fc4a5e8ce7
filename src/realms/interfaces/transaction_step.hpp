#pragma once
/// The outcome of a building step that sends one transaction and reports a flag.

#include <functional>
#include <optional>

#include "common/chain/chain_data.hpp"
#include "eth/rpc_types.hpp"

namespace qel {

/// Sends the step's transaction through `send`. A revert at gas estimation (the gateway's
/// ContractLogicError) is traced on standard error and gives false; every other error
/// propagates. `on_sent`, when given, sees the receipt or none. A receipt mined with status 0
/// gives false, with a warning on the context's logger; a mined success, or a receipt that did
/// not come in time, gives true.
bool run_transaction_step(
    const ChainData& chain_data, const std::function<std::optional<eth::Receipt>()>& send,
    const std::function<void(const std::optional<eth::Receipt>&)>& on_sent = {});

}  // namespace qel
