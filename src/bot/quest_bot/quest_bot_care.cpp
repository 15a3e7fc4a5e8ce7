// Hero care around a quest start: a stamina vial for a potting hero that is nearly out of
// stamina.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bot/quest_bot/care_fields.hpp"
#include "bot/quest_bot/care_tokens.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "realms/interfaces/user.hpp"
#include "realms/realms.hpp"

namespace qel {
namespace {

// A potting hero drinks when its stamina is below this.
constexpr std::int64_t kPottingStamina = 5;

}  // namespace

void QuestBot::apply_stam_pot(WalletPass& pass, const HeroIds& hero_ids) {
  if (hero_ids.size() > 1) {
    logger.error("ERROR: cannot Stam Pot multiple heroes! Place them in single Quest Sets");
    return;
  }
  if (hero_ids.empty()) return;
  const WalletHero* hero = pass.heroes.find(hero_ids.front());
  if (hero == nullptr || hero->bot.current_stamina >= kPottingStamina || hero->bot.busy()) return;
  // A hero about to level keeps its stamina for the meditation's pass.
  const auto& record = hero->record.json();
  if (hero_whole(record, "xp") == hero_whole(record, "xp_needed")) return;
  if (!got_gas(pass.wallet, hero->chain)) return;
  const GameRealm* realm = Realms::get_realm_by_chain(hero->chain);
  if (realm == nullptr) return;

  const Quantity vials =
      care_token_balance(hero->chain, std::string(Token::StaminaVial.name()), pass.wallet, logger);
  logger.info("\t\tStam Pots available: {}", vials.text());
  if (vials.to_double() <= 0) {
    logger.info("\t\tNot stam potting {}, no stam pots found", hero->id);
    return;
  }
  ChainData& context = chain_data_of(pass, hero->chain);
  update_gas_for_chain(context, /*force=*/true);
  const auto vial = realm->info().get_contract_by_token_label(Token::StaminaVial.label());
  stop_point();
  UserInterface::require_allowance(
      context, vial.get(), realm->item_consumer().address(), Quantity(eth::uint256(1)),
      fmt::format("Failed to ensure {} allowance!", Token::StaminaVial.label()));
  logger.info("\t\tApplying Stam Pot to {}", hero->id);
  stop_point();
  if (realm->item_consumer().consume_item(Token::StaminaVial, eth::uint256(hero->id), context)) {
    logger.info("\t\t\tStam Pot Applied");
  } else {
    logger.warning("WARNING: Failed to apply Stam Pot");
  }
}

}  // namespace qel
