#pragma once
/// The quest bot's own marks on the wallet's heroes during one pass, kept beside their cleaned
/// game-API records rather than as loose keys in them, and the wallet's heroes keyed by id.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bot/framework/config_values.hpp"
#include "bot/quests/quest_kind.hpp"
#include "common/chain/chain.hpp"
#include "eth/uint256.hpp"
#include "realms/graphql/hero_record.hpp"
#include "realms/interfaces/hunts.hpp"

namespace qel {

/// What keeps a hero busy: a quest of a kind, a meditation at a circle (the circle's address)
/// or a void hunt of a kind.
using HeroAction = std::variant<const quests::QuestKind*, std::string, HuntId>;

/// The action as log lines name it: the kind's name, the circle's address, the hunt kind.
[[nodiscard]] std::string action_text(const HeroAction& action);

/// The bot's marks on one hero, rebuilt in every wallet pass.
struct HeroBotState {
  /// None while the hero is free.
  std::optional<HeroAction> current_action;
  /// 0 while the hero is busy, else its stamina now.
  std::int64_t current_stamina = 0;
  bool meditating = false;
  bool ready_to_level_up = false;
  bool level_capped = false;
  /// A hero of a quest set that is listed in the tavern.
  bool for_sale = false;
  /// Unix time from which the hero may join each kind of hunt again.
  std::map<HuntId, std::int64_t> hunt_ready_at;

  [[nodiscard]] bool busy() const noexcept { return current_action.has_value(); }
};

/// One hero of the wallet in a pass.
struct WalletHero {
  HeroId id = 0;
  /// The chain the game API puts the hero on (its `network`).
  Chain chain = Chain::Harmony;
  HeroRecord record;
  HeroBotState bot;
};

/// The wallet's heroes keyed by id, in the order the game API listed them.
class HeroMap {
 public:
  HeroMap() = default;
  /// A record without a usable `id` or `network` is a ValueError naming the key; a later
  /// record of an id replaces the earlier one in its place.
  explicit HeroMap(std::vector<HeroRecord> heroes);

  [[nodiscard]] WalletHero* find(HeroId id) noexcept;
  [[nodiscard]] const WalletHero* find(HeroId id) const noexcept;
  /// Ids past 64 bits name no hero of any map.
  [[nodiscard]] WalletHero* find(const eth::uint256& id) noexcept;
  [[nodiscard]] const WalletHero* find(const eth::uint256& id) const noexcept;
  [[nodiscard]] bool contains(HeroId id) const noexcept { return find(id) != nullptr; }

  /// The ids in order.
  [[nodiscard]] std::vector<HeroId> ids() const;
  /// Copies of the records in order.
  [[nodiscard]] std::vector<HeroRecord> records() const;

  [[nodiscard]] std::size_t size() const noexcept { return heroes_.size(); }
  [[nodiscard]] bool empty() const noexcept { return heroes_.empty(); }
  [[nodiscard]] auto begin() noexcept { return heroes_.begin(); }
  [[nodiscard]] auto end() noexcept { return heroes_.end(); }
  [[nodiscard]] auto begin() const noexcept { return heroes_.begin(); }
  [[nodiscard]] auto end() const noexcept { return heroes_.end(); }

 private:
  std::vector<WalletHero> heroes_;
  std::unordered_map<HeroId, std::size_t> index_;
};

/// The id as a hero id of a map; none past 64 bits.
[[nodiscard]] std::optional<HeroId> small_hero_id(const eth::uint256& id) noexcept;

}  // namespace qel
