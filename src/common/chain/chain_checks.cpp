/*
 * Keeps the latest chain id per node under one mutex, with callers passing in the time, so an aged
 * entry is ignored on reading and stays stored until it is overwritten or erased.
 */
#include "common/chain/chain_checks.hpp"

namespace qel {

std::optional<std::uint64_t> ChainChecks::known(const std::string& node,
                                                support::Clock::Monotonic now) const {
  const std::lock_guard guard(mutex_);
  const auto found = answers_.find(node);
  // An answer exactly kMaxAge old no longer counts, nor does one stamped later than `now`.
  if (found == answers_.end() || now - found->second.at >= kMaxAge || now < found->second.at) {
    return std::nullopt;
  }
  return found->second.chain_id;
}

void ChainChecks::remember(const std::string& node, std::uint64_t chain_id,
                           support::Clock::Monotonic now) {
  const std::lock_guard guard(mutex_);
  answers_.insert_or_assign(node, Answer{chain_id, now});
}

void ChainChecks::forget(const std::string& node) {
  const std::lock_guard guard(mutex_);
  answers_.erase(node);
}

void ChainChecks::clear() {
  const std::lock_guard guard(mutex_);
  answers_.clear();
}

}  // namespace qel
