/*
 * Holds the quest records in a vector in tracking order and finds them by a linear scan on the id.
 * track replaces a record whose id is already held, so ids stay unique and erase needs to remove
 * one match at most.
 */
#include "bot/quest_bot/tracked_quests.hpp"

#include <algorithm>

namespace qel {

// The pointer leads into the vector, so a later track or erase can leave it dangling.
TrackedQuests::QuestInfo* TrackedQuests::find(const eth::uint256& quest_id) noexcept {
  const auto found = std::find_if(quests_.begin(), quests_.end(),
                                  [&](const QuestInfo& quest) { return quest.id == quest_id; });
  return found == quests_.end() ? nullptr : &*found;
}

bool TrackedQuests::contains(const eth::uint256& quest_id) const noexcept {
  return const_cast<TrackedQuests*>(this)->find(quest_id) != nullptr;
}

void TrackedQuests::track(QuestInfo quest) {
  if (auto* held = find(quest.id)) {
    *held = std::move(quest);
    return;
  }
  quests_.push_back(std::move(quest));
}

bool TrackedQuests::erase(const eth::uint256& quest_id) {
  const auto found = std::find_if(quests_.begin(), quests_.end(),
                                  [&](const QuestInfo& quest) { return quest.id == quest_id; });
  if (found == quests_.end()) return false;
  quests_.erase(found);
  return true;
}

std::vector<eth::uint256> TrackedQuests::ids() const {
  std::vector<eth::uint256> ids;
  ids.reserve(quests_.size());
  for (const auto& quest : quests_) ids.push_back(quest.id);
  return ids;
}

}  // namespace qel
