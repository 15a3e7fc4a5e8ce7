// The craft prices of a refresh and its recipe list: the game's fixed recipes and the two
// pet-treat recipes chosen now, each costed from its ingredients' trader prices.

#include <vector>

#include <fmt/format.h>

#include "market/market.hpp"
#include "market/market_pet_treat.hpp"
#include "market/market_state.hpp"
#include "support/errors.hpp"

namespace qel::market_detail {
namespace {

// The ingredients' cost in the realm's currency; none when one of them has no such price.
std::optional<double> ingredient_cost(const RecipeInfo& recipe, MarketRealm side) {
  const Token currency = currency_of(side);
  double sum = 0.0;
  for (const auto& [token, count] : recipe.ingredients) {
    const auto item = MarketData::get_item_by_label(token.label());
    const auto price = item ? item->record(side).trader.price.get(currency) : std::nullopt;
    if (!price) return std::nullopt;
    sum += *price * count;
  }
  return sum;
}

void price_craft(const RecipeInfo& recipe, MarketItem& product, MarketRealm side) {
  // A recipe without ingredients (no realm could choose pet-treat ingredients) costs nothing
  // that could be bought: its craft price stays unknown.
  if (recipe.ingredients.empty()) return;
  const auto sum = ingredient_cost(recipe, side);
  if (!sum) return;
  const Token currency = currency_of(side);
  MarketPriceInfo& record = product.record(side);
  const auto jewel_in_local =
      MarketData::item_of(Token::Jewel)->record(side).trader.price.get(currency);
  const auto gold_in_local =
      MarketData::item_of(Token::Gold)->record(side).trader.price.get(currency);
  // The cross-rates stand once the conversions ran; without them no craft price is made.
  if (!jewel_in_local || *jewel_in_local == 0 || !gold_in_local || *gold_in_local == 0) {
    throw support::ValueError(fmt::format("No cross-rates of {} in {} to price {}", currency.name(),
                                          realm_name(side), product.name()));
  }
  record.craft.price.set(currency, *sum);
  record.craft.price.jewel = *sum / *jewel_in_local;
  record.craft.price.gold = *sum / *gold_in_local;
  if (const auto list = record.trader.price.get(currency)) {
    record.craft.discount = discount(*list, *sum);
  }
}

}  // namespace

RecipeList price_recipes() {
  std::vector<RecipeInfo> recipes;
  for (const Recipe recipe : Recipe::members()) recipes.push_back(recipe.value());
  for (RecipeInfo& treat : PetTreat().get_recipes()) recipes.push_back(std::move(treat));

  auto list = std::make_shared<std::vector<RecipeMarketInfo>>();
  for (const RecipeInfo& recipe : recipes) {
    const MarketItemPtr product = MarketData::item_of(recipe.token);
    price_craft(recipe, *product, MarketRealm::CV);
    price_craft(recipe, *product, MarketRealm::SD);
    RecipeMarketInfo entry{product, recipe.category, {}};
    for (const auto& [token, count] : recipe.ingredients) {
      entry.ingredients.emplace_back(MarketData::get_item_by_label(token.label()), count);
    }
    list->push_back(std::move(entry));
  }
  return list;
}

}  // namespace qel::market_detail
