/*
 * Turns the quest bot's configuration keys into typed values and smaller sections. Section getters
 * only wrap this node and a key in a node class, so a field is read when the caller asks the
 * returned object for it. Lists become one node per element in list order, and duel entries are
 * also grouped by team size. The treat number's range and the bonus group's name are checked here,
 * and their errors carry the full key path.
 */
#include "bot/quest_bot/quest_config.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <string>

#include "support/errors.hpp"

namespace qel {
namespace {

// Only these sizes are looked up under "teams"; an entry under another key, such as "2", is not
// read.
constexpr int kTeamSizes[] = {1, 3, 5, 9};

// The entries of a list member as nodes over the shared tree.
template <class Node>
std::vector<Node> entries_of(const NodeConfig& parent, std::string_view key, std::size_t count) {
  std::vector<Node> entries;
  entries.reserve(count);
  // Each node addresses element i of the parent's list, so count has to be the size of that same
  // list.
  for (std::size_t i = 0; i < count; ++i) entries.emplace_back(parent, key, i);
  return entries;
}

}  // namespace

std::vector<HeroId> QuestBotConfig::get_ignore_hero_list() const {
  return hero_ids_or_empty("ignore_heroes");
}

HeroTrainingConfig QuestBotConfig::get_training_config() const {
  return HeroTrainingConfig(*this, "training_quests");
}

HeroGardeningConfig QuestBotConfig::get_gardening_config() const {
  return HeroGardeningConfig(*this, "gardening_quests");
}

StamPottingConfig QuestBotConfig::get_stam_pot_config() const {
  return StamPottingConfig(*this, "stam_potting_config");
}

HeroLevelingConfig QuestBotConfig::get_hero_leveling_config() const {
  return HeroLevelingConfig(*this, "auto_leveling");
}

std::optional<QelTypes::Pet::TreatType> QuestBotConfig::get_pet_treat_type() const {
  // The key is chosen once, so the error below names the key that really supplied the number.
  const char* key = find("pet_treat_type") != nullptr ? "pet_treat_type" : "treat_type";
  const auto number = optional_whole(key);
  if (!number) return std::nullopt;
  // Without this check the cast to int could wrap: 4294967297 would turn into 1 and pass as kind
  // 1.
  if (*number < INT_MIN || *number > INT_MAX) {
    throw support::ValueError(
        fmt::format("Configuration key \"{}\": {} names no treat type", key_path(key), *number));
  }
  return QelTypes::Pet::TreatType::of(static_cast<int>(*number));
}

std::vector<SummoningSetConfig> QuestBotConfig::get_summoning_sets() const {
  return entries_of<SummoningSetConfig>(*this, "summoning_sets", list_size("summoning_sets"));
}

TavernSalesConfig QuestBotConfig::get_tavern_sales_config() const {
  return TavernSalesConfig(*this, "tavern_sales");
}

std::vector<HuntConfig> QuestBotConfig::get_hunt_config() const {
  return entries_of<HuntConfig>(*this, "hunts", list_size("hunts"));
}

std::vector<HeroId> QuestBotConfig::get_all_hunting_hero_ids() const {
  std::vector<HeroId> ids;
  // Ids are not deduplicated: a hero named in two hunts appears twice.
  for (const auto& hunt : get_hunt_config()) {
    for (const HeroId id : hunt.get_hero_ids()) ids.push_back(id);
  }
  return ids;
}

std::map<int, std::vector<DuelsConfig>> QuestBotConfig::get_duels_config() const {
  const NodeConfig teams(NodeConfig(*this, "duels"), "teams");
  std::map<int, std::vector<DuelsConfig>> by_size;
  if (teams.to_dict().empty()) return by_size;
  // With only "3" filled by two entries, the result is 1: none, 3: two, 5: none, 9: none.
  for (const int size : kTeamSizes) {
    const std::string key = std::to_string(size);
    by_size[size] = entries_of<DuelsConfig>(teams, key, teams.list_size(key));
  }
  return by_size;
}

std::optional<DuelBonusGroup> QuestBotConfig::get_duels_current_bonus_group() const {
  const NodeConfig duels(*this, "duels");
  const auto& map = duels.to_dict();
  const auto found = map.find("current_bonus_group");
  if (found == map.end() || found->is_null()) return std::nullopt;
  const std::string key = duels.key_path("current_bonus_group");
  const std::string group_name = to_text(*found, key);
  // There is no look-up by name here, so the values 0 to 5 are turned into groups and their names
  // compared. The match is exact, including case, and a group with a value above 5 would need a
  // higher bound.
  for (int value = 0; value < 6; ++value) {
    const auto group = duel_bonus_group_from_value(value);
    if (group && duel_bonus_group_name(*group) == group_name) return group;
  }
  throw support::KeyError(
      fmt::format("Configuration key \"{}\": no bonus group \"{}\"", key, group_name));
}

}  // namespace qel
