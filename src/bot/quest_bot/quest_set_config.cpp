/*
 * Keeps a quest set in two parallel forms, the full hero records in memory and their ids under
 * "heroes" in the configuration map; both hero setters write the two together, while the id list
 * and the text read the map alone.
 */
#include "bot/quest_bot/quest_set_config.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

namespace qel {

namespace {

nlohmann::ordered_json ids_of(const std::vector<HeroRecord>& heroes) {
  auto ids = nlohmann::ordered_json::array();
  for (const auto& hero : heroes) ids.push_back(to_hero_id(hero->at("id"), "hero id"));
  return ids;
}

}  // namespace

QuestSetConfig::QuestSetConfig(bool set_busy) : QuestSetConfig(Json::object(), set_busy) {}

QuestSetConfig::QuestSetConfig(Json map) : QuestSetConfig(std::move(map), false) {}

QuestSetConfig::QuestSetConfig(Json map, bool set_busy)
    : NodeConfig(std::move(map), "QuestSetConfig"), set_busy_(set_busy) {}

void QuestSetConfig::set_hero_data(std::vector<HeroRecord> heroes) {
  // The ids are read before the move below, which leaves the passed vector without its records.
  mutable_dict()["heroes"] = ids_of(heroes);
  hero_data_ = std::move(heroes);
}

void QuestSetConfig::add_hero(HeroRecord hero) {
  // The list is rebuilt from the records held, so ids that came only with the constructor's map
  // are dropped here.
  Json ids = ids_of(hero_data_);
  ids.push_back(to_hero_id(hero->at("id"), "hero id"));
  mutable_dict()["heroes"] = std::move(ids);
  hero_data_.push_back(std::move(hero));
}

std::vector<HeroId> QuestSetConfig::get_hero_list() const { return hero_ids_or_empty("heroes"); }

std::int64_t QuestSetConfig::get_target_stamina() const { return whole_or("target_stamina", 25); }

void QuestSetConfig::set_stam_pot_enabled(bool enabled) { mutable_dict()["stam_pot"] = enabled; }

bool QuestSetConfig::is_stam_pot_enabled() const { return flag_or("stam_pot", false); }

std::string QuestSetConfig::text() const {
  const auto heroes = get_hero_list();
  return fmt::format("QuestSetConfig({}: [{}]{})", heroes.size(), fmt::join(heroes, ", "),
                     set_busy_ ? " - busy" : "");
}

}  // namespace qel
