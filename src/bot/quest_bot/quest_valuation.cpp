/*
 * Prices quest rewards in jewel and, when a rate is held, in dollars, and writes the figures into
 * the quest results. Each hero is valued first, which sets its yield with a cost of zero; charging
 * gas afterwards reads that yield back and replaces cost and profit. Both steps take prices from
 * the market's trader price for the realm. Filling the pet cells is separate and needs no prices.
 */
#include "bot/quest_bot/quest_valuation.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>

#include "bot/framework/bot_utils.hpp"
#include "market/market.hpp"
#include "support/ascii.hpp"

namespace qel {
namespace {

std::string valuation_number_text(std::optional<double> value) {
  return BotUtils::format_float(value).value_or(std::string(support::py::none_text));
}

}  // namespace

// Matches parts of the lower-cased name, so "egg" counts anywhere in it, while "lesser" and
// "crystal" must both occur, in either order.
bool is_rare_find(std::string_view name) {
  const std::string text = support::ascii_lower(name);
  const auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
  return has("egg") || (has("lesser") && has("crystal")) || has("moksha");
}

// Without a rate the result is none rather than zero, so an unknown dollar value stays distinct
// from a worthless one.
std::optional<double> QuestValuation::usd(double jewel) const {
  if (!usd_per_jewel_) return std::nullopt;
  return jewel * *usd_per_jewel_;
}

std::string QuestValuation::money(double jewel) const {
  return fmt::format("{}j|{}$", valuation_number_text(jewel), valuation_number_text(usd(jewel)));
}

std::optional<double> QuestValuation::jewel_price(const MarketItemPtr& item) const {
  const MarketPriceInfo* prices = item->get_price_info_by_realm(&realm_);
  return prices == nullptr ? std::nullopt : prices->trader.price.jewel;
}

double QuestValuation::value_hero(quests::QuestResult& result, std::string_view wallet_label) {
  const std::string hero_id = eth::to_decimal(result.hero_id);
  double hero_yield = 0.0;
  std::vector<std::string> lines;
  for (const auto& [name, quantity] : result.rewards().entries()) {
    // Announced before the market look-ups, so a rare find is reported even when it has no price.
    if (is_rare_find(name))
      announce_(fmt::format("{} Hero {} found a {}!", wallet_label, hero_id, name));
    const MarketItemPtr item = MarketData::get_item_by_name(name);
    if (item == nullptr) {
      lines.push_back(fmt::format("\t\t\t{}: market item not found", name));
      continue;
    }
    const auto price = jewel_price(item);
    // An unpriced reward gets its log line but adds nothing to the yield.
    if (!price) {
      lines.push_back(fmt::format("\t\t\t{}: market price not found", name));
      continue;
    }
    const double amount = quantity.to_double();
    const double item_yield = amount * *price;
    hero_yield += item_yield;
    lines.push_back(fmt::format("\t\t\t{}: quantity={} price={} yield={}", name,
                                valuation_number_text(amount), money(*price), money(item_yield)));
  }
  logger_.info("\t\tHero {} Yield {}: {}", hero_id, money(hero_yield), result.rewards().text());
  // One entry for the item lines, empty when there are none: the log keeps its shape per hero.
  logger_.info("{}", fmt::join(lines, "\n"));

  result.jewel_yield = hero_yield;
  result.jewel_profit = hero_yield;
  // Profit equals yield until gas is charged; these zeros remain if that step returns early.
  result.jewel_cost = quests::Figure{std::int64_t{0}};
  result.usd_yield = usd(hero_yield);
  result.usd_profit = usd(hero_yield);
  result.usd_cost = usd_per_jewel_ ? std::optional<quests::Figure>(std::int64_t{0}) : std::nullopt;
  return hero_yield;
}

void QuestValuation::charge_gas(std::vector<quests::QuestResult>& results,
                                const quests::QuestInfo& quest, double quest_yield) const {
  const auto gas_token = realm_.gas_token();
  if (!gas_token || results.empty()) return;
  const MarketItemPtr gas_item = MarketData::get_item_by_label(gas_token->label());
  if (gas_item == nullptr) return;
  const auto gas_price = jewel_price(gas_item);
  if (!gas_price) return;

  const double start_cost = *gas_price * quest.gas_fee_at_start;
  const double complete_cost = *gas_price * quest.gas_fee_at_complete;
  const double cost = *gas_price * (quest.gas_fee_at_start + quest.gas_fee_at_complete);
  logger_.info("\t$$$ Quest Cost: {} = {} + {}", money(cost), money(start_cost),
               money(complete_cost));
  logger_.info("\t$$$ Quest Profits: {}", money(quest_yield - cost));
  // Gas is split evenly, whatever each hero earned: at a gas price of 2 jewel, fees of 0.5 and 1.0
  // cost 3, so three heroes bear 1 each, and one that yielded 5 keeps a profit of 4.
  const double share = cost / static_cast<double>(results.size());
  for (auto& result : results) {
    // The stored figure may be a whole number or a fraction, so it is converted to double; a
    // result without a yield counts as 0 and ends with a negative profit when gas cost anything.
    const double jewel_yield =
        result.jewel_yield
            ? std::visit([](auto value) { return static_cast<double>(value); }, *result.jewel_yield)
            : 0.0;
    result.jewel_cost = share;
    result.jewel_profit = jewel_yield - share;
    result.usd_cost = usd(share);
    result.usd_profit = usd(jewel_yield - share);
  }
}

void set_pet_cells(quests::QuestResult& result, std::optional<std::int64_t> pet_id,
                   const std::map<std::int64_t, QelPetInfo>& pets, std::int64_t now) {
  result.pet_id = pet_id;
  if (!pet_id) return;
  const auto found = pets.find(*pet_id);
  if (found == pets.end()) return;  // not read: the id alone
  const QelPetInfo& pet = found->second;
  // Strictly less: a pet whose hunger time equals now still counts as fed.
  if (pet.hungry_at < now) {
    result.pet_id.reset();  // a hungry pet gives no bonus: no pet
    return;
  }
  result.pet_rarity = pet.rarity.id();
  result.pet_bonus_type = pet.prof_bonus_type;
  result.pet_bonus_scalar = pet.prof_bonus_scalar;
}

}  // namespace qel
