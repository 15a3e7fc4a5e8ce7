#pragma once
/// What one wallet pass of the quest bot reads at its start and builds as it goes; rebuilt in
/// every pass.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/quest_bot/hero_state.hpp"
#include "bot/quest_bot/quest_config.hpp"
#include "bot/quest_bot/quest_selection.hpp"
#include "bot/quest_bot/quest_set_config.hpp"
#include "bot/quests/quest_info.hpp"

namespace qel {

/// The quest sets of each kind.
using QuestSetMap = QuestSets<QuestSetConfig>;

/// A tracked quest that is due, with the kind its first hero's current quest names (null when
/// that names none).
struct DueQuest {
  const quests::QuestKind* kind = nullptr;
  quests::QuestInfo quest;
};

struct WalletPass {
  std::string wallet;
  QuestBotConfig config;
  std::optional<std::string> webhook;
  HeroMap heroes;
  /// The records as read at the start of the pass, before any completion.
  std::vector<HeroRecord> hero_list;

  // The settings of the pass, read once at its start.
  TavernSalesConfig tavern_sales;
  std::vector<HeroId> ignore_heroes;
  std::vector<HeroId> hunting_heroes;
  std::optional<QelTypes::Pet::TreatType> treat_type;
  std::vector<SummoningSetConfig> summoning_sets;
  HeroLevelingConfig leveling;
  /// The chains whose transactions the bot sends (the configured realms).
  std::vector<Chain> chains;

  /// Heroes a step has taken care of (ignored, hunting, configured or already questing).
  std::vector<HeroId> accounted;
  QuestSetMap quest_sets;
  std::vector<DueQuest> due;

  [[nodiscard]] bool automates(Chain chain) const noexcept {
    for (const Chain listed : chains) {
      if (listed == chain) return true;
    }
    return false;
  }
  [[nodiscard]] bool is_accounted(HeroId id) const noexcept {
    for (const HeroId listed : accounted) {
      if (listed == id) return true;
    }
    return false;
  }
};

}  // namespace qel
