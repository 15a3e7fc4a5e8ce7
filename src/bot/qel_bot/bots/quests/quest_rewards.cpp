// A completed quest's rewards: named, recorded per hero and handed to the reward hook.

#include <fmt/format.h>

#include <cmath>

#include "qel_bot/bots/quests/quest_bot.hpp"
#include "qel_bot/bots/quests/quest_result_list.hpp"
#include "qel_realms/realms.hpp"
#include "support/clock.hpp"

namespace qel {

// Replaces contract addresses with token names and raw amounts with decoded ones. Without a realm
// for the chain no token is found, so each entry that is not skipped is logged and kept as it was.
void QuestBot::clean_rewards(QuestSummary& summary, Chain chain) const {
  const GameRealm* realm = Realms::get_realm_by_chain(chain);
  for (auto& result : summary.results) {
    // Built apart and swapped in after the loop, because the loop still reads the old map.
    quests::RewardMap cleaned;
    for (const auto& [address, amount] : result.rewards().entries()) {
      if (selection_detail::is_no_quest(address)) continue;
      const auto token =
          realm == nullptr ? std::nullopt : realm->info().get_token_by_contract_address(address);
      const eth::uint256* raw = amount.whole();
      if (!token || raw == nullptr) {
        logger.warning("WARNING: Unknown reward address: {}", address);
        cleaned.set(address, amount);
        continue;
      }
      cleaned.set(token->name(), token->decode_amount(*raw));
    }
    result.set_rewards(std::move(cleaned));
  }
}

void QuestBot::_process_quest_rewards(QuestSummary& summary, const RewardContext& context) {
  clean_rewards(summary, context.chain);
  // Read once, so that all heroes of the quest share one timestamp; the fraction is cut, 12.9 to
  // 12.
  const auto timestamp =
      static_cast<std::int64_t>(std::floor(support::current_clock().unix_time()));
  for (auto& result : summary.results) {
    result.block_number = summary.block_number;
    result.timestamp = timestamp;
    result.quest_name = context.quest->quest_name(context.kind->name());
  }
  // Without a writer the summary is still cleaned and stamped in place for the caller.
  if (context.rewards_writer != nullptr) {
    _write_quest_rewards(*context.rewards_writer, QuestResultList(summary.results));
  }
}

}  // namespace qel
