/*
 * Turns the compile-time recipe rows into RecipeInfo values once, on the first value() call, and
 * hands out references into that list.
 */
#include "game/tables/recipes.hpp"

#include <fmt/format.h>

namespace qel {
namespace {

std::vector<RecipeInfo> build_recipes() {
  std::vector<RecipeInfo> recipes;
  for (const auto& row : detail::kRecipeRows) {
    RecipeInfo info{row.token, row.category, {}};
    for (std::size_t i = 0; i < row.ingredient_count; ++i) {
      info.ingredients.emplace_back(row.ingredients[i].token, row.ingredients[i].count);
    }
    recipes.push_back(std::move(info));
  }
  return recipes;
}

}  // namespace

std::string RecipeInfo::text() const {
  std::string text =
      fmt::format("RecipeInfo(token={}, category={}, ingredients=", token.name(), category.name());
  for (const auto& [ingredient, count] : ingredients) {
    text += fmt::format("\n\t(token=Token.{}, count={})", ingredient.name(), count);
  }
  text += ")";
  return text;
}

const RecipeInfo& Recipe::value() const noexcept {
  // Built in row order, so a member's index is also its position here. The initialisation is
  // thread-safe, and the returned references stay valid until static destruction.
  static const std::vector<RecipeInfo> recipes = build_recipes();
  return recipes[index()];
}

}  // namespace qel
