#pragma once
/// One chain's RPC nodes: the ranked list, the current position and the fail-over step.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

/// What ranking learned of one node.
struct NodeProbe {
  std::string node;
  std::uint64_t latest_block = 0;  ///< 0 when the node failed to answer
  double seconds = 0;              ///< how long it took; 999 when it failed
  bool failed = false;
  bool other_chain = false;  ///< the node answers for another chain: it leaves the list
};

/// The node list of one chain. A plain value: whoever shares it guards it with a lock.
class NodeRing {
 public:
  NodeRing() = default;
  NodeRing(std::vector<std::string> nodes, std::string archival);

  [[nodiscard]] const std::vector<std::string>& nodes() const noexcept { return nodes_; }
  [[nodiscard]] std::size_t index() const noexcept { return index_; }
  [[nodiscard]] bool switched() const noexcept { return switched_; }
  [[nodiscard]] bool empty() const noexcept { return nodes_.empty(); }
  /// How many nodes rankings have dropped for answering for another chain.
  [[nodiscard]] std::size_t dropped() const noexcept { return dropped_; }

  /// The current node; empty text when the chain has no nodes.
  [[nodiscard]] std::string current() const;
  [[nodiscard]] const std::string& archival() const noexcept { return archival_; }

  /// The fail-over step: once a ranking (or a first step) has set the switched flag, move to
  /// the next node, back to the first after the last; before that only set the flag. Returns
  /// the now current node.
  std::string step();

  /// Orders the nodes by latest block, highest first, keeping the previous order among equal
  /// blocks; goes back to the first node and sets the switched flag. A node whose probe found
  /// it on another chain leaves the list for good: its blocks and nonces are not this chain's.
  /// Probes of nodes that are no longer in the list are ignored; nodes without a probe count
  /// as failed.
  void rank(const std::vector<NodeProbe>& probes);

 private:
  std::vector<std::string> nodes_;
  std::string archival_;
  std::size_t index_ = 0;
  bool switched_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace qel
