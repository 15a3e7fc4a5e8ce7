#pragma once
/// The logs of one contract event over a block range, filtered by argument values and decoded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "common/chain/chain.hpp"
#include "eth/abi/function.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "eth/rpc.hpp"

namespace qel {

/// Per event argument name, the values it may have (any of them). Indexed arguments are
/// filtered by the node, the others after decoding.
using ArgumentFilters = std::map<std::string, std::vector<eth::abi::Value>, std::less<>>;

/// One event of one contract, read through its own client.
class EventReader {
 public:
  /// The named event of the contract; a KeyError naming it when the contract's ABI lacks it.
  EventReader(eth::RpcClient client, Contract contract, std::string_view event_name);

  /// A reader on a new client for the chain's current node, for the contract at that address
  /// (any letter case) with that ABI text.
  [[nodiscard]] static EventReader on_chain(Chain chain, std::string_view contract_address,
                                            std::string_view abi, std::string_view event_name);

  [[nodiscard]] const eth::Address& address() const noexcept { return contract_.address; }
  [[nodiscard]] const eth::abi::Event& event() const noexcept { return *event_; }
  [[nodiscard]] eth::RpcClient& client() noexcept { return client_; }

  /// The event's logs of the contract from `from_block` to `to_block` (both included), in
  /// chain order, whose arguments pass the filters. Logs of the event's signature that do not
  /// decode as it (indexed differently) are skipped. A filter naming an argument the event
  /// lacks, or accepting no value, is a ValueError naming it; node errors pass through.
  [[nodiscard]] std::vector<DecodedLog> get_logs(std::uint64_t from_block, std::uint64_t to_block,
                                                 const ArgumentFilters& filters = {});

 private:
  eth::RpcClient client_;
  Contract contract_;
  const eth::abi::Event* event_;  // owned by contract_.abi
};

}  // namespace qel
