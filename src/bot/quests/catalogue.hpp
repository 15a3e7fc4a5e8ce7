#pragma once
/// Every quest kind the bot can run or recognise, in both realms: fishing, foraging, gold and
/// token mining and gardening in each pool (each at level one and level ten), and the eight
/// stat trainings. One table of kind descriptions; a kind's name is its quest name in logs,
/// the rewards CSV and the posted results.

#include <span>
#include <string_view>

#include "bot/quests/quest_kind.hpp"

namespace qel::quests {

class QuestCatalogue {
 public:
  QuestCatalogue() = delete;

  /// Every kind, made once: fishing, foraging, gardening, mining, then training, each family
  /// Serendale first.
  [[nodiscard]] static std::span<const QuestKind> kinds();
  /// The kind of that name, or null.
  [[nodiscard]] static const QuestKind* find(std::string_view name);
  /// The kind of that name; a KeyError naming it when there is none.
  [[nodiscard]] static const QuestKind& get(std::string_view name);
};

}  // namespace qel::quests
