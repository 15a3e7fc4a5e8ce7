#pragma once
/// Which quest each hero is on, from the game API.

#include "realms/graphql/qel_graphql.hpp"

#include <optional>
#include <vector>

namespace qel {

/// The hero quest look-up of the realm interfaces (not the quest bot's quest kinds).
class QuestInterface {
 public:
  QuestInterface() = delete;

  /// The heroes with the default fields; each one's `currentQuest` holds its quest address.
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_quests_from_hero_list(
      const std::vector<gql::QueryId>& hero_id_list, GraphQlInterface::Timeout timeout = {});
};

}  // namespace qel
