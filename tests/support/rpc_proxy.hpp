#pragma once
/// A recording JSON-RPC proxy in front of a local node, to count what a client asks of it.

#include <cstdint>
#include <string>
#include <vector>

#include "http_stub.hpp"

namespace test {

/// Forwards every POST to the node on 127.0.0.1 at `node_port` and keeps each request.
class RpcProxy {
 public:
  explicit RpcProxy(std::uint16_t node_port);

  /// The address to give a client in place of the node's.
  [[nodiscard]] std::string url() const { return stub_.url("/"); }
  /// The JSON-RPC method of each request so far, in order.
  [[nodiscard]] std::vector<std::string> methods() const;
  /// The parameters of each request of that method, in order.
  [[nodiscard]] std::vector<std::string> params_of(const std::string& method) const;
  void clear() { stub_.clear_requests(); }

 private:
  HttpStub stub_;
};

}  // namespace test
