// A completed quest's rewards: named, valued, announced and recorded, one row per hero.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "bot/quest_bot/quest_bot.hpp"
#include "bot/quest_bot/quest_result_list.hpp"
#include "bot/quest_bot/quest_valuation.hpp"
#include "market/market.hpp"
#include "realms/realms.hpp"
#include "support/clock.hpp"

namespace qel {
namespace {

using quests::QuestResult;

std::int64_t whole_seconds_now() {
  return static_cast<std::int64_t>(std::floor(support::current_clock().unix_time()));
}

bool listed(const std::vector<eth::uint256>& ids, const eth::uint256& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The hero's pet id, none without a pet.
std::optional<std::int64_t> pet_of(const HeroRecord* hero) {
  if (hero == nullptr) return std::nullopt;
  const auto found = (*hero)->find("pet_id");
  // A missing, null or non-integer pet_id all count as having no pet.
  if (found == (*hero)->end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

// The pets of the results' heroes by id; empty when none has a pet or none was read.
std::map<std::int64_t, QelPetInfo> read_pets(const std::vector<QuestResult>& results,
                                             const std::map<HeroId, const HeroRecord*>& heroes) {
  std::vector<gql::QueryId> pet_ids;
  for (const auto& result : results) {
    const auto hero = small_hero_id(result.hero_id);
    // A result whose id has no small form is treated like a hero that is not in the wallet.
    const auto found = hero ? heroes.find(*hero) : heroes.end();
    if (const auto pet = pet_of(found == heroes.end() ? nullptr : found->second)) {
      pet_ids.emplace_back(*pet);
    }
  }
  std::map<std::int64_t, QelPetInfo> pets;
  if (pet_ids.empty()) return pets;
  // When the read gives nothing the map stays empty, and the rewards are processed without pet
  // details.
  if (const auto read = Realms::get_pets(pet_ids)) {
    for (const auto& pet : *read) pets.emplace(pet.id, pet);
  }
  return pets;
}

// Without a valuation the money cells stay empty; what was earned is still recorded.
void clear_figures(std::vector<QuestResult>& results) {
  // All results are cleared, not just the failing one, because the valuation may have stopped
  // between heroes and would leave valued and unvalued rows side by side.
  for (auto& result : results) {
    result.jewel_yield.reset();
    result.jewel_cost.reset();
    result.jewel_profit.reset();
    result.usd_yield.reset();
    result.usd_cost.reset();
    result.usd_profit.reset();
  }
}

}  // namespace

// Rewrites each result's rewards from contract address and raw amount to token name and decoded
// amount. The keys must still be addresses on entry, so this is a step to run once per summary.
void QuestBot::clean_rewards(QuestSummary& summary, Chain chain) const {
  const GameRealm* realm = Realms::get_realm_by_chain(chain);
  for (auto& result : summary.results) {
    quests::RewardMap cleaned;
    for (const auto& [address, amount] : result.rewards().entries()) {
      if (selection_detail::is_no_quest(address)) continue;
      const auto token =
          realm == nullptr ? std::nullopt : realm->info().get_token_by_contract_address(address);
      const eth::uint256* raw = amount.whole();
      // An unknown token, or an amount that is not a whole number, keeps its raw entry, so the
      // reward still reaches the recorded row.
      if (!token || raw == nullptr) {
        logger.warning("WARNING: Unknown reward address: {}", address);
        cleaned.set(address, amount);
        continue;
      }
      cleaned.set(token->name(), token->decode_amount(*raw));
    }
    // The new map replaces the old one only after the loop, since the loop is still reading the
    // result's own entries.
    result.set_rewards(std::move(cleaned));
  }
}

void QuestBot::_process_quest_rewards(QuestSummary& summary, const RewardContext& context) {
  auto& results = summary.results;
  if (results.empty()) return;  // no hero to share the cost or to take a row
  const std::int64_t timestamp = whole_seconds_now();
  // The pointers refer into the caller's wallet list, which must stay unchanged during this call.
  // Without a list the map is empty, and the results get no pet or skill from a hero record.
  std::map<HeroId, const HeroRecord*> heroes;
  if (context.wallet_heroes != nullptr) {
    for (const auto& hero : *context.wallet_heroes) {
      heroes.emplace(selection_detail::hero_id(hero.json()), &hero);
    }
  }
  const auto hero_of = [&](const QuestResult& result) -> const HeroRecord* {
    const auto id = small_hero_id(result.hero_id);
    const auto found = id ? heroes.find(*id) : heroes.end();
    return found == heroes.end() ? nullptr : found->second;
  };
  for (auto& result : results) {
    result.block_number = summary.block_number;
    result.timestamp = timestamp;
    result.quest_name = context.quest->quest_name(context.kind->name());
    const auto id = small_hero_id(result.hero_id);
    result.xp_capped = id && std::find(context.xp_capped.begin(), context.xp_capped.end(), *id) !=
                                 context.xp_capped.end();
    if (context.power_ups != nullptr) {
      result.quick_study = listed(context.power_ups->quick_study, result.hero_id);
      result.rapid_renewal = listed(context.power_ups->rapid_renewal, result.hero_id);
    }
  }

  try {
    // What needs no prices comes first, so a failing valuation below leaves it in the rows.
    for (auto& result : results) {
      const HeroRecord* hero = hero_of(result);
      // First fill of the pet cells, with no pet details yet; the loop after the valuation fills
      // them again from the pets read. If something fails in between, these values remain.
      set_pet_cells(result, pet_of(hero), {}, timestamp);
      if (hero != nullptr) {
        const auto skill = QuestSelection::get_skill_and_stats(*context.kind, hero->json());
        result.skill = skill.skill;
        result.stat1 = skill.stat1;
        result.stat2 = skill.stat2;
      }
    }
    // Runs before the realm check, so on a chain without a realm the rewards keep their addresses
    // and are still recorded.
    clean_rewards(summary, context.chain);
    const GameRealm* realm = Realms::get_realm_by_chain(context.chain);
    if (realm == nullptr) {
      throw support::ValueError(
          fmt::format("No realm on {} to value quest rewards in", context.chain.name()));
    }
    QuestValuation valuation(*realm, MarketData::get_usd_per_jewel(), logger,
                             [&](const std::string& text) { send_msg(text, context.webhook); });
    logger.info("\t$$$ Rewards:");
    const auto pets = read_pets(results, heroes);
    double quest_yield = 0.0;
    for (auto& result : results) {
      // The yields are summed over all heroes first, because the gas charge below takes the
      // quest's total.
      quest_yield += valuation.value_hero(result, context.wallet_label);
      set_pet_cells(result, pet_of(hero_of(result)), pets, timestamp);
    }
    logger.info("\t$$$ Quest Yield: {}", valuation.money(quest_yield));
    valuation.charge_gas(results, *context.quest, quest_yield);
  } catch (const std::exception& error) {
    logger.warning("WARNING: Failed to value the rewards of Quest {}; recording them unvalued",
                   eth::to_decimal(context.quest->id));
    // The failure ends here: it is reported, the money figures are emptied, and control goes on to
    // the writer.
    _report(error);
    clear_figures(results);
  }

  // Standing outside the try block, this writes rows for valued and unvalued quests alike. The
  // result list is only a view of the summary's results, so the writer must not keep it beyond the
  // call.
  if (context.rewards_writer != nullptr) {
    _write_quest_rewards(*context.rewards_writer, QuestResultList(results));
  }
}

}  // namespace qel
