/*
 * Fetches the listed heroes through the shared hero list query and returns its result unchanged.
 */
#include "realms/interfaces/quest.hpp"

namespace qel {

std::optional<std::vector<HeroRecord>> QuestInterface::get_quests_from_hero_list(
    const std::vector<gql::QueryId>& hero_id_list, GraphQlInterface::Timeout timeout) {
  return GraphQlInterface::Hero::get_list(hero_id_list, timeout);
}

}  // namespace qel
