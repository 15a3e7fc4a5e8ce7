#pragma once
/// A recording JSON-RPC proxy in front of a local node, to count what a client asks of it.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rig/http_stub.hpp"

namespace test {

/// Forwards every POST to the node on 127.0.0.1 at `node_port` and keeps each request.
class RpcProxy {
 public:
  explicit RpcProxy(std::uint16_t node_port, const StubConnections& connections = {});

  /// The address to give a client in place of the node's.
  [[nodiscard]] std::string url() const { return stub_.url("/"); }
  /// The JSON-RPC method of each request so far, in order.
  [[nodiscard]] std::vector<std::string> methods() const;
  /// The parameters of each request of that method, in order.
  [[nodiscard]] std::vector<std::string> params_of(const std::string& method) const;
  void clear() { stub_.clear_requests(); }
  /// The next `times` requests of that method get that HTTP status (500 unless given)
  /// instead of reaching the node.
  void fail_next(const std::string& method, int times = 1, int status = 500);
  /// The next `times` requests of that method never get an answer (until the proxy stops).
  void stall_next(const std::string& method, int times = 1);

 private:
  struct Failures {
    std::mutex mutex;
    std::map<std::string, std::deque<int>> pending;  ///< statuses in order; 0 stalls
  };
  std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
  HttpStub stub_;
};

}  // namespace test
