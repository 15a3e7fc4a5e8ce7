/*
 * Stores one hero list per query text and gives it back only while the reply, names and pack all
 * compare equal. Calls to find advance a read counter, which keep uses to judge which lists are
 * idle enough to replace. One mutex guards the map and both counters; the public methods lock it
 * themselves, so they must not call one another while holding it.
 */
#include "realms/graphql/repeated_replies.hpp"

#include <algorithm>
#include <utility>

namespace qel::gql {

RepeatedReplies::RepeatedReplies(std::size_t max_heroes) : max_heroes_(max_heroes) {}

bool RepeatedReplies::same_reply(const std::string& query, const std::string& reply) {
  const std::lock_guard lock(mutex_);
  const auto found = by_query_.find(query);
  return found != by_query_.end() && found->second.reply == reply;
}

std::optional<std::vector<HeroRecord>> RepeatedReplies::find(const std::string& query,
                                                             const std::string& reply,
                                                             const std::optional<Names>& names,
                                                             const std::string& pack) {
  const std::lock_guard lock(mutex_);
  ++reads_;
  const auto found = by_query_.find(query);
  if (found == by_query_.end()) return std::nullopt;
  Entry& entry = found->second;
  if (entry.reply != reply || entry.names != names || entry.pack != pack) return std::nullopt;
  // Only a full match refreshes the entry; a list whose reply has changed goes on ageing.
  entry.last_read = reads_;
  return entry.heroes;
}

void RepeatedReplies::keep(const std::string& query, std::string reply, std::optional<Names> names,
                           std::string pack, std::vector<HeroRecord> heroes) {
  const std::lock_guard lock(mutex_);
  // Removed before the room check, so its heroes are not counted twice.
  if (const auto found = by_query_.find(query); found != by_query_.end()) {
    held_ -= found->second.heroes.size();
    by_query_.erase(found);
  }
  if (heroes.size() > max_heroes_) return;
  // With a limit of 192, 150 held and 60 new, dropping an idle list of 40 leaves 110 and the new
  // one fits. An entry must exist here, because the new list alone is within the limit.
  while (held_ + heroes.size() > max_heroes_) {
    const auto idlest = std::min_element(
        by_query_.begin(), by_query_.end(),
        [](const auto& a, const auto& b) { return a.second.last_read < b.second.last_read; });
    // A list last read at 100 stays at read 164 and may go at 165.
    if (reads_ - idlest->second.last_read <= kIdleReadsPerList) return;
    held_ -= idlest->second.heroes.size();
    by_query_.erase(idlest);
  }
  held_ += heroes.size();
  reply.shrink_to_fit();
  by_query_.emplace(
      query, Entry{std::move(reply), std::move(names), std::move(pack), std::move(heroes), reads_});
}

void RepeatedReplies::clear() {
  const std::lock_guard lock(mutex_);
  by_query_.clear();
  held_ = 0;
}

std::size_t RepeatedReplies::heroes() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

RepeatedReplies& repeated_replies() {
  static RepeatedReplies kept(kMaxRepeatedHeroes);
  return kept;
}

}  // namespace qel::gql
