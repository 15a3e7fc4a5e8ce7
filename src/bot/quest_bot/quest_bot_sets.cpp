// The wallet's quest sets: the busy sets, the sets the settings assign, then the placement of
// every other hero, with the notices of heroes that no set could take.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "bot/quest_bot/quest_bot.hpp"

namespace qel {

// Makes a change that breaks the placement requirements fail the build here, by name, rather than
// inside a template.
static_assert(PlacementSet<QuestSetConfig>);

// Works in three steps that share the accounted list: heroes of the sets already in the pass are
// marked, then those the settings assign, and whatever is still unmarked goes to the general
// placement. The order matters, because a hero marked late would be placed a second time.
void QuestBot::get_quest_sets(WalletPass& pass) {
  for (const auto& [kind, sets] : pass.quest_sets) {
    for (const auto& set : sets) {
      for (const HeroId id : set.get_hero_list()) {
        // A repeated hero is only logged. It stays in both sets, but is entered once in the
        // accounted list.
        if (pass.is_accounted(id)) {
          logger.info("Hero {} found twice (Ignore)", id);
        } else {
          pass.accounted.push_back(id);
        }
      }
    }
  }
  // Harmony gets no configured sets, so its training and gardening settings are not applied here.
  for (const Chain chain : Chain::all()) {
    if (chain != Chain::Harmony) add_configured_sets(pass, chain);
  }

  std::vector<const HeroRecord*> unplaced;
  for (const auto& hero : pass.heroes) {
    // These point into the wallet's hero map, which must not change until the placement is done.
    if (!pass.is_accounted(hero.id)) unplaced.push_back(&hero.record);
  }
  // The selector adds its sets to the pass and hands back the heroes it found no room for.
  const auto left_over = quest_selector.sort_heroes_by_quest(
      unplaced, pass.quest_sets, pass.config.get_stam_pot_config().get_hero_list());
  note_full_sets(pass, left_over);
}

// Builds the sets the settings ask for on one chain: training by stat, then gardening by quest
// kind.
void QuestBot::add_configured_sets(WalletPass& pass, Chain chain) {
  // The configured heroes of this wallet and chain, in configured order; each is accounted for.
  const auto configured = [&](const std::vector<HeroId>& ids) {
    std::vector<const WalletHero*> heroes;
    for (const HeroId id : ids) {
      const WalletHero* hero = pass.heroes.find(id);
      // A hero of another chain is passed over without being marked, so that it stays available to
      // other steps.
      if (hero == nullptr || hero->chain != chain) continue;
      // Marked before the caller applies its own test. A hero refused for training is thus also
      // kept out of the general placement, as its warning says.
      pass.accounted.push_back(id);
      heroes.push_back(hero);
    }
    return heroes;
  };
  const auto add = [&](const QuestKind& kind, const std::vector<HeroRecord>& records) {
    if (records.empty()) return;
    QuestSelection::add_sets(QuestSelection::split_heroes_into_sets<QuestSetConfig>(kind, records),
                             kind, pass.quest_sets);
  };

  const auto training = pass.config.get_training_config();
  for (const auto stat : QelTypes::StatEnum::members()) {
    const QuestKind* kind = QuestSelection::get_training_quest(chain, stat);
    // The chain may have no training quest for this stat. The loop still runs then, marking the
    // heroes and giving the warnings, but no set is added.
    std::vector<HeroRecord> kept;
    for (const WalletHero* hero : configured(training.get_hero_list(stat))) {
      const std::string text =
          fmt::format("Hero {}'s {} is too high to Training Quest, hero will not be quested!",
                      hero->id, stat.name());
      // Only a stat above the maximum is refused; a hero exactly at it still trains.
      if (selection_detail::stat_value(hero->record.json(), stat) >
          QuestKind::get_max_stat_value()) {
        logger.warning("\t\tWARNING: {}", text);
        send_once(text, pass.webhook);
        continue;
      }
      // The text itself identifies the warning, so it must match the one given to send_once
      // exactly.
      clear_warning(text);
      kept.push_back(hero->record);
    }
    if (kind != nullptr) add(*kind, kept);
  }

  const auto gardening = pass.config.get_gardening_config();
  for (const auto* kind : QuestSelection::get_profession_quests(
           std::nullopt, chain, QelTypes::ProfessionEnum::Gardening)) {
    std::vector<HeroRecord> kept;
    // The hero lists are keyed by the quest kind's name.
    for (const WalletHero* hero : configured(gardening.get_hero_list(kind->name()))) {
      kept.push_back(hero->record);
    }
    add(*kind, kept);
  }
}

// Warns for each chain and profession with heroes left over, and clears the warning for every
// other pair, so the notice can be sent again if the sets fill up later.
void QuestBot::note_full_sets(WalletPass& pass, const std::vector<HeroRecord>& left_over) {
  const auto& contexts = get_chain_data_dict(pass.wallet);
  std::vector<std::string> notes;
  for (const auto& record : left_over) {
    const auto profession = selection_detail::dominant_profession(record.json());
    const auto context = contexts.find(selection_detail::hero_chain(record.json()));
    // A hero without a dominant profession, or on a chain the wallet has no context for, produces
    // no notice.
    if (!profession || context == contexts.end()) continue;
    notes.push_back(fmt::format("{} {}", to_wallet_name(context->second), profession->name()));
  }
  for (const auto& [chain, context] : contexts) {
    for (const auto profession : QelTypes::ProfessionEnum::members()) {
      const std::string note = fmt::format("{} {}", to_wallet_name(context), profession.name());
      const std::string text = note + " Sets Full, heroes will not be optimally quested!";
      // Several left-over heroes of one chain and profession yield equal notes, and so a single
      // message.
      if (std::find(notes.begin(), notes.end(), note) != notes.end()) {
        logger.warning("\t\tWARNING: {}", text);
        send_once(text, pass.webhook);
      } else {
        clear_warning(text);
      }
    }
  }
}

}  // namespace qel
