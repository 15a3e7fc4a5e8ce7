#pragma once
/// The quests the bot tracks for completion in one wallet, in the order it began tracking them.

#include <cstddef>
#include <vector>

#include "bot/quests/quest_info.hpp"
#include "eth/uint256.hpp"

namespace qel {

class TrackedQuests {
 public:
  using QuestInfo = quests::QuestInfo;

  [[nodiscard]] QuestInfo* find(const eth::uint256& quest_id) noexcept;
  [[nodiscard]] bool contains(const eth::uint256& quest_id) const noexcept;
  /// Tracks the record under its id: last when new, in its place when the id is tracked.
  void track(QuestInfo quest);
  /// Stops tracking the id; false when it was not tracked.
  bool erase(const eth::uint256& quest_id);

  /// The tracked ids in order.
  [[nodiscard]] std::vector<eth::uint256> ids() const;
  [[nodiscard]] std::size_t size() const noexcept { return quests_.size(); }
  [[nodiscard]] bool empty() const noexcept { return quests_.empty(); }
  [[nodiscard]] auto begin() noexcept { return quests_.begin(); }
  [[nodiscard]] auto end() noexcept { return quests_.end(); }
  [[nodiscard]] auto begin() const noexcept { return quests_.begin(); }
  [[nodiscard]] auto end() const noexcept { return quests_.end(); }

 private:
  std::vector<QuestInfo> quests_;
};

}  // namespace qel
