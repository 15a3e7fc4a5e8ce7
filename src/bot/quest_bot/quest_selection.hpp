#pragma once
/// The quest bot's registry of the quest kinds it automates and its placement engine: which
/// kind an active quest or a hero's current-quest address stands for, a hero's current
/// stamina, the best training for a hero, and into which quest set each hero goes.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bot/quests/interface.hpp"
#include "common/chain/chain.hpp"
#include "game/rules/game_types.hpp"
#include "realms/graphql/hero_record.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "support/log.hpp"

namespace qel {

/// The hero map of a hero record, whichever form the caller holds it in.
[[nodiscard]] inline const nlohmann::ordered_json& hero_map(const nlohmann::ordered_json& hero) {
  return hero;
}
[[nodiscard]] inline const nlohmann::ordered_json& hero_map(const HeroRecord& hero) {
  return hero.json();
}

/// What placement needs of a quest set (the quest bot's QuestSetConfig): made from its
/// configuration map, holding hero records that placement adds one at a time, with the
/// stamina-potting flag.
template <class Set>
concept PlacementSet = std::constructible_from<Set, nlohmann::ordered_json> &&
    requires(Set set, const Set& held, bool flag) {
  { held.get_hero_data() } -> std::ranges::range;
  set.add_hero(*std::ranges::begin(held.get_hero_data()));
  { held.is_stam_pot_enabled() } -> std::convertible_to<bool>;
  set.set_stam_pot_enabled(flag);
};

/// The hero record type a set holds.
template <class Set>
using SetHero = std::remove_cvref_t<
    std::ranges::range_value_t<decltype(std::declval<const Set&>().get_hero_data())>>;

/// The quest sets of each kind, kinds in the order they were first given sets.
template <class Set>
class QuestSets {
 public:
  using Kind = quests::QuestKind;
  using Entry = std::pair<const Kind*, std::vector<Set>>;

  /// The kind's sets, or null when it has none listed.
  [[nodiscard]] std::vector<Set>* find(const Kind& kind) {
    for (auto& [listed, sets] : entries_) {
      if (listed == &kind) return &sets;
    }
    return nullptr;
  }
  [[nodiscard]] const std::vector<Set>* find(const Kind& kind) const {
    return const_cast<QuestSets*>(this)->find(kind);
  }
  /// The kind's sets, listed last (and empty) when new.
  [[nodiscard]] std::vector<Set>& sets_of(const Kind& kind) {
    if (auto* sets = find(kind)) return *sets;
    return entries_.emplace_back(&kind, std::vector<Set>{}).second;
  }
  /// How many sets the kind has; 0 for none.
  [[nodiscard]] std::size_t count(const Kind* kind) const {
    if (kind == nullptr) return 0;
    const auto* sets = find(*kind);
    return sets == nullptr ? 0 : sets->size();
  }

  [[nodiscard]] auto begin() noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() noexcept { return entries_.end(); }
  [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() const noexcept { return entries_.end(); }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

/// A hero's skill for a kind and its two stats for it (the second none for training).
struct SkillAndStats {
  double skill = 0.0;
  std::optional<std::int64_t> stat1;
  std::optional<std::int64_t> stat2;
};

/// Readers of the hero record keys the selection uses; a missing or malformed key is a
/// ValueError naming it and the hero.
namespace selection_detail {
[[nodiscard]] std::uint64_t hero_id(const nlohmann::ordered_json& hero);
[[nodiscard]] Chain hero_chain(const nlohmann::ordered_json& hero);
[[nodiscard]] std::string current_quest(const nlohmann::ordered_json& hero);
[[nodiscard]] std::optional<QelTypes::ProfessionEnum> dominant_profession(
    const nlohmann::ordered_json& hero);
[[nodiscard]] double skill(const nlohmann::ordered_json& hero, QelTypes::ProfessionEnum profession);
[[nodiscard]] std::int64_t stat_value(const nlohmann::ordered_json& hero, QelTypes::StatEnum stat);
/// True when the address is the zero address (any letter case).
[[nodiscard]] bool is_no_quest(std::string_view address);
}  // namespace selection_detail

class QuestSelection {
 public:
  using QuestKind = quests::QuestKind;
  using HeroIds = std::vector<std::uint64_t>;

  static constexpr int kTargetStamina = 25;

  /// Placement writes its warnings to the logger.
  explicit QuestSelection(support::Logger logger) : logger_(std::move(logger)) {}

  // ---- Class-level look-ups over the training and profession tables ----

  /// The kind of an active quest record read from the chain's quest core; none for token
  /// mining and for kinds the tables lack.
  [[nodiscard]] static const QuestKind* get(const quests::QuestInfo& quest, Chain chain);
  /// The kind that a hero's current-quest address stands for: its bytes below the top one
  /// hold the instance id, the level and the type. None for the zero address and for
  /// instance numbers outside 1 to 6; a malformed address is a ValueError, a gardening type
  /// that names no pool of the chain's realm raises the pool look-up's error.
  [[nodiscard]] static const QuestKind* get_by_current_quest_address(Chain chain,
                                                                     std::string_view address);
  /// The chain's training kinds in table order, or every chain's in Chain order.
  [[nodiscard]] static std::vector<const QuestKind*> get_training_quests(
      std::optional<Chain> chain = std::nullopt);
  [[nodiscard]] static const QuestKind* get_training_quest(Chain chain, QelTypes::StatEnum stat);
  /// Profession kinds of the table: the cell of a level (0 or 10) and chain, a level's cells,
  /// a chain's cells of level 0 then 10, or all; then only those of the profession.
  [[nodiscard]] static std::vector<const QuestKind*> get_profession_quests(
      std::optional<int> level = std::nullopt, std::optional<Chain> chain = std::nullopt,
      std::optional<QelTypes::ProfessionEnum> profession = std::nullopt);
  [[nodiscard]] static const QuestKind* get_gardening_quest(const GardenPool& pool, Chain chain,
                                                            int level);
  /// The same kind at the other level ("...10" and back), when the tables have it.
  [[nodiscard]] static const QuestKind* get_related_quest(const QuestKind& kind);
  /// The first kind of the tables (training first) with that name or unique id.
  [[nodiscard]] static const QuestKind* get_by_name(std::string_view name);
  [[nodiscard]] static const QuestKind* get_by_unique_id(std::uint32_t unique_id);
  [[nodiscard]] static SkillAndStats get_skill_and_stats(const QuestKind& kind,
                                                         const nlohmann::ordered_json& hero);
  [[nodiscard]] static int get_target_stamina(const QuestKind& /*kind*/) noexcept {
    return kTargetStamina;
  }

  /// The clock's time in whole Unix seconds.
  [[nodiscard]] static std::int64_t now();
  /// The hero's stamina now: its full stamina once `staminaFullAt` has passed, else less one
  /// point per (1200 - 2 x level) seconds still to go, plus 10 seconds, rounded up.
  [[nodiscard]] static std::int64_t calculate_current_stamina(const nlohmann::ordered_json& hero);

  /// The realms' meditation circles and void hunts, then the zero address: a hero whose
  /// current quest is one of them may be placed. Read once per data pack.
  [[nodiscard]] static std::vector<std::string> busy_addresses();
  /// Whether the address is a busy address, in any letter case (the game API writes lower case).
  [[nodiscard]] static bool is_busy_address(std::string_view address);

  /// The heroes in their order cut into sets of the kind's size, each set aiming at the
  /// kind's target stamina; with `filter_to_ready_sets` a set is kept only when each of its
  /// heroes already has that much.
  template <PlacementSet Set>
  [[nodiscard]] static std::vector<Set> split_heroes_into_sets(
      const QuestKind& kind, const std::vector<SetHero<Set>>& heroes,
      bool filter_to_ready_sets = false);
  /// Stores the new sets as the kind's when it has none, else appends those whose heroes are
  /// not already a set of the kind (in any order).
  template <PlacementSet Set>
  static void add_sets(std::vector<Set> new_sets, const QuestKind& kind, QuestSets<Set>& sets);

  // ---- Placement ----

  /// Places each hero, least stamina first into sets already questing, then the rest, most
  /// stamina first, into idle or new sets; returns the heroes no set could take. A potting
  /// hero always gets a potting set of its own.
  template <PlacementSet Set>
  std::vector<SetHero<Set>> sort_heroes_by_quest(const std::vector<SetHero<Set>>& heroes,
                                                 QuestSets<Set>& sets,
                                                 const HeroIds& potting_heroes) const;
  /// The same for heroes the caller holds elsewhere: only those placed are copied, into
  /// their sets.
  template <PlacementSet Set>
  std::vector<SetHero<Set>> sort_heroes_by_quest(const std::vector<const SetHero<Set>*>& heroes,
                                                 QuestSets<Set>& sets,
                                                 const HeroIds& potting_heroes) const;
  /// Places the hero into a kind of its dominant profession on the chain, highest level its
  /// skill allows first; a potting miner trains instead.
  template <PlacementSet Set>
  bool place_into_profession_quest(const SetHero<Set>& hero, Chain chain, QuestSets<Set>& sets,
                                   bool fill_busy_sets, bool place_alone) const;
  /// The chain's training kind of the hero's best stat at or below the limit, boosts added.
  [[nodiscard]] const QuestKind* get_best_training_quest(const nlohmann::ordered_json& hero,
                                                         Chain chain) const;
  template <PlacementSet Set>
  bool place_into_training_quest(const SetHero<Set>& hero, Chain chain, QuestSets<Set>& sets,
                                 bool fill_busy_sets, bool place_alone) const;
  /// Places the hero into a set of the kind: in fill mode only into a questing set with room;
  /// else into an idle set with room or a new set, within `max_ideal_sets` sets of the kind and
  /// its other level together (-1: no limit).
  template <PlacementSet Set>
  bool place_into_set(const SetHero<Set>& hero, const QuestKind& kind, int max_ideal_sets,
                      QuestSets<Set>& sets, bool fill_busy_sets, bool place_alone) const;

 private:
  template <PlacementSet Set>
  static bool is_questing(const Set& set);
  template <PlacementSet Set>
  static std::size_t hero_count(const Set& set);
  template <PlacementSet Set>
  static std::set<std::uint64_t> hero_ids(const Set& set);
  template <PlacementSet Set>
  static void append(Set& set, const SetHero<Set>& hero);
  template <PlacementSet Set>
  static void open_set(std::vector<Set>& sets, const SetHero<Set>& hero, bool potting);

  support::Logger logger_;
};

// ---- Template definitions ----

template <PlacementSet Set>
bool QuestSelection::is_questing(const Set& set) {
  const auto& heroes = set.get_hero_data();
  if (std::ranges::empty(heroes)) return false;
  return !selection_detail::is_no_quest(selection_detail::current_quest(hero_map(*heroes.begin())));
}

template <PlacementSet Set>
std::size_t QuestSelection::hero_count(const Set& set) {
  return static_cast<std::size_t>(std::ranges::distance(set.get_hero_data()));
}

template <PlacementSet Set>
std::set<std::uint64_t> QuestSelection::hero_ids(const Set& set) {
  std::set<std::uint64_t> ids;
  for (const auto& hero : set.get_hero_data())
    ids.insert(selection_detail::hero_id(hero_map(hero)));
  return ids;
}

template <PlacementSet Set>
void QuestSelection::append(Set& set, const SetHero<Set>& hero) {
  set.add_hero(hero);
}

template <PlacementSet Set>
void QuestSelection::open_set(std::vector<Set>& sets, const SetHero<Set>& hero, bool potting) {
  Set set(nlohmann::ordered_json::object());
  set.add_hero(hero);
  if (potting) set.set_stam_pot_enabled(true);
  sets.push_back(std::move(set));
}

template <PlacementSet Set>
std::vector<Set> QuestSelection::split_heroes_into_sets(const QuestKind& kind,
                                                        const std::vector<SetHero<Set>>& heroes,
                                                        bool filter_to_ready_sets) {
  const int target = get_target_stamina(kind);
  const auto size = static_cast<std::size_t>(kind.max_heroes());
  std::vector<Set> sets;
  for (std::size_t first = 0; first < heroes.size(); first += size) {
    const auto last = std::min(heroes.size(), first + size);
    std::vector<SetHero<Set>> group(heroes.begin() + static_cast<std::ptrdiff_t>(first),
                                    heroes.begin() + static_cast<std::ptrdiff_t>(last));
    if (filter_to_ready_sets &&
        !std::all_of(group.begin(), group.end(), [&](const SetHero<Set>& hero) {
          return calculate_current_stamina(hero_map(hero)) >= target;
        })) {
      continue;
    }
    Set set(nlohmann::ordered_json{{"target_stamina", target}});
    set.set_hero_data(std::move(group));
    sets.push_back(std::move(set));
  }
  return sets;
}

template <PlacementSet Set>
void QuestSelection::add_sets(std::vector<Set> new_sets, const QuestKind& kind,
                              QuestSets<Set>& sets) {
  if (new_sets.empty()) return;
  auto& listed = sets.sets_of(kind);
  if (listed.empty()) {
    listed = std::move(new_sets);
    return;
  }
  for (auto& set : new_sets) {
    const auto ids = hero_ids(set);
    const bool duplicate = std::any_of(listed.begin(), listed.end(),
                                       [&](const Set& held) { return hero_ids(held) == ids; });
    if (!duplicate) listed.push_back(std::move(set));
  }
}

template <PlacementSet Set>
bool QuestSelection::place_into_set(const SetHero<Set>& hero, const QuestKind& kind,
                                    int max_ideal_sets, QuestSets<Set>& sets, bool fill_busy_sets,
                                    bool place_alone) const {
  const auto& map = hero_map(hero);
  const auto quest = selection_detail::current_quest(map);
  if (!is_busy_address(quest)) {
    logger_.warning("WARNING: Hero {} not in busy set buy has currentQuest: {}",
                    selection_detail::hero_id(map), quest);
    return false;
  }
  const auto room = static_cast<std::size_t>(kind.max_heroes());
  auto* listed = sets.find(kind);
  if (fill_busy_sets && !place_alone) {
    if (listed == nullptr) return false;
    for (auto& set : *listed) {
      if (set.is_stam_pot_enabled() || !is_questing(set)) continue;
      if (hero_count(set) < room) {
        append(set, hero);
        return true;
      }
    }
    return false;
  }
  const auto* related = get_related_quest(kind);
  const auto at_limit = [&](std::size_t count) {
    return max_ideal_sets > 0 && count >= static_cast<std::size_t>(max_ideal_sets);
  };
  if (listed == nullptr || listed->empty()) {
    if (related != nullptr && at_limit(sets.count(related))) return false;
    open_set(sets.sets_of(kind), hero, place_alone);
    return true;
  }
  if (!place_alone) {
    for (auto& set : *listed) {
      if (set.is_stam_pot_enabled() || is_questing(set)) continue;
      if (hero_count(set) < room) {
        append(set, hero);
        return true;
      }
    }
    if (at_limit(listed->size() + sets.count(related))) return false;
  }
  open_set(*listed, hero, place_alone);
  return true;
}

template <PlacementSet Set>
bool QuestSelection::place_into_training_quest(const SetHero<Set>& hero, Chain chain,
                                               QuestSets<Set>& sets, bool fill_busy_sets,
                                               bool place_alone) const {
  const auto* kind = get_best_training_quest(hero_map(hero), chain);
  if (kind == nullptr) return false;
  return place_into_set(hero, *kind, quests::ProfessionQuest::kNoSetLimit, sets, fill_busy_sets,
                        place_alone);
}

template <PlacementSet Set>
bool QuestSelection::place_into_profession_quest(const SetHero<Set>& hero, Chain chain,
                                                 QuestSets<Set>& sets, bool fill_busy_sets,
                                                 bool place_alone) const {
  using QelTypes::ProfessionEnum;
  const auto& map = hero_map(hero);
  const auto profession = selection_detail::dominant_profession(map);
  if (!profession) return false;
  if (*profession == ProfessionEnum::Mining && place_alone) {
    return place_into_training_quest(hero, chain, sets, fill_busy_sets, place_alone);
  }
  constexpr int kLevelTenSkill = 10;
  const int highest = selection_detail::skill(map, *profession) >= kLevelTenSkill ? 10 : 0;
  const bool fill_mode = fill_busy_sets && !place_alone;
  for (const int level : {10, 0}) {
    if (level > highest) continue;
    const auto kinds = get_profession_quests(level, chain, *profession);
    for (const auto* kind : kinds) {
      const bool garden = kind->instance_id() == quests::InstanceId::Gardening;
      const int limit = (!fill_mode && garden) ? 1 : kind->max_ideal_sets();
      if (place_into_set(hero, *kind, limit, sets, fill_busy_sets, place_alone)) return true;
    }
    // Gardeners spread over the pools: one set each first, then two, then three.
    if (!fill_mode && *profession == ProfessionEnum::Gardening) {
      for (const int limit : {2, 3}) {
        for (const auto* kind : kinds) {
          if (place_into_set(hero, *kind, limit, sets, fill_busy_sets, place_alone)) return true;
        }
      }
    }
  }
  return false;
}

template <PlacementSet Set>
std::vector<SetHero<Set>> QuestSelection::sort_heroes_by_quest(
    const std::vector<SetHero<Set>>& heroes, QuestSets<Set>& sets,
    const HeroIds& potting_heroes) const {
  std::vector<const SetHero<Set>*> held;
  held.reserve(heroes.size());
  for (const auto& hero : heroes) held.push_back(&hero);
  return sort_heroes_by_quest(held, sets, potting_heroes);
}

template <PlacementSet Set>
std::vector<SetHero<Set>> QuestSelection::sort_heroes_by_quest(
    const std::vector<const SetHero<Set>*>& heroes, QuestSets<Set>& sets,
    const HeroIds& potting_heroes) const {
  using Hero = SetHero<Set>;
  struct Keyed {
    std::int64_t stamina;
    std::uint64_t id;
    const Hero* hero;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(heroes.size());
  for (const Hero* hero : heroes) {
    const auto& map = hero_map(*hero);
    keyed.push_back({calculate_current_stamina(map), selection_detail::hero_id(map), hero});
  }
  const auto potting = [&](const Keyed& entry) {
    return std::find(potting_heroes.begin(), potting_heroes.end(), entry.id) !=
           potting_heroes.end();
  };
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::pair(a.stamina, a.id) < std::pair(b.stamina, b.id);
  });
  std::vector<Keyed> unplaced;
  for (const auto& entry : keyed) {
    const auto chain = selection_detail::hero_chain(hero_map(*entry.hero));
    if (!place_into_profession_quest(*entry.hero, chain, sets, true, potting(entry))) {
      unplaced.push_back(entry);
    }
  }
  std::stable_sort(unplaced.begin(), unplaced.end(), [](const Keyed& a, const Keyed& b) {
    return a.stamina != b.stamina ? a.stamina > b.stamina : a.id < b.id;
  });
  std::vector<Hero> left_over;
  for (const auto& entry : unplaced) {
    const auto chain = selection_detail::hero_chain(hero_map(*entry.hero));
    if (!place_into_profession_quest(*entry.hero, chain, sets, false, potting(entry))) {
      logger_.warning("WARNING: Failed to place Hero {} into Quest Set!", entry.id);
      left_over.push_back(*entry.hero);
    }
  }
  return left_over;
}

}  // namespace qel
