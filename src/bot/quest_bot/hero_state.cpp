/*
 * Holds the wallet's heroes for one pass in a vector that keeps their order, with an index from id
 * to vector position for lookups. Construction reads the id and chain from each record, and every
 * find overload ends in the same index lookup. The map offers no way to add or remove heroes
 * later, so the positions stay valid.
 */
#include "bot/quest_bot/hero_state.hpp"

#include <limits>

#include "bot/quest_bot/quest_selection.hpp"

namespace qel {

std::string action_text(const HeroAction& action) {
  if (const auto* kind = std::get_if<const quests::QuestKind*>(&action)) return (*kind)->name();
  if (const auto* address = std::get_if<std::string>(&action)) return *address;
  return std::string(hunt_id_name(std::get<HuntId>(action)));
}

HeroMap::HeroMap(std::vector<HeroRecord> heroes) {
  heroes_.reserve(heroes.size());
  for (auto& record : heroes) {
    const HeroId id = selection_detail::hero_id(record.json());
    const Chain chain = selection_detail::hero_chain(record.json());
    if (auto* held = find(id)) {
      // A repeated id reuses its slot, so ids 7, 9, 7 give the order 7, 9 with the last record of
      // 7.
      held->chain = chain;
      held->record = std::move(record);
      continue;
    }
    // The size before the push is the new hero's position, so this must come before push_back.
    index_.emplace(id, heroes_.size());
    heroes_.push_back(WalletHero{id, chain, std::move(record), {}});
  }
}

WalletHero* HeroMap::find(HeroId id) noexcept {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : &heroes_[found->second];
}

const WalletHero* HeroMap::find(HeroId id) const noexcept {
  return const_cast<HeroMap*>(this)->find(id);
}

WalletHero* HeroMap::find(const eth::uint256& id) noexcept {
  // Narrowing without this check could make a huge id match an unrelated hero.
  const auto small = small_hero_id(id);
  return small ? find(*small) : nullptr;
}

const WalletHero* HeroMap::find(const eth::uint256& id) const noexcept {
  return const_cast<HeroMap*>(this)->find(id);
}

std::vector<HeroId> HeroMap::ids() const {
  std::vector<HeroId> ids;
  ids.reserve(heroes_.size());
  for (const auto& hero : heroes_) ids.push_back(hero.id);
  return ids;
}

std::vector<HeroRecord> HeroMap::records() const {
  std::vector<HeroRecord> records;
  records.reserve(heroes_.size());
  for (const auto& hero : heroes_) records.push_back(hero.record);
  return records;
}

std::optional<HeroId> small_hero_id(const eth::uint256& id) noexcept {
  if (id > eth::uint256(std::numeric_limits<HeroId>::max())) return std::nullopt;
  return static_cast<HeroId>(id);
}

}  // namespace qel
