// The check through the game API that a start or a completion shows on the heroes.

#include <nlohmann/json.hpp>

#include <chrono>

#include "bot/quest_bot/quest_bot.hpp"
#include "realms/realms.hpp"
#include "support/clock.hpp"

namespace qel {
namespace {

// Tells whether a hero's record reflects the change waited for: no quest at all after a
// completion, or exactly this kind after a start.
bool shows(const HeroRecord& hero, const quests::QuestKind& kind, QuestBot::QuestCheck check) {
  try {
    const auto address = selection_detail::current_quest(hero.json());
    if (check == QuestBot::QuestCheck::completed) return selection_detail::is_no_quest(address);
    return QuestSelection::get_by_current_quest_address(kind.chain(), address) == &kind;
  } catch (const std::exception&) {
    return false;  // a record the API has not filled in yet
  }
}

}  // namespace

// Polls until the first hero's record shows the expected state. The records of the last read are
// returned in either case, so the flag has to be checked before they are relied on.
std::pair<bool, std::vector<HeroRecord>> QuestBot::_verify_quest(const HeroIds& hero_ids,
                                                                 const QuestKind& kind,
                                                                 QuestCheck check) {
  // The first id is read below, which needs a list that is not empty.
  if (hero_ids.empty()) return {false, {}};
  const std::vector<gql::QueryId> query_ids(hero_ids.begin(), hero_ids.end());
  auto& clock = support::current_clock();
  const auto deadline = clock.monotonic() + std::chrono::duration_cast<support::Clock::Duration>(
                                                std::chrono::duration<double>(kVerifySeconds));
  const auto step = std::chrono::duration<double>(kVerifyStepSeconds);
  std::vector<HeroRecord> heroes;
  while (true) {
    heroes = Realms::get_heroes_from_list(query_ids);
    for (const auto& hero : heroes) {
      // Only the first hero is examined, as all of them share one quest. It is searched by id, so
      // the order of the API's answer does not matter.
      if (selection_detail::hero_id(hero.json()) != hero_ids.front()) continue;
      if (shows(hero, kind, check)) return {true, std::move(heroes)};
      // The hero was found but does not show the change yet, so the rest of the list cannot help
      // this round.
      break;
    }
    // Stops when another read would come after the deadline or when the wait is cut short.
    if (clock.monotonic() + step > deadline || !_wait(kVerifyStepSeconds)) {
      return {false, std::move(heroes)};
    }
  }
}

}  // namespace qel
