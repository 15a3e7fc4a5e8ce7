/*
 * Reads the per-hero parts of the quest bot's configuration out of the JSON tree. Plain lists,
 * texts and numbers go through the shared node helpers, while levelling entries and tavern prices
 * are keyed by the hero id written as decimal text. Tavern sales can be asked for in two ways: by
 * hero across several sections, or by chain within one section.
 */
#include "bot/quest_bot/quest_hero_config.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

// Ties a section name to its tavern's chain; two names may share a chain, as "SD" and
// "SdHeroAuction" do.
struct SaleSection {
  std::string_view key;
  Chain chain;
};

// The order in which a hero's sale is looked for.
constexpr std::array kSaleSections = {
    SaleSection{"HY", Chain::Harmony},
    SaleSection{"CV", Chain::QelChain},
    SaleSection{"SD", Chain::Klaytn},
    SaleSection{"SdHeroAuction", Chain::Klaytn},
    SaleSection{"CvHeroAuction", Chain::QelChain},
};

}  // namespace

std::vector<HeroId> HeroTrainingConfig::get_hero_list(QelTypes::StatEnum stat) const {
  return hero_ids_or_empty(stat.name());
}

std::vector<HeroId> HeroGardeningConfig::get_hero_list(std::string_view quest_kind_name) const {
  return hero_ids_or_empty(quest_kind_name);
}

std::vector<HeroId> StamPottingConfig::get_hero_list() const { return hero_ids_or_empty("heroes"); }

std::optional<std::string> HeroLevelingInfo::get_crystal_name() const {
  return optional_text("crystal");
}

std::vector<std::optional<QelTypes::StatEnum>> HeroLevelingInfo::get_stats() const {
  std::vector<std::optional<QelTypes::StatEnum>> stats;
  for (const auto& label : texts_or_empty("stats")) {
    // An unknown label is pushed as an empty optional rather than skipped, so later stats keep
    // their positions: "STR", "?", "STR" gives three entries with the middle one empty.
    stats.push_back(QelTypes::StatEnum::from_label(label));
  }
  return stats;
}

std::optional<std::int64_t> HeroLevelingInfo::get_cap() const {
  return optional_whole("level_cap");
}

std::optional<HeroLevelingInfo> HeroLevelingConfig::get_info(HeroId hero_id) const {
  HeroLevelingInfo info(*this, std::to_string(hero_id));
  // The node is built whether or not the key exists; an empty map stands for both a missing entry
  // and an empty one.
  if (info.to_dict().empty()) return std::nullopt;
  return info;
}

std::vector<HeroId> SummoningSetConfig::get_hero_list() const {
  return hero_ids_or_empty("heroes");
}

std::vector<std::int64_t> SummoningSetConfig::get_tear_boosts() const {
  const Json* boosts = find("tear_boosts");
  // Only an absent list gives the two zeros. A written list keeps its own length, so [3] yields
  // one value.
  if (boosts == nullptr) return {0, 0};
  const std::string key = key_path("tear_boosts");
  if (!boosts->is_array()) throw_bad_value(key, "a list of whole numbers");
  std::vector<std::int64_t> result;
  for (std::size_t i = 0; i < boosts->size(); ++i) {
    result.push_back(to_whole((*boosts)[i], key + "[" + std::to_string(i) + "]"));
  }
  return result;
}

std::optional<std::string> SummoningSetConfig::get_stone_name() const {
  return optional_text("stone");
}

std::optional<TavernSale> TavernSalesConfig::get_sale_info(HeroId hero_id) const {
  const std::string hero_key = std::to_string(hero_id);
  // The first priced section wins: a hero under both "HY" and "SD" gets the "HY" price. A null
  // price counts as not listed and the search goes on.
  for (const auto& [section_key, chain] : kSaleSections) {
    const NodeConfig section(*this, section_key);
    const auto& prices = section.to_dict();
    const auto found = prices.find(hero_key);
    if (found != prices.end() && !found->is_null()) {
      return TavernSale{chain, to_fraction(*found, section.key_path(hero_key))};
    }
  }
  return std::nullopt;
}

std::vector<std::pair<HeroId, double>> TavernSalesConfig::get_sale_list(Chain chain) const {
  const NodeConfig section(*this, chain.abbreviation());
  std::vector<std::pair<HeroId, double>> sales;
  // Only the abbreviation section is read, so a hero listed under "SdHeroAuction" is found by
  // get_sale_info but does not appear here for Klaytn.
  for (const auto& [hero_key, price] : section.to_dict().items()) {
    if (price.is_null()) continue;
    const std::string key = section.key_path(hero_key);
    sales.emplace_back(to_hero_id(Json(hero_key), key), to_fraction(price, key));
  }
  return sales;
}

}  // namespace qel
