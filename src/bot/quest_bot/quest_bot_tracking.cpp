// Which quests the wallet is on, which of them are due, and the busy and stamina marks.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "bot/quest_bot/quest_bot.hpp"
#include "realms/interfaces/duel_records.hpp"  // id_list_text
#include "realms/realms.hpp"

namespace qel {
namespace {

// The kind a hero's current quest stands for on its chain.
const quests::QuestKind* current_kind(const WalletHero& hero) {
  // Gives null when the hero's current quest matches no known kind; both callers test for that.
  return QuestSelection::get_by_current_quest_address(
      hero.chain, selection_detail::current_quest(hero.record.json()));
}

}  // namespace

// Reads the wallet's active quests from each quest core, brings the tracked quests in line with
// them, and returns a busy set for each quest of a known kind.
QuestSetMap QuestBot::lookup_active_quests(WalletPass& pass) {
  logger.info("Checking for active quests");
  // Marks from an earlier pass are cleared first. update_hero_current_quests and
  // update_heroes_for_hunts set them anew, so they have to run after this method.
  for (auto& hero : pass.heroes) hero.bot.current_action.reset();

  TrackedQuests& tracked = active_quests_by_address[pass.wallet];
  // Starts as all tracked ids. Each one found active is struck out, and what remains at the end is
  // gone from the chain.
  std::vector<eth::uint256> existing = tracked.ids();
  logger.info("\tExisting Hero Quests: {}", id_list_text(existing));

  QuestSetMap busy;
  for (const auto* core : quest_cores()) {
    const Chain chain = core->chain();
    auto active = quests::read_active_quests(*core, core->name(), chain_data_of(pass, chain));
    std::vector<eth::uint256> seen;
    for (auto& quest : active) {
      // Guards against a quest listed twice by one core, which would otherwise fill two busy sets
      // with the same heroes.
      if (std::find(seen.begin(), seen.end(), quest.id) != seen.end()) continue;
      seen.push_back(quest.id);
      const QuestKind* kind = QuestSelection::get(quest, chain);
      quest.quest_class = kind;
      if (tracked.contains(quest.id)) {
        std::erase(existing, quest.id);  // the tracked record keeps its start gas
      } else {
        logger.info("\tFound Quest {} ({}), tracking for completion", eth::to_decimal(quest.id),
                    quest.quest_name(core->name()));
        // Passed without a move because the quest's heroes are still read below.
        tracked.track(quest);
      }
      if (kind == nullptr) continue;  // token mining: tracked, but no set to fill
      std::vector<HeroRecord> records;
      for (const auto& hero_id : quest.heroes) {
        // Heroes that are not in the wallet's map are left out of the set.
        if (const auto* hero = pass.heroes.find(hero_id)) records.push_back(hero->record);
      }
      // The set stems from the chain and not from the settings, so it gets an empty configuration.
      QuestSetConfig set(nlohmann::ordered_json::object(), /*set_busy=*/true);
      set.set_hero_data(std::move(records));
      busy.sets_of(*kind).push_back(std::move(set));
    }
  }
  // Done only after all cores were read: an id missing from one core may belong to another.
  for (const auto& quest_id : existing) {
    logger.info("\tQuest {} no longer active, removed from tracking", eth::to_decimal(quest_id));
    tracked.erase(quest_id);
  }
  return busy;
}

// Lists the tracked quests that can be completed now, refreshing each one's kind from its first
// hero on the way. A quest whose first hero the wallet does not hold is passed over.
std::vector<DueQuest> QuestBot::find_completed_quests(WalletPass& pass) {
  logger.info("Checking for completed quests");
  std::vector<DueQuest> due;
  for (auto& quest : active_quests_by_address[pass.wallet]) {
    // Without heroes there is no front element to read.
    if (quest.heroes.empty()) continue;
    const WalletHero* first = pass.heroes.find(quest.heroes.front());
    if (first == nullptr) continue;
    // The game API may lag behind the chain: the kind read from the core stays when the
    // hero's current quest names none.
    if (const QuestKind* kind = current_kind(*first)) quest.quest_class = kind;
    if (!quest.ready_to_complete()) continue;
    due.push_back(DueQuest{quest.quest_class, quest});
    logger.info("\tFound Quest {} ({}), ready to be completed", eth::to_decimal(quest.id),
                quest.quest_name("None"));
  }
  return due;
}

// Sets or clears the busy mark of heroes on tracked quests according to their API records. A hero
// whose record names no known quest counts as free even though its quest is still tracked.
void QuestBot::update_hero_current_quests(const TrackedQuests& tracked, HeroMap& heroes) {
  for (const auto& quest : tracked) {
    for (const auto& hero_id : quest.heroes) {
      WalletHero* hero = heroes.find(hero_id);
      if (hero == nullptr) continue;
      const QuestKind* kind = current_kind(*hero);
      if (kind == nullptr) {
        hero->bot.current_action.reset();
      } else {
        hero->bot.current_action.emplace(kind);
      }
    }
  }
}

void QuestBot::update_heroes_for_hunts(WalletPass& pass) {
  const GameRealm* realm = Realms::get_realm_by_chain(Chain::QelChain);
  if (realm == nullptr || realm->hunts().address().empty()) return;  // no void hunts there
  // Replaces any quest mark the hero already had, so a hero on a hunt is busy whatever its current
  // quest says.
  for (const auto& [hero_id, hunt] : realm->hunts().get_hero_hunts(pass.wallet)) {
    if (WalletHero* hero = pass.heroes.find(hero_id)) hero->bot.current_action.emplace(hunt);
  }
}

// Needs the busy marks in place first. A busy hero gets 0 whatever its record holds, so its
// stamina is never taken as available.
void QuestBot::calculate_current_stamina(HeroMap& heroes) {
  for (auto& hero : heroes) {
    hero.bot.current_stamina =
        hero.bot.busy() ? 0 : QuestSelection::calculate_current_stamina(hero.record.json());
  }
}

}  // namespace qel
