/*
 * Keeps an ordered list of nodes and an index to the one in use; step moves on in a circle, and
 * rank reorders the list from probe results and starts again at its head.
 */
#include "common/chain/node_ring.hpp"

#include <algorithm>
#include <utility>

namespace qel {

NodeRing::NodeRing(std::vector<std::string> nodes, std::string archival)
    : nodes_(std::move(nodes)), archival_(std::move(archival)) {}

std::string NodeRing::current() const {
  if (nodes_.empty()) return {};
  return nodes_[index_ % nodes_.size()];
}

std::string NodeRing::step() {
  // While switched_ is unset, a step only sets it and returns the current node without advancing.
  if (switched_) {
    if (!nodes_.empty()) index_ = (index_ + 1) % nodes_.size();
  } else {
    switched_ = true;
  }
  return current();
}

void NodeRing::rank(const std::vector<NodeProbe>& probes) {
  auto probe_of = [&probes](const std::string& node) -> const NodeProbe* {
    const auto found = std::find_if(probes.begin(), probes.end(),
                                    [&node](const NodeProbe& probe) { return probe.node == node; });
    return found == probes.end() ? nullptr : &*found;
  };
  std::vector<std::pair<std::uint64_t, std::string>> ranked;
  ranked.reserve(nodes_.size());
  for (auto& node : nodes_) {
    const NodeProbe* probe = probe_of(node);
    if (probe != nullptr && probe->other_chain) {
      ++dropped_;
      continue;
    }
    // A node without a probe counts as block 0: A at 100, B unprobed and C at 120 become C, A, B.
    // Equal blocks keep their previous order through the stable sort.
    ranked.emplace_back(probe == nullptr ? 0 : probe->latest_block, std::move(node));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  nodes_.clear();
  for (auto& entry : ranked) nodes_.push_back(std::move(entry.second));
  index_ = 0;
  switched_ = true;
}

}  // namespace qel
