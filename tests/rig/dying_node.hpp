#pragma once
/// A JSON-RPC node in front of a local anvil node that takes a signed transaction and then
/// stops answering: every later request is read and its connection dropped, as a node that
/// dies right after accepting a transaction does.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "rig/anvil_node.hpp"
#include "rig/keep_alive_server.hpp"

namespace test {

class DyingNode {
 public:
  /// Forwards to `node` until it has passed on an eth_sendRawTransaction.
  explicit DyingNode(AnvilNode& node);

  [[nodiscard]] std::string url() const { return server_.url(); }
  /// Requests of that method received, dropped ones included.
  [[nodiscard]] std::size_t requests(std::string_view method) const;

 private:
  std::atomic<bool> took_{false};
  KeepAliveServer server_;
};

}  // namespace test
