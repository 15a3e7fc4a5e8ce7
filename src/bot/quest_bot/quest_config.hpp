#pragma once
/// The quest bot's section: the common bot section plus the keys only the quest bot reads
/// (ignored heroes, training, gardening, stamina potions, auto-levelling, pet treats,
/// summoning, tavern sales, hunts and duels).

#include <map>
#include <optional>
#include <vector>

#include "bot/framework/bot_config.hpp"
#include "bot/quest_bot/quest_combat_config.hpp"
#include "bot/quest_bot/quest_hero_config.hpp"
#include "bot/quest_bot/quest_set_config.hpp"

namespace qel {

class QuestBotConfig : public BotConfig {
 public:
  using BotConfig::BotConfig;
  /// A view of the same map as the section (usually a wallet's merged section).
  explicit QuestBotConfig(const BotConfig& section) : BotConfig(section) {}

  /// "ignore_heroes".
  [[nodiscard]] std::vector<HeroId> get_ignore_hero_list() const;
  /// "training_quests".
  [[nodiscard]] HeroTrainingConfig get_training_config() const;
  /// "gardening_quests".
  [[nodiscard]] HeroGardeningConfig get_gardening_config() const;
  /// "stam_potting_config".
  [[nodiscard]] StamPottingConfig get_stam_pot_config() const;
  /// "auto_leveling".
  [[nodiscard]] HeroLevelingConfig get_hero_leveling_config() const;
  /// "pet_treat_type" when present and not null, else "treat_type", as a treat kind; none
  /// when both miss; a number that names no kind is a ValueError.
  [[nodiscard]] std::optional<QelTypes::Pet::TreatType> get_pet_treat_type() const;
  /// "summoning_sets", in order.
  [[nodiscard]] std::vector<SummoningSetConfig> get_summoning_sets() const;
  /// "tavern_sales".
  [[nodiscard]] TavernSalesConfig get_tavern_sales_config() const;
  /// "hunts", in order.
  [[nodiscard]] std::vector<HuntConfig> get_hunt_config() const;
  /// Back, middle and front of every hunt entry, in entry order.
  [[nodiscard]] std::vector<HeroId> get_all_hunting_hero_ids() const;
  /// The duel entries by team size: empty when "duels" or its "teams" is missing or empty,
  /// else the sizes 1, 3, 5 and 9, each with its list (empty when the size is absent).
  [[nodiscard]] std::map<int, std::vector<DuelsConfig>> get_duels_config() const;
  /// "duels"/"current_bonus_group" by member name; none when missing; a name that names no
  /// group is a KeyError.
  [[nodiscard]] std::optional<DuelBonusGroup> get_duels_current_bonus_group() const;
};

}  // namespace qel
