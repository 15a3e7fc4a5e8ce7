// Hero care before the quest starts: meditating heroes marked busy, level-up readiness and
// notices, generation-0 summoning cooldown notices, and the levelling meditations.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

#include "bot/quest_bot/care_fields.hpp"
#include "bot/quest_bot/care_tokens.hpp"
#include "bot/quest_bot/meditation_text.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "common/chain/addresses.hpp"
#include "common/chain/chain.hpp"
#include "realms/realms.hpp"
#include "support/clock.hpp"

namespace qel {
namespace {

// Heroes above this level never level through the bot.
constexpr std::int64_t kMaxLevelingLevel = 19;
// A hero whose experience fell below this has levelled since its notice.
constexpr std::int64_t kLevelledXp = 2000;
// The summoning time of a hero the API gave none: far away, so never announced.
constexpr std::int64_t kNoSummonTime = 999999999999;

bool contains(const std::vector<HeroId>& ids, HeroId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Reads the hero's current quest every 5 s for up to 60 s until it is the expected address.
bool verify_current_quest(HeroId hero_id, const std::string& expected,
                          const std::function<bool(double)>& wait) {
  auto& clock = support::current_clock();
  // The deadline uses the monotonic clock, so a change of the system time neither shortens nor
  // stretches the check.
  const auto deadline =
      clock.monotonic() + std::chrono::duration_cast<support::Clock::Duration>(
                              std::chrono::duration<double>(QuestBot::kVerifySeconds));
  const auto step = std::chrono::duration<double>(QuestBot::kVerifyStepSeconds);
  while (true) {
    // The first read happens at once, before any waiting. A hero that cannot be read, or has no
    // text in currentQuest, counts as not there yet and is asked for again.
    const auto hero = Realms::get_quest_for_hero(gql::QueryId(hero_id));
    if (hero) {
      const auto quest = hero->json().find("currentQuest");
      // Hex addresses may differ in letter case because of checksums, so both sides are compared
      // in lower case.
      if (quest != hero->json().end() && quest->is_string() &&
          lower(quest->get<std::string>()) == lower(expected)) {
        return true;
      }
    }
    // No wait is begun that would end past the deadline. If reads took no time, they would fall at
    // 0, 5 and so on up to 60 seconds, 13 in all.
    if (clock.monotonic() + step > deadline || !wait(QuestBot::kVerifyStepSeconds)) return false;
  }
}

}  // namespace

// The meditating flag set here decides in perform_meditations whether a hero is to finish a
// meditation or begin one, so this has to run first. The circle's address is recorded as the
// current action, as for a meditation started later in the pass.
void QuestBot::update_heroes_for_meditation(WalletPass& pass) {
  for (const auto& [chain, context] : get_chain_data_dict(pass.wallet)) {
    if (chain == Chain::Harmony) continue;
    const GameRealm* realm = Realms::get_realm_by_chain(chain);
    if (realm == nullptr) continue;
    const auto [circle, meditations] = realm->wanderer().get_active_meditations(pass.wallet);
    for (const auto& meditation : meditations) {
      WalletHero* hero = pass.heroes.find(static_cast<HeroId>(meditation.hero_id));
      // An active meditation whose hero is not in this pass's map is passed over.
      if (hero == nullptr) continue;
      logger.info("{} Hero {} is Meditating", to_wallet_name(context), hero->id);
      hero->bot.meditating = true;
      hero->bot.current_action.emplace(circle);
    }
  }
}

// The result is ready_to_level_up, which perform_meditations acts on. outstanding_level_ids
// outlives the pass and remembers heroes already dealt with, so that the same notice is not sent
// each time.
void QuestBot::check_xp(WalletPass& pass) {
  for (auto& hero : pass.heroes) {
    const auto& record = hero.record.json();
    const std::int64_t level = required_hero_whole(record, "level");
    if (level > kMaxLevelingLevel) {
      hero.bot.ready_to_level_up = false;
      continue;
    }
    const std::int64_t xp = required_hero_whole(record, "xp");
    // Only an exact match counts as ready. A missing xp_needed equals no number, so such a hero is
    // not ready either.
    if (xp != hero_whole(record, "xp_needed")) {
      // The id is forgotten only on low experience: at 1500 the hero can be announced again at its
      // next level, while at 2500 of 3000 it stays remembered.
      if (xp < kLevelledXp) std::erase(outstanding_level_ids, hero.id);
      hero.bot.ready_to_level_up = false;
      continue;
    }
    const auto entry = pass.leveling.get_info(hero.id);
    if (!contains(outstanding_level_ids, hero.id)) {
      const std::string text =
          fmt::format("{} Hero {} Ready for level up!",
                      build_wallet_name(hero.chain.abbreviation(), pass.wallet), hero.id);
      logger.info("{}", text);
      // A hero the bot does not level is told about once; one it levels needs no notice.
      if (!entry) {
        outstanding_level_ids.push_back(hero.id);
        send_msg(text, pass.webhook);
      }
    }
    // An entry without a cap levels the hero as far as the bot levels any hero.
    const std::int64_t cap =
        entry ? entry->get_cap().value_or(std::numeric_limits<std::int64_t>::max()) : 1;
    const bool capped = level >= cap;
    hero.bot.ready_to_level_up = !capped;
    if (capped) {
      hero.bot.level_capped = true;
      // A capped hero that has an entry is remembered here, since the branch above skipped it.
      // Without this the ready line would be logged again on each pass.
      if (!contains(outstanding_level_ids, hero.id)) outstanding_level_ids.push_back(hero.id);
    }
  }
}

// Heroes named in a summoning set are left out, as create_hero_crystals deals with their cooldown
// itself.
void QuestBot::check_summoning_cooldowns(WalletPass& pass) {
  std::vector<HeroId> summoners;
  for (const auto& set : pass.summoning_sets) {
    for (const HeroId id : set.get_hero_list()) summoners.push_back(id);
  }
  const std::int64_t now = QuestSelection::now();
  for (const auto& hero : pass.heroes) {
    if (contains(summoners, hero.id)) continue;
    // A record without a generation compares unequal to 0 and is skipped like a later generation.
    if (hero_whole(hero.record.json(), "generation") != 0) continue;
    const std::string text = fmt::format("Gen 0 {} summoning cooldown is over!", hero.id);
    const std::int64_t next =
        hero_whole(hero.record.json(), "nextSummonTime").value_or(kNoSummonTime);
    // A cooldown ending exactly now counts as over, with no margin. While it still runs, the
    // warning is cleared, so the next end of a cooldown is announced again.
    if (next <= now) {
      logger.info("\t\tINFO: {}", text);
      send_once(text, pass.webhook);
    } else {
      clear_warning(text);
    }
  }
}

// Each hero takes one of two branches, completing a running meditation or starting a new one, so a
// hero that has just finished does not start again in the same pass. Both branches set the address
// that the quest API should show afterwards, and the check at the end waits for it.
void QuestBot::perform_meditations(WalletPass& pass) {
  // A refusal is logged every pass and sent once until the hero has levelled.
  const auto refuse = [&](HeroId id, const std::string& text) {
    logger.warning("\t\tWARNING: {}", text);
    if (contains(outstanding_level_ids, id)) return;
    // The list is shared with check_xp, so a refused hero also loses its ready line there until
    // its experience drops below the threshold.
    outstanding_level_ids.push_back(id);
    send_msg(text, pass.webhook);
  };
  const auto wait = [this](double seconds) { return _wait(seconds); };

  for (auto& hero : pass.heroes) {
    try {
      const auto entry = pass.leveling.get_info(hero.id);
      // Only heroes with a levelling entry, marked ready by check_xp and with gas allowed on their
      // chain, go further.
      if (!entry || !hero.bot.ready_to_level_up || !got_gas(pass.wallet, hero.chain)) continue;
      const GameRealm* realm = Realms::get_realm_by_chain(hero.chain);
      if (realm == nullptr) continue;
      ChainData& context = chain_data_of(pass, hero.chain);
      const std::string label = to_wallet_name(context);
      const auto& circle = realm->wanderer();

      std::string expected;
      const char* check = nullptr;
      if (hero.bot.meditating) {
        update_gas_for_chain(context, /*force=*/true);
        stop_point();
        const auto gains = circle.complete_meditation(context, eth::uint256(hero.id));
        const std::string text = fmt::format("{} Meditation Complete for Hero {}: {}", label,
                                             hero.id, meditation_gains_text(gains));
        logger.info("{}", text);
        send_msg(text, pass.webhook);
        // After completion the hero should be on no quest at all, so that address is the one
        // waited for.
        expected = std::string(QuestAddress::NO_QUEST);
        check = "complete";
      } else {
        if (hero.bot.busy()) {
          logger.info("\t\tCannot Start Hero {} Meditation, hero is questing", hero.id);
          continue;
        }
        const auto crystal_name = entry->get_crystal_name();
        const auto crystal = care_token_contract(hero.chain, crystal_name, logger);
        // A crystal is optional. Without a name the test short-circuits and no balance is read;
        // with one, any amount above zero is enough.
        if (crystal_name &&
            care_token_balance(hero.chain, crystal_name, pass.wallet, logger).to_double() <= 0) {
          refuse(
              hero.id,
              fmt::format("{} Meditation for Hero {} cannot start, {} required but not available!",
                          label, hero.id, *crystal_name));
          continue;
        }
        const auto stats = entry->get_stats();
        const bool unknown_stat =
            std::any_of(stats.begin(), stats.end(), [](const auto& stat) { return !stat; });
        // Three known stats are needed before stats[0] to stats[2] are dereferenced. An unknown
        // stat refuses the meditation even if it stands after the third.
        if (stats.size() < 3 || unknown_stat) {
          refuse(hero.id,
                 fmt::format("{} Meditation for Hero {} cannot start, invalid stats selection!",
                             label, hero.id));
          continue;
        }
        update_gas_for_chain(context, /*force=*/true);
        stop_point();
        bool started = false;
        // The inner try treats a contract refusal as a lack of runes and a normal refusal. Other
        // exceptions go to the outer handler and are reported as errors.
        try {
          const auto crystal_address =
              crystal ? std::optional<std::string>(crystal->address().checksum()) : std::nullopt;
          started = circle.start_meditation(context, eth::uint256(hero.id), *stats[0], *stats[1],
                                            *stats[2], crystal_address);
        } catch (const support::ContractLogicError&) {
          refuse(hero.id, fmt::format("{} Meditation for Hero {} cannot start, not enough runes!",
                                      label, hero.id));
          continue;
        }
        // A start that returns false is not remembered, so the hero is tried again on a later
        // pass.
        if (!started) {
          logger.warning("\t\tWARNING: Failed to start Meditation for Hero {}", hero.id);
          continue;
        }
        expected = circle.address();
        check = "started";
        // On the circle from now on: no quest set of this pass may take the hero.
        hero.bot.current_action.emplace(expected);
      }
      // Failure here only gives a warning, since the transaction has already gone out. The wait
      // can hold up the next hero for about a minute.
      if (!verify_current_quest(hero.id, expected, wait)) {
        logger.warning("WARNING: Failed to verify Meditation {} via API", check);
      }
    } catch (const std::exception& error) {
      _report(error);
      logger.error("ERROR: Failed to update Hero {} Meditation", hero.id);
    }
  }
}

}  // namespace qel
