// Hero crystals from the configured summoning pairs, once both heroes are off cooldown.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>

#include "bot/quest_bot/care_fields.hpp"
#include "bot/quest_bot/care_tokens.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "game/rules/game_data.hpp"
#include "realms/interfaces/user.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

// Both heroes must have been off cooldown for longer than this, in seconds.
constexpr std::int64_t kCooldownMargin = 10;
// What the summoner may spend, in whole tokens.
constexpr std::uint64_t kCurrencyAllowance = 250;
constexpr std::uint64_t kTearsAllowance = 500;

// The tears a hero gives: its class rank's base plus ten per boost.
std::int64_t summoning_tears(const WalletHero& hero, std::int64_t boost) {
  const auto& classes = hero.record.json().find("class");
  // The tests short-circuit from left to right, so front() is reached only on an array with at
  // least one element. An absent, empty or non-text class ends as nullopt here instead of as a
  // JSON error.
  const auto main_class = classes != hero.record.json().end() && classes->is_array() &&
                                  !classes->empty() && classes->front().is_string()
                              ? QelTypes::ClassEnum::from_label(classes->front().get<std::string>())
                              : std::nullopt;
  if (!main_class) {
    throw support::ValueError(fmt::format("Hero {} has no main class to summon with", hero.id));
  }
  // With a boost of 3 the hero gives its rank's base plus 30 tears; with a boost of 0 it gives the
  // base alone.
  return QelGame::get_class_rank(*main_class).base_summoning_tears() + 10 * boost;
}

}  // namespace

// Each set is judged on its own, and a set that fails a check is skipped with continue so that the
// next one still gets its turn. The checks that need only configuration and hero records come
// first, then the approvals, then the gas gate and last the summoning itself. No outcome is
// stored, so a later pass runs the same checks again.
void QuestBot::create_hero_crystals(WalletPass& pass) {
  for (const auto& set : pass.summoning_sets) {
    const auto ids = set.get_hero_list();
    const auto boosts = set.get_tear_boosts();
    // Ids and boosts are paired by index from here on, so both lists must hold exactly two entries
    // before ids[1] or boosts[1] is read.
    if (ids.size() != 2 || boosts.size() != 2) {
      logger.warning("WARNING: Invalid Summoning Config!");
      continue;
    }
    // The pointers refer into pass.heroes and stay usable for this iteration only because the map
    // is not changed meanwhile. A hero the wallet does not hold gives null, and the set is then
    // skipped without a warning.
    const std::array<const WalletHero*, 2> heroes = {pass.heroes.find(ids[0]),
                                                     pass.heroes.find(ids[1])};
    if (heroes[0] == nullptr || heroes[1] == nullptr) continue;
    const Chain chain = heroes[0]->chain;
    if (heroes[1]->chain != chain) {
      logger.warning("WARNING: Invalid Summoning Config, {} and {} are on different chains!",
                     ids[0], ids[1]);
      continue;
    }
    bool boosts_fit = true;
    for (std::size_t i = 0; i < heroes.size() && boosts_fit; ++i) {
      // The division drops the remainder: a level 14 hero has 14 / 5 = 2, so a boost of 2 fits and
      // 3 does not, and below level 5 only 0 fits. The loop condition stops at the first misfit,
      // so one set gives one such warning at most.
      if (boosts[i] > required_hero_whole(heroes[i]->record.json(), "level") / 5) {
        logger.warning("WARNING: Invalid Summoning Config, {} cannot boost with {} tears!", ids[i],
                       boosts[i]);
        boosts_fit = false;
      }
    }
    if (!boosts_fit) continue;
    // The amounts are worked out before the cooldown test, so a hero without a usable class throws
    // even while it is still resting.
    const std::array<std::int64_t, 2> tears = {summoning_tears(*heroes[0], boosts[0]),
                                               summoning_tears(*heroes[1], boosts[1])};
    const auto stone_name = set.get_stone_name();
    // The stone is optional. When this is null, the stone approval below is skipped and the
    // summoning is called with no stone address.
    const auto stone = care_token_contract(chain, stone_name, logger);

    const std::int64_t now = QuestSelection::now();
    bool rested = true;
    for (const WalletHero* hero : heroes) {
      const auto next = hero_whole(hero->record.json(), "nextSummonTime");
      // With now at 1000 the limit is 990: a nextSummonTime of 989 counts as rested, while 990
      // does not. A hero without the field counts as not rested.
      if (!next || now - kCooldownMargin <= *next) rested = false;
    }
    if (!rested) continue;
    const GameRealm* realm = Realms::get_realm_by_chain(chain);
    if (realm == nullptr) continue;

    // The approvals go out even while gas is dear; only the summoning waits for cheap gas.
    ChainData& context = chain_data_of(pass, chain);
    const std::string summoner = realm->summoner().address();
    const Token currency = realm->currency_token();
    // The summoner contract is the spender in both approvals. Each one starts at its own stop
    // point, so a stop request can take effect between two transactions.
    for (const auto& [token, amount] :
         {std::pair{currency, kCurrencyAllowance}, std::pair{Token::GaiasTears, kTearsAllowance}}) {
      stop_point();
      UserInterface::require_allowance(
          context, realm->info().get_contract_by_token_label(token.label()).get(), summoner,
          Quantity(eth::uint256(amount)),
          fmt::format("Failed to ensure {} Summoning allowance!", token.name()));
    }
    if (stone) {
      stop_point();
      // One stone goes into one crystal, so an allowance of 1 is enough.
      UserInterface::require_allowance(
          context, stone.get(), summoner, Quantity(eth::uint256(1)),
          fmt::format("Failed to ensure {} Summoning allowance!", *stone_name));
    }
    if (!got_gas(pass.wallet, chain)) continue;

    const std::string label = to_wallet_name(context);
    logger.info("{} Creating Hero Crystal ({} + {}):", label, ids[0], ids[1]);
    update_gas_for_chain(context, /*force=*/true);
    // This string has to outlive the call below, which receives only a string_view into it.
    const auto stone_address =
        stone ? std::optional<std::string>(stone->address().checksum()) : std::nullopt;
    stop_point();
    // Tears travel as 16-bit numbers, so base plus boost has to stay at or below 65535. The order
    // of ids and tears must match, since tears[0] belongs to ids[0].
    const bool created = realm->summoner().create_hero_crystal(
        context, eth::uint256(ids[0]), eth::uint256(ids[1]), static_cast<std::uint16_t>(tears[0]),
        static_cast<std::uint16_t>(tears[1]),
        stone_address ? std::optional<std::string_view>(*stone_address) : std::nullopt);
    if (created) {
      logger.info("\tCrystal Created!");
      send_msg(fmt::format("{} Hero Crystal created with heroes {} and {}", label, ids[0], ids[1]),
               pass.webhook);
    } else {
      logger.warning("\tWARNING: Failed to Create Crystal!");
    }
  }
}

}  // namespace qel
