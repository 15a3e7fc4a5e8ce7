// Ranked duels: the wallet's open entries are settled first; then, while a season runs, each
// duel team of the week's bonus group enters for the matches its heroes have left today,
// until the wallet's score in the lobby reaches the team's limit. Duels take no gas gate.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bot/quest_bot/duel_plan.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

// Sizes are visited in this order. A team filed under another size passes counted_teams but never
// enters a duel, because only these keys are looked up.
constexpr unsigned kLobbySizes[] = {1, 3, 5, 9};

// The duel teams of one chain by lobby size.
using TeamsBySize = std::map<unsigned, std::vector<DuelsConfig>>;

std::vector<eth::uint256> chain_ids(const std::vector<HeroId>& ids) {
  return {ids.begin(), ids.end()};
}

// The teams whose heroes are all the wallet's and on one chain, by chain in order of first
// appearance.
std::vector<std::pair<Chain, TeamsBySize>> counted_teams(const QuestBotConfig& config,
                                                         const HeroMap& heroes) {
  // A vector of pairs keeps the chains in order of first appearance, which a map keyed by chain
  // would not.
  std::vector<std::pair<Chain, TeamsBySize>> counted;
  for (const auto& [size, teams] : config.get_duels_config()) {
    for (const auto& team : teams) {
      const auto ids = team.get_hero_ids();
      // Skipping empty teams also guarantees that chain holds a value when it is dereferenced
      // after the loop.
      if (ids.empty()) continue;
      std::optional<Chain> chain;
      bool counts = true;
      for (const HeroId id : ids) {
        const WalletHero* hero = heroes.find(id);
        // The first hero fixes the chain and each later hero must match it. One hero that is not
        // the wallet's, or is on another chain, drops the whole team.
        if (hero == nullptr || (chain && *chain != hero->chain)) {
          counts = false;
          break;
        }
        chain = hero->chain;
      }
      if (!counts) continue;
      auto found = std::find_if(counted.begin(), counted.end(),
                                [&](const auto& entry) { return entry.first == *chain; });
      // The insert returns an iterator to the new entry, so found is valid on the next line
      // whether the chain was known or has just been added.
      if (found == counted.end()) found = counted.insert(counted.end(), {*chain, TeamsBySize{}});
      found->second[static_cast<unsigned>(size)].push_back(team);
    }
  }
  return counted;
}

// "stat: StatEnum.Strength, background: Desert, bonus group: 1+2, heroes: [1, 2, 3]".
std::string team_text(const DuelsConfig& team, QelTypes::StatEnum stat) {
  return fmt::format("stat: {}, background: {}, bonus group: {}, heroes: [{}]", stat.repr(),
                     team.get_background(), team.get_raw_bonus_group(),
                     fmt::join(team.get_hero_ids(), ", "));
}

}  // namespace

// There are two phases: open entries are completed in each realm that has duels, then the counted
// teams enter new ones. Both depend on the two early returns: without a current bonus group, or
// without a counted team, neither phase runs and open entries stay as they are. Nothing is caught
// here, so an exception in one duel ends the method.
void QuestBot::check_duels(WalletPass& pass) {
  const auto bonus_group = pass.config.get_duels_current_bonus_group();
  if (!bonus_group) {
    logger.info("\tDuels season not active");
    return;
  }
  const auto counted = counted_teams(pass.config, pass.heroes);
  if (counted.empty()) return;
  logger.info("Checking Duels:");

  for (const auto& member : Realms::members()) {
    const GameRealm& realm = member.realm;
    if (realm.duels().address().empty()) continue;  // no duels in this realm
    for (auto& [hero_count, summary] : realm.duels().get_existing_duel(pass.wallet)) {
      ChainData& context = chain_data_of(pass, realm.chain());
      // The completion limit depends on both the chain and the number of heroes in the entry, so
      // it is looked up for each entry.
      const unsigned limit = RealmDuels::get_duels_completion_limit(realm.chain(), hero_count);
      logger.info("\tCompleting existing Duel: {}", summary.text());
      stop_point();
      realm.duels().complete_ranked_duel(context, summary, limit);
      // The text is built again after the completion call has had the summary, not reused from the
      // line logged before it.
      const std::string text = "Completed existing Duel: " + summary.text();
      logger.info("\t\t{}", text);
      send_msg(text, pass.webhook);
    }
  }

  for (const auto& [chain, teams_by_size] : counted) {
    const GameRealm* realm = Realms::get_realm_by_chain(chain);
    if (realm == nullptr) continue;
    ChainData& context = chain_data_of(pass, chain);
    // Scores are read once per chain, after the open entries were settled, and are not read again
    // between teams. A duel run below therefore does not change wallet_score for the teams that
    // follow it.
    const auto scores = realm->duels().get_bonuses_and_scores(pass.wallet).second;
    for (const unsigned size : kLobbySizes) {
      const auto teams = teams_by_size.find(size);
      if (teams == teams_by_size.end()) continue;
      const auto score = scores.find(size);
      // A wallet without a score at this size gets kNoSeasonScore, and that value is compared with
      // each team's limit like a real score.
      const std::int64_t wallet_score =
          score == scores.end() ? static_cast<std::int64_t>(DuelsInterface::kNoSeasonScore)
                                : static_cast<std::int64_t>(score->second);
      // The comparison is strict: with a limit of 1500, a wallet at 1499 still enters and one at
      // 1500 does not.
      const auto below_limit = [&](const DuelsConfig& team) {
        return team.get_max_score() > wallet_score;
      };
      // Heroes of all teams below their limit are gathered without duplicates, so that one call
      // can fetch the daily data for the whole size. Teams [1, 2, 3] and [3, 4, 5] ask for 1, 2,
      // 3, 4, 5. The bonus group is not looked at yet.
      std::vector<HeroId> looked_at;
      for (const auto& team : teams->second) {
        if (!below_limit(team)) continue;
        for (const HeroId id : team.get_hero_ids()) {
          if (std::find(looked_at.begin(), looked_at.end(), id) == looked_at.end()) {
            looked_at.push_back(id);
          }
        }
      }
      // With each team at its limit there is nothing to ask for, and the daily read is saved.
      if (looked_at.empty()) continue;
      const auto daily = realm->duels().get_daily_duels_info(size, chain_ids(looked_at));

      for (const auto& team : teams->second) {
        if (!below_limit(team) || team.get_bonus_group() != *bonus_group) continue;
        const auto ids = team.get_hero_ids();
        // The emptiness test must come first, since front() on an empty list is undefined. Without
        // data for the leading hero the team sits out, even if the others have some.
        if (ids.empty() || !daily.contains(eth::uint256(ids.front()))) continue;
        // The first hero's data leads; a later hero without data does not lower the count.
        std::vector<DailyDuelInfo> infos;
        for (const HeroId id : ids) {
          const auto info = daily.find(eth::uint256(id));
          if (info != daily.end()) infos.push_back(info->second);
        }
        // The count is settled before the stat is looked at, so a team without a stat raises the
        // error below only when it still has matches to play.
        const std::int64_t count = duel_run_count(duel_matches_left(infos));
        if (count <= 0) continue;
        const auto stat = team.get_stat();
        if (!stat) {
          // The error leaves check_duels, so the remaining teams, sizes and chains get no duels in
          // this pass.
          throw support::ValueError(
              fmt::format("Duels team {} names no stat it can fight with", fmt::join(ids, ", ")));
        }
        logger.info("{}", duel_start_line(count, team_text(team, *stat)));
        stop_point();
        // All matches of the team go out in this one call, with count as the number of them.
        const auto summary = realm->duels().run_ranked_duel(
            context, chain_ids(ids), team.get_fee(),
            static_cast<unsigned>(team.get_background_int()), *stat, static_cast<unsigned>(count));
        const std::string text = "Completed Duel: " + summary.text();
        logger.info("\t{}", text);
        send_msg(text, pass.webhook);
      }
    }
  }
}

}  // namespace qel
