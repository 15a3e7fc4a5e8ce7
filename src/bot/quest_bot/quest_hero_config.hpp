#pragma once
/// The quest bot's per-hero settings: training and gardening assignments, stamina potions,
/// auto-levelling, summoning sets and tavern sales.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/framework/config_node.hpp"
#include "game/rules/game_types.hpp"

namespace qel {

/// "training_quests": stat member name ("Strength") -> hero ids.
class HeroTrainingConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  [[nodiscard]] std::vector<HeroId> get_hero_list(QelTypes::StatEnum stat) const;
};

/// "gardening_quests": gardening kind's class name ("CvCrystalJewelGardening") -> hero ids.
class HeroGardeningConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  [[nodiscard]] std::vector<HeroId> get_hero_list(std::string_view quest_kind_name) const;
};

/// "stam_potting_config": the heroes that take stamina potions.
class StamPottingConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  /// "heroes", empty by default.
  [[nodiscard]] std::vector<HeroId> get_hero_list() const;
};

/// One hero's auto-levelling entry.
class HeroLevelingInfo : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  /// "crystal": the Token member name of the meditation's crystal; none for no crystal.
  [[nodiscard]] std::optional<std::string> get_crystal_name() const;
  /// "stats": three stat labels ("STR"); a label that names no stat gives none in its place.
  [[nodiscard]] std::vector<std::optional<QelTypes::StatEnum>> get_stats() const;
  /// "level_cap", or none.
  [[nodiscard]] std::optional<std::int64_t> get_cap() const;
};

/// "auto_leveling": hero id as text -> levelling entry.
class HeroLevelingConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  /// The hero's entry; none when the hero has no entry or an empty one.
  [[nodiscard]] std::optional<HeroLevelingInfo> get_info(HeroId hero_id) const;
};

/// One entry of "summoning_sets".
class SummoningSetConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  /// "heroes": summoner, then assistant.
  [[nodiscard]] std::vector<HeroId> get_hero_list() const;
  /// "tear_boosts": the extra tears of summoner and assistant, default [0, 0].
  [[nodiscard]] std::vector<std::int64_t> get_tear_boosts() const;
  /// "stone": the Token member name of the summoning stone, or none.
  [[nodiscard]] std::optional<std::string> get_stone_name() const;
};

/// A hero's asking price in a tavern, and the chain of the tavern.
struct TavernSale {
  Chain chain;
  double price;
  friend bool operator==(const TavernSale&, const TavernSale&) = default;
};

/// "tavern_sales": sections by chain abbreviation ("HY", "CV", "SD") or tavern sale class
/// ("SdHeroAuction", "CvHeroAuction"), each hero id text -> asking price.
class TavernSalesConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;
  /// The first section that lists the hero, in the order HY, CV, SD, SdHeroAuction,
  /// CvHeroAuction; none when no section does.
  [[nodiscard]] std::optional<TavernSale> get_sale_info(HeroId hero_id) const;
  /// The (hero id, price) pairs of the chain's abbreviation section, in map order.
  [[nodiscard]] std::vector<std::pair<HeroId, double>> get_sale_list(Chain chain) const;
};

}  // namespace qel
