#pragma once
/// Quest-related address constants, compared and passed as text.

#include <string_view>

namespace qel {

struct QuestAddress {
  QuestAddress() = delete;

  /// The zero address: the current quest of a hero on no quest, the crystal or stone
  /// argument when none is chosen, the reserved winner of a sale that has none.
  static constexpr std::string_view NO_QUEST = "0x0000000000000000000000000000000000000000";
};

}  // namespace qel
