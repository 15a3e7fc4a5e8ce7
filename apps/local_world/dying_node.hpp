#pragma once
/// An RPC node in front of a chain's local node that stops for good when the first
/// transaction reaches it: the transaction goes on to the chain, its answer is lost, and from
/// then on connections are refused, as when a provider's node goes down mid-request.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "rig/http_stub.hpp"

namespace world {

class DyingNode {
 public:
  explicit DyingNode(std::uint16_t node_port);
  ~DyingNode();
  DyingNode(const DyingNode&) = delete;
  DyingNode& operator=(const DyingNode&) = delete;

  /// The node's address; it stays the same after the node stopped (connections are refused).
  [[nodiscard]] const std::string& url() const noexcept { return url_; }
  /// True once a transaction reached it and it stopped.
  [[nodiscard]] bool stopped() const noexcept { return dying_.load(); }
  /// Requests that it answered or passed on before it stopped.
  [[nodiscard]] std::size_t requests() const noexcept { return requests_.load(); }

 private:
  test::StubReply serve(const test::RecordedRequest& request);
  void stop_when_told();

  std::uint16_t node_port_;
  std::atomic<bool> dying_{false};
  std::atomic<std::size_t> requests_{0};
  std::mutex mutex_;
  std::condition_variable told_;
  bool leaving_ = false;
  std::unique_ptr<test::HttpStub> stub_;
  std::string url_;
  std::thread stopper_;
};

}  // namespace world
