// One wallet pass of the quest bot, step by step.

#include <nlohmann/json.hpp>

#include <functional>

#include "bot/quest_bot/quest_bot.hpp"
#include "game/heroes/heroes.hpp"
#include "realms/realms.hpp"

namespace qel {

// All steps work on one WalletPass and hand results on through it, which makes their order part of
// the logic. Quests, meditations and hunts are marked on the heroes before stamina and level-ups
// are judged, and meditations start before quest sets so that those heroes are already taken.
void QuestBot::_run_per_wallet_loop(const std::string& wallet_address) {
  stop_point();
  auto started = begin_wallet_pass(wallet_address);
  if (!started) return;
  // The steps capture this reference, so started must live until the last of them has run.
  WalletPass& pass = *started;

  // Each step begins at a stop point: a stop request ends the pass between two of them (and
  // the steps that send ask again before each transaction).
  const std::function<void()> steps[] = {
      [&] { pass.quest_sets = lookup_active_quests(pass); },
      [&] { get_quest_sets(pass); },
      [&] { pass.due = find_completed_quests(pass); },
      [&] { lookup_active_auctions(pass); },

      [&] { update_hero_current_quests(active_quests_by_address[pass.wallet], pass.heroes); },
      [&] { update_heroes_for_meditation(pass); },
      [&] { update_heroes_for_hunts(pass); },
      [&] { calculate_current_stamina(pass.heroes); },

      [&] { check_xp(pass); },
      [&] { check_summoning_cooldowns(pass); },
      [&] { perform_meditations(pass); },

      [&] { start_quest_sets(pass); },
      [&] { complete_due_quests(pass); },

      [&] { create_hero_crystals(pass); },
      [&] { check_for_inventory_to_sell(pass); },
      [&] { check_for_hunts_to_start(pass); },
      [&] { check_duels(pass); },
  };
  // Nothing is caught here: an exception from one step leaves the method and the later steps of
  // this wallet do not run.
  for (const auto& step : steps) {
    stop_point();
    step();
  }
}

// An empty result means there is nothing to do for the wallet, and the caller then runs no step.
// The start is announced before the heroes are read, so it goes out even for a wallet without any.
std::optional<WalletPass> QuestBot::begin_wallet_pass(const std::string& wallet_address) {
  (void)active_quests_by_address[wallet_address];
  (void)active_auctions_by_address[wallet_address];

  WalletPass pass;
  pass.wallet = wallet_address;
  pass.config = get_bot_config(wallet_address);
  pass.webhook = pass.config.get_webhook_url();
  announce_start(pass.webhook);

  auto heroes =
      Realms::get_summarized_heroes_by_user(wallet_address, {"currentQuest", "staminaFullAt"});
  // A failed read and an empty wallet are treated alike.
  if (!heroes || heroes->empty()) return std::nullopt;
  logger.info("Found {} heroes", heroes->size());
  for (auto& hero : *heroes) add_xp_required_for_next_level(hero);
  // The copy must be taken before the move on the next line, which leaves the source without
  // dependable contents. Both follow the experience step, so the list and the map carry the same
  // additions.
  pass.hero_list = *heroes;
  pass.heroes = HeroMap(std::move(*heroes));

  pass.tavern_sales = pass.config.get_tavern_sales_config();
  pass.ignore_heroes = pass.config.get_ignore_hero_list();
  pass.hunting_heroes = pass.config.get_all_hunting_hero_ids();
  pass.treat_type = pass.config.get_pet_treat_type();
  pass.summoning_sets = pass.config.get_summoning_sets();
  pass.leveling = pass.config.get_hero_leveling_config();
  for (const auto& code : pass.config.get_realm_names()) {
    pass.chains.push_back(Chain::from_abbreviation(code));
  }
  // The ignored and the hunting heroes are joined without removing duplicates, so an id in both
  // lists appears twice.
  pass.accounted = pass.ignore_heroes;
  pass.accounted.insert(pass.accounted.end(), pass.hunting_heroes.begin(),
                        pass.hunting_heroes.end());
  return pass;
}

}  // namespace qel
