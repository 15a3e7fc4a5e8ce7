// Starting the quest sets: each set's heroes, their readiness, the gas gate and the start.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "bot/quest_bot/quest_bot.hpp"

namespace qel {
namespace {

std::string start_id_list(const QuestBot::HeroIds& ids) {
  return fmt::format("[{}]", fmt::join(ids, ", "));
}

// Widens the ids to the 256-bit values that the quest kind's start call takes.
std::vector<eth::uint256> start_chain_ids(const QuestBot::HeroIds& ids) {
  std::vector<eth::uint256> values;
  values.reserve(ids.size());
  for (const HeroId id : ids) values.emplace_back(id);
  return values;
}

// A set hero is listed in the tavern while its record has a sale price.
bool listed_for_sale(const HeroRecord& record) {
  const auto found = record->find("salePrice");
  return found != record->end() && found->is_number() && found->get<double>() != 0.0;
}

}  // namespace

// Takes each set from its hero list to a started quest. The order of the steps carries meaning:
// potions come before the readiness check so that regained stamina counts, the sale step needs the
// readiness result, and pets are fed only once the set is ready and has gas.
void QuestBot::start_quest_sets(WalletPass& pass) {
  for (const auto& [kind, sets] : pass.quest_sets) {
    logger.info("{}: {} sets:", kind->name(), sets.size());
    for (const auto& set : sets) {
      std::int64_t target = set.get_target_stamina();
      // A target of 0 means the set names none of its own, and the quest kind's default applies.
      if (target == 0) target = QuestSelection::get_target_stamina(*kind);
      HeroIds hero_ids = get_quest_heroes(*kind, set, pass.heroes);
      const bool automated = pass.automates(kind->chain());
      if (set.is_stam_pot_enabled() && automated) apply_stam_pot(pass, hero_ids);
      // The check is the left operand so that the heroes' states are logged even on a chain that
      // is not automated. Such a chain always yields not ready.
      const bool ready = check_hero_ready(target, hero_ids, pass.heroes) && automated;
      // Called for waiting sets too, since that is when their heroes are put on sale. The list
      // that comes back may be shorter or empty, hence the test that follows.
      hero_ids = update_hero_sales(pass, std::move(hero_ids), ready);
      if (!ready || hero_ids.empty()) continue;
      if (!got_gas(pass.wallet, kind->chain())) continue;  // tried again in a later pass
      if (pass.treat_type) feed_pets(pass, hero_ids);
      start_quest(pass, *kind, target, hero_ids);
    }
  }
}

// Keeps the set's heroes that the wallet owns and that are on the quest's chain. It also marks
// listed heroes in the shared map, which update_hero_sales relies on, so it has to run first.
QuestBot::HeroIds QuestBot::get_quest_heroes(const QuestKind& kind, const QuestSetConfig& quest_set,
                                             HeroMap& heroes) const {
  HeroIds kept;
  for (const HeroId id : quest_set.get_hero_list()) {
    WalletHero* hero = heroes.find(id);
    if (hero == nullptr) {
      logger.warning("WARNING: Hero {} not owned!", id);
      continue;
    }
    if (hero->chain != kind.chain()) {
      logger.warning("WARNING: Hero {} is on {}, {} requires {}", id, hero->chain.name(),
                     kind.name(), kind.chain().name());
      continue;
    }
    kept.push_back(id);
    // The mark is only ever set here, not cleared.
    if (listed_for_sale(hero->record)) hero->bot.for_sale = true;
  }
  return kept;
}

// One hero that is not ready holds back the whole set, yet the loop goes on so that the log shows
// everybody's state. An empty list counts as ready; start_quest_sets stops it by its own test for
// empty lists.
bool QuestBot::check_hero_ready(std::int64_t target_stamina, const HeroIds& hero_ids,
                                const HeroMap& heroes) const {
  logger.info("\tHeroes: {}", start_id_list(hero_ids));
  bool ready = true;
  std::vector<std::string> statuses;
  for (const HeroId id : hero_ids) {
    const WalletHero* hero = heroes.find(id);
    if (hero == nullptr) {
      ready = false;
      continue;
    }
    // Tested before stamina because calculate_current_stamina gives busy heroes 0, which would
    // otherwise be logged as a shortage.
    if (hero->bot.busy()) {
      statuses.emplace_back("Busy");
      ready = false;
    } else if (hero->bot.current_stamina < target_stamina) {
      // With a target of 25, a hero at 20 is logged as "20/25".
      statuses.push_back(fmt::format("{}/{}", hero->bot.current_stamina, target_stamina));
      ready = false;
    } else {
      statuses.emplace_back("Ready");
    }
  }
  logger.info("\t\tStamina: {}", fmt::join(statuses, ", "));
  return ready;
}

// Sends the start transaction and tracks the quest it returns. An exception or an empty result
// leaves nothing tracked, and the set can be tried again in a later pass.
void QuestBot::start_quest(WalletPass& pass, const QuestKind& kind, std::int64_t target_stamina,
                           const HeroIds& hero_ids) {
  if (hero_ids.empty()) return;
  stop_point();
  ChainData& context = chain_data_of(pass, kind.chain());
  // Whole division drops the remainder: a target of 25 gives 5 attempts, and so does 27.
  const int attempts = static_cast<int>(target_stamina / 5);
  const std::string& name = kind.name();
  std::optional<QuestInfo> quest;
  try {
    update_gas_for_chain(context, /*force=*/true);
    logger.info("\t\tStarting {}, Heroes: {}", name, start_id_list(hero_ids));
    quest = kind.start(context, start_chain_ids(hero_ids), attempts);
  } catch (const std::exception& error) {
    logger.exception(fmt::format("Failed to Start Quest: {}", name), error);
    return;
  }
  if (!quest) {
    logger.warning("WARNING: Failed to start quest!");
    return;
  }
  // The kind is filled in only when the start call did not name one itself.
  if (quest->quest_class == nullptr) quest->quest_class = &kind;
  // A failed check is only a warning. The start call did return a quest, so it is tracked below
  // regardless of how far the API lags.
  if (!_verify_quest(hero_ids, kind, QuestCheck::started).first) {
    logger.warning("WARNING: Failed to verify Quest started via API");
  }
  logger.info("\t\t\tID: {}", eth::to_decimal(quest->id));
  // The quest is moved away here, so its id has to be logged before this line.
  active_quests_by_address[pass.wallet].track(std::move(*quest));
}

}  // namespace qel
