// Void hunts: the configured parties set out once all three heroes are free, rested, off
// cooldown and on the hunt's chain. Hunts take no gas gate: they go out at the price last
// refreshed in the pass, raised by the hunts building.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bot/quest_bot/hunt_party.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "realms/realms.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

std::string id_list(const std::vector<HeroId>& ids) {
  return fmt::format("[{}]", fmt::join(ids, ", "));
}

// Reads when each entered hero may join its hunt kind, per realm, in one call per kind.
void read_available_times(const std::vector<HuntConfig>& hunts, HeroMap& heroes) {
  std::map<std::pair<std::string, HuntId>, std::vector<HeroId>> entered;
  // The map alone would give the groups in sorted order; this list keeps the order in which they
  // first appear in the configuration.
  std::vector<std::pair<std::string, HuntId>> order;
  for (const auto& hunt : hunts) {
    for (const HeroId id : hunt.get_hero_ids()) {
      WalletHero* hero = heroes.find(id);
      if (hero == nullptr) continue;
      // A hero outside both realms is never in reach of a hunt.
      if (Realms::get_realm_by_chain(hero->chain) == nullptr) {
        hero->bot.hunt_ready_at[hunt.get_id()] = HuntInterface::kNeverAvailable;
        continue;
      }
      const std::pair key{std::string(hero->chain.abbreviation()), hunt.get_id()};
      // This test has to precede entered[key], which creates the key and would make it look
      // already known. A hero named by two hunts of one kind is listed twice, and its time is then
      // written twice.
      if (!entered.contains(key)) order.push_back(key);
      entered[key].push_back(id);
    }
  }
  // These codes must equal the abbreviations used as keys above, because a group under another
  // code would never be read.
  for (const char* code : {"CV", "SD"}) {
    const GameRealm* realm = Realms::get_realm_by_name(code);
    for (const auto& key : order) {
      if (key.first != code) continue;
      const auto& ids = entered[key];
      const std::vector<eth::uint256> chain_ids(ids.begin(), ids.end());
      const auto times = realm->hunts().get_hero_available_times(key.second, chain_ids);
      // The second bound covers an answer shorter than the question. Heroes past its end get no
      // time here, and a hero with no time counts as never available when its party is checked.
      for (std::size_t i = 0; i < ids.size() && i < times.size(); ++i) {
        // The 256-bit time is capped at kNeverAvailable before it is narrowed, so an oversized
        // value turns into never instead of wrapping to an early time. The lookup finds its hero
        // because only heroes found in the map were grouped.
        heroes.find(ids[i])->bot.hunt_ready_at[key.second] =
            static_cast<std::int64_t>(times[i] > eth::uint256(HuntInterface::kNeverAvailable)
                                          ? HuntInterface::kNeverAvailable
                                          : static_cast<std::uint64_t>(times[i]));
      }
    }
  }
}

}  // namespace

// Parties are first cut down to those the wallet owns completely, then times are read, and then
// each party is judged and sent. An unready party still gets its stamina and cooldown logged, so
// the log shows why it stays home.
void QuestBot::check_for_hunts_to_start(WalletPass& pass) {
  const auto hunts = pass.config.get_hunt_config();
  if (!hunts.empty()) logger.info("Checking Hunts:");
  // These pointers refer to elements of hunts, which is const and lives until the method returns.
  std::vector<const HuntConfig*> valid;
  for (const auto& hunt : hunts) {
    bool owned = true;
    for (const HeroId id : hunt.get_hero_ids()) owned = owned && pass.heroes.contains(id);
    if (owned) valid.push_back(&hunt);
  }
  if (valid.empty()) support::out_line("\tNo Hunts");
  // Times are read for all hunts, not just the valid ones, so owned heroes of an incomplete party
  // get theirs too.
  read_available_times(hunts, pass.heroes);

  const std::int64_t now = QuestSelection::now();
  for (const HuntConfig* hunt : valid) {
    const HuntId kind = hunt->get_id();
    const Chain hunt_chain = hunt->get_chain();
    const auto party = hunt->get_hero_ids();
    // The status gathers over the whole party. The loop does not stop at the first unready hero,
    // because the lines below list stamina and cooldown for each one.
    PartyStatus status;
    for (const HeroId id : party) {
      const WalletHero& hero = *pass.heroes.find(id);
      const auto at = hero.bot.hunt_ready_at.find(kind);
      // A hero with no recorded time for this kind is entered as never available, which is the
      // cautious choice.
      add_hunter(status,
                 Hunter{hero.bot.busy(), hero.bot.current_stamina,
                        at == hero.bot.hunt_ready_at.end()
                            ? static_cast<std::int64_t>(HuntInterface::kNeverAvailable)
                            : at->second},
                 now);
      // Once the party is unready the chain test is skipped for this hero, so no chain warning is
      // raised or cleared for it.
      if (!status.ready) continue;
      // This text is also the key of the warning: send_once and clear_warning must receive the
      // same words, or the warning would not be lifted when the hero comes to the right chain.
      const std::string text = fmt::format("Cannot start {} Hunt, Hero {} is in {}", hunt_chain, id,
                                           hero.chain.abbreviation());
      if (hero.chain != hunt_chain) {
        logger.warning("\tWARNING: {}", text);
        send_once(text, pass.webhook);
        status.ready = false;
      } else {
        clear_warning(text);
      }
    }
    logger.info("\tHeroes: {}", id_list(party));
    logger.info("\t\tStamina: {}", fmt::join(status.stamina, ", "));
    logger.info("\t\tCooldown: {}", fmt::join(status.cooldown, ", "));
    if (!status.ready) continue;
    const GameRealm* realm = Realms::get_realm_by_chain(hunt_chain);
    if (realm == nullptr) continue;

    // Pets are fed only when the party is otherwise ready to leave, so no treats go to heroes that
    // stay.
    if (pass.treat_type) feed_pets(pass, party);
    const std::vector<eth::uint256> chain_ids(party.begin(), party.end());
    stop_point();
    const auto started = realm->hunts().start_hunt_with_items(chain_data_of(pass, hunt_chain), kind,
                                                              chain_ids, hunt->get_items());
    // The contract's error is left out of this text because it serves as the key. A changed error
    // for the same party is logged again but not sent again until a start without error clears the
    // warning.
    const std::string text = "Cannot Start Hunt with Heroes " + id_list(party);
    if (!started.error.empty()) {
      const std::string line = "\t\tWARNING: " + text + ": " + started.error;
      logger.warning("{}", line);
      if (warnings.add(text)) send_msg(line, pass.webhook);
    } else {
      clear_warning(text);
    }
    // The id is tested apart from the error, so an answer that carries both has both reported.
    if (started.hunt_id != 0) {
      logger.info("\t\t\tHunt Started, ID: {}", eth::to_decimal(started.hunt_id));
    }
  }
}

}  // namespace qel
