#pragma once
/// The quest bot's hunt and duel entries. Their required keys raise a KeyError naming the
/// key when absent; optional keys never raise.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bot/framework/config_node.hpp"
#include "game/rules/game_types.hpp"
#include "realms/interfaces/duel_records.hpp"
#include "realms/interfaces/hunts.hpp"

namespace qel {

/// One entry of "hunts": the hunt, its realm, three heroes and the potions to bring.
class HuntConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  /// "back", "middle", "front".
  [[nodiscard]] std::vector<HeroId> get_hero_ids() const;
  /// "hunt" as a hunt kind; a number that names none is a ValueError.
  [[nodiscard]] HuntId get_id() const;
  /// "realm" by abbreviation: "CV" QelChain, "SD" Klaytn, anything else Harmony.
  [[nodiscard]] Chain get_chain() const;
  /// The count of each potion a hunt can take, by label in slot order (default 0).
  [[nodiscard]] PotionAmounts get_items() const;
};

/// One duel entry of "duels"/"teams".
class DuelsConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  /// "heroes".
  [[nodiscard]] std::vector<HeroId> get_hero_ids() const;
  /// "stat" by label ("STR"); none for a label that names no stat.
  [[nodiscard]] std::optional<QelTypes::StatEnum> get_stat() const;
  /// "background": a name such as "Desert".
  [[nodiscard]] std::string get_background() const;
  /// The background's number (Desert 0, Forest 2, ... Arctic 14); another name raises the
  /// general error "Unknown Duels Config Background: <name>".
  [[nodiscard]] int get_background_int() const;
  /// "group" as written ("1+2").
  [[nodiscard]] std::string get_raw_bonus_group() const;
  /// The bonus group whose value is the first number of "group" less one: 1+2 gives
  /// Groups1and2, 6+1 Groups6and1.
  [[nodiscard]] DuelBonusGroup get_bonus_group() const;
  /// "fee" by member name; another name is a KeyError.
  [[nodiscard]] DuelFee get_fee() const;
  /// "max_score".
  [[nodiscard]] std::int64_t get_max_score() const;
};

}  // namespace qel
