// Completing the due quests: the power-up users of their realms, the completion, its check
// through the game API and the rewards.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "bot/quest_bot/quest_bot.hpp"
#include "game/heroes/heroes.hpp"
#include "realms/realms.hpp"

namespace qel {
namespace {

// The re-read experience is at the level's maximum.
bool at_max_xp(const HeroRecord& hero) {
  const auto& xp = hero->find("xp");
  const auto& needed = hero->find("xp_needed");
  // A missing or non-numeric field counts as not at the maximum, so get is reached only with two
  // numbers.
  if (xp == hero->end() || needed == hero->end() || !xp->is_number() || !needed->is_number()) {
    return false;
  }
  return xp->get<double>() == needed->get<double>();
}

}  // namespace

void QuestBot::complete_due_quests(WalletPass& pass) {
  if (pass.due.empty()) return;
  // Read once before the first completion and shared by the whole loop, so each quest is valued
  // against the same lists.
  const PowerUpUsers power_ups = read_power_up_users(pass);
  for (const auto& due : pass.due) {
    if (due.kind == nullptr) {
      // A quest the bot cannot name (begun elsewhere, of a kind it does not run) is the
      // player's to complete; it stays tracked until it leaves the core.
      logger.info("\tQuest {} is of no kind the bot runs, left to the player",
                  eth::to_decimal(due.quest.id));
      continue;
    }
    const Chain chain = due.kind->chain();
    // A skipped quest is not erased from the tracked quests, so skipping does not lose it.
    if (!pass.automates(chain) || !got_gas(pass.wallet, chain)) continue;
    complete_quest(pass, due, power_ups);
  }
}

PowerUpUsers QuestBot::read_power_up_users(const WalletPass& pass) const {
  std::vector<const GameRealm*> realms;
  for (const auto& due : pass.due) {
    if (due.kind == nullptr) continue;
    const GameRealm* realm = Realms::get_realm_by_chain(due.kind->chain());
    // Several due quests can share a realm; listing it once avoids repeated reads and duplicate
    // heroes. Three quests over two realms cause two rounds of reads.
    if (realm != nullptr && std::find(realms.begin(), realms.end(), realm) == realms.end()) {
      realms.push_back(realm);
    }
  }
  PowerUpUsers users;
  using PowerUp = RealmPowerUps::PowerUp;
  for (const GameRealm* realm : realms) {
    const auto quick =
        realm->power_ups().get_heroes_using_powerup(pass.wallet, PowerUp::QuickStudy);
    const auto rapid =
        realm->power_ups().get_heroes_using_powerup(pass.wallet, PowerUp::RapidRenewal);
    users.quick_study.insert(users.quick_study.end(), quick.begin(), quick.end());
    users.rapid_renewal.insert(users.rapid_renewal.end(), rapid.begin(), rapid.end());
  }
  return users;
}

// Completes on chain first, then checks through the game API, then handles rewards, and stops
// tracking last. The caller must have ruled out a null kind, as it is dereferenced at once.
void QuestBot::complete_quest(WalletPass& pass, const DueQuest& due,
                              const PowerUpUsers& power_ups) {
  const QuestKind& kind = *due.kind;
  stop_point();
  ChainData& context = chain_data_of(pass, kind.chain());
  const std::string label = to_wallet_name(context);
  // A copy of its own, which the completion and the reward context below both work on.
  QuestInfo quest = due.quest;
  const std::string quest_id = eth::to_decimal(quest.id);
  const std::string name = quest.quest_name(kind.name());
  TrackedQuests& tracked = active_quests_by_address[pass.wallet];
  logger.info("{} Completing Quest {}: {}", label, quest_id, name);

  std::optional<QuestSummary> summary;
  try {
    update_gas_for_chain(context, /*force=*/true);
    summary = kind.complete(context, quest);
  } catch (const std::exception& error) {
    logger.exception(fmt::format("Failed to Complete Quest {}: {}", quest_id, name), error);
    // The core no longer knows the quest: nothing is left to complete.
    if (std::string_view(error.what()).find("not questing") != std::string_view::npos) {
      tracked.erase(quest.id);
    }
    return;
  }

  HeroIds hero_ids;
  for (const auto& hero : quest.heroes) {
    // Ids past 64 bits are left out, as the game API check takes only small ids.
    if (const auto id = small_hero_id(hero)) hero_ids.push_back(*id);
  }
  auto [verified, heroes] = _verify_quest(hero_ids, kind, QuestCheck::completed);
  // The context points at locals and at data of the pass, so it must not outlive this call. The
  // writer starts as null and is filled in below if the wallet has one.
  RewardContext rewards{&kind,   &quest,          kind.chain(), label, pass.webhook,
                        nullptr, &pass.hero_list, &power_ups,   {}};
  for (auto& hero : heroes) {
    // Must run before at_max_xp, which compares against xp_needed and answers false without it.
    add_xp_required_for_next_level(hero);
    if (at_max_xp(hero)) rewards.xp_capped.push_back(selection_detail::hero_id(hero.json()));
  }
  // A failed check only warns: the completion itself did not throw, so the rewards are still
  // processed and the quest is untracked.
  if (!verified) logger.warning("WARNING: Failed to verify Quest {} completed via API", quest_id);

  if (summary) {
    if (const auto writer = rewards_writer.find(pass.wallet); writer != rewards_writer.end()) {
      rewards.rewards_writer = writer->second.get();
    }
    _process_quest_rewards(*summary, rewards);
  }
  tracked.erase(quest.id);
}

}  // namespace qel
