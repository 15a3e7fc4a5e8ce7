#pragma once
/// The chain ids that nodes answered, kept so that a node is asked once rather than every
/// ranking: asked again once the answer has aged, or after the node failed.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "support/clock.hpp"

namespace qel {

/// Safe to use from any thread.
class ChainChecks {
 public:
  /// How long an answer stands: a node that moved to another chain is dropped within this.
  static constexpr std::chrono::minutes kMaxAge{5};

  /// The chain id the node answered within kMaxAge before `now`, or none.
  [[nodiscard]] std::optional<std::uint64_t> known(const std::string& node,
                                                   support::Clock::Monotonic now) const;
  void remember(const std::string& node, std::uint64_t chain_id, support::Clock::Monotonic now);
  /// The node failed: its next ranking asks for its chain again.
  void forget(const std::string& node);
  void clear();

 private:
  struct Answer {
    std::uint64_t chain_id;
    support::Clock::Monotonic at;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Answer> answers_;
};

}  // namespace qel
