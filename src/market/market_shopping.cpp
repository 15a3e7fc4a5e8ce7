// The shopping list of base ingredients for a product, recipes expanded, an inventory used
// first.

#include <algorithm>
#include <map>

#include "market/market.hpp"

namespace qel {
namespace {

using Recipes = std::map<std::string, const RecipeMarketInfo*, std::less<>>;

void add(ShoppingList& list, const std::string& name, double count) {
  // A linear search keeps the list in the order in which ingredients were first needed, with one
  // entry per name.
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const auto& entry) { return entry.first == name; });
  if (found == list.end()) {
    list.emplace_back(name, count);
  } else {
    found->second += count;
  }
}

void expand(const Recipes& recipes, const RecipeMarketInfo& recipe, double quantity,
            InventoryMarketInfo* inventory, ShoppingList& list) {
  // One pass per unit made, so a fractional quantity rounds up: 2.5 takes three passes, and 0
  // takes none.
  for (double made = 0; made < quantity; ++made) {
    for (const auto& [ingredient, count] : recipe.ingredients) {
      double need = count;
      if (inventory) {
        const double held = inventory->quantity_of(*ingredient).value_or(0.0);
        // With 4 held and 3 needed per unit, the first of two passes leaves 1 held; the second
        // uses that and lists the missing 2.
        if (held >= need) {
          inventory->set_quantity(ingredient, held - need);
          continue;
        }
        inventory->set_quantity(ingredient, 0.0);
        need -= held;
      }
      const auto own = recipes.find(ingredient->name());
      if (own != recipes.end()) {
        ShoppingList sub;
        // The nested call draws on the same inventory, so stock used here is gone for later
        // ingredients. Recursion ends at ingredients without a recipe.
        expand(recipes, *own->second, need, inventory, sub);
        for (const auto& [name, sub_count] : sub) add(list, name, sub_count);
      } else {
        add(list, ingredient->name(), need);
      }
    }
  }
}

}  // namespace

ShoppingList MarketData::build_shopping_list(Token token, double quantity,
                                             InventoryMarketInfo* inventory) {
  const RecipeList recipe_list = get_recipe_market_data();
  // Holds pointers into recipe_list, which must stay alive until expand returns. Of two recipes
  // for one product, the first is kept.
  Recipes recipes;
  if (recipe_list) {
    for (const RecipeMarketInfo& recipe : *recipe_list)
      recipes.emplace(recipe.item->name(), &recipe);
  }
  ShoppingList list;
  const auto found = recipes.find(token.name());
  if (found == recipes.end()) {
    // A product without a recipe is listed itself in full; the inventory is not consulted.
    list.emplace_back(std::string(token.name()), quantity);
    return list;
  }
  expand(recipes, *found->second, quantity, inventory, list);
  return list;
}

}  // namespace qel
