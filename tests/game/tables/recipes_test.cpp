/*
 * Pins the recipe catalog: which recipes exist, in what order, with which ingredients and counts,
 * and how they are printed. Each recipe is flattened to one line of text by a helper, and the
 * lines are compared with a written-out list, so a change to the catalog has to be repeated here.
 * The remaining tests cover the number of recipes per category and the long text form. No data
 * files or settings are involved.
 */
#include "game/tables/recipes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qel::Recipe;
using qel::RecipeCategory;
using qel::RecipeInfo;
using qel::Token;

/// "<product> <category>: <token> <count>, ..." for one recipe.
std::string summary(Recipe recipe) {
  std::string text = std::string(recipe.name()) + " " + std::string(recipe.category().name()) + ":";
  // Starts as a blank and becomes a comma after the first ingredient, so no separator trails and a
  // recipe without ingredients would end at the colon.
  const char* separator = " ";
  for (const auto& [token, count] : recipe.ingredients()) {
    text += separator + std::string(token.name()) + " " + std::to_string(count);
    separator = ", ";
  }
  return text;
}

// Both the order of the recipes and the order of ingredients within each one are part of the
// expectation.
TEST(Recipes, TheCatalogInOrder) {
  const std::vector<std::string> expected = {
      "StaminaVial Alchemy: Shimmerskin 1, SwiftThistle 1, Darkweed 2, Spiderfruit 2, Milkweed 2, "
      "GaiasTears 10, Gold 2000",
      "HealthVial Alchemy: Ironscale 8, Rockroot 8, GaiasTears 1, Gold 300",
      "ManaVial Alchemy: Lanterneye 8, Bluestem 4, GaiasTears 1, Gold 300",
      "AntiPoisonPotion Alchemy: Ironscale 2, Ambertaffy 2, Spiderfruit 3, GaiasTears 1, Gold 300",
      "AntiBlindingPotion Alchemy: Lanterneye 2, Darkweed 7, Milkweed 2, GaiasTears 1, Gold 300",
      "MagicResistancePotion Alchemy: Lanterneye 8, Milkweed 3, Bluestem 4, GaiasTears 2, Gold 500",
      "ToughnessPotion Alchemy: Ironscale 8, Ambertaffy 7, GaiasTears 2, Gold 500",
      "FullHealthPotion Alchemy: Shimmerskin 2, Rockroot 10, Ambertaffy 3, HealthVial 4, "
      "GaiasTears 4, Gold 3000",
      "FullManaPotion Alchemy: Lanterneye 5, Shimmerskin 2, Bluestem 10, ManaVial 4, GaiasTears 4, "
      "Gold 3000",
      "SwiftnessPotion Alchemy: Sailfish 2, SwiftThistle 2, MagicResistancePotion 1, "
      "ToughnessPotion 1, GaiasTears 4, Gold 3000",
      "LesserMightStone Carving: Rockroot 8, Spiderfruit 3, HealthVial 3, ToughnessPotion 3, "
      "ShvasRune 2, GaiasTears 50, Gold 3600",
      "LesserFinesseStone Carving: Lanterneye 1, SwiftThistle 1, StaminaVial 1, "
      "MagicResistancePotion 3, ShvasRune 2, GaiasTears 50, Gold 2000",
      "LesserSwiftnessStone Carving: Sailfish 1, SwiftThistle 2, ManaVial 3, AntiBlindingPotion 3, "
      "ShvasRune 2, GaiasTears 50, Gold 4000",
      "LesserVigorStone Carving: Sailfish 1, Rockroot 4, HealthVial 3, StaminaVial 1, ShvasRune 2, "
      "GaiasTears 50, Gold 2000",
      "LesserFortitudeStone Carving: Rockroot 6, Bluestem 6, HealthVial 3, ToughnessPotion 3, "
      "ShvasRune 2, GaiasTears 50, Gold 3600",
      "LesserWitStone Carving: Shimmerskin 2, Darkweed 3, AntiPoisonPotion 3, AntiBlindingPotion "
      "3, ShvasRune 2, GaiasTears 50, Gold 4000",
      "LesserInsightStone Carving: Shimmerskin 1, Spiderfruit 5, AntiPoisonPotion 3, "
      "AntiBlindingPotion 3, ShvasRune 2, GaiasTears 50, Gold 4000",
      "LesserFortuneStone Carving: Sailfish 2, Darkweed 4, ManaVial 3, MagicResistancePotion 3, "
      "ShvasRune 2, GaiasTears 50, Gold 3600",
      "LesserChaosStone Carving: Sailfish 1, Ambertaffy 1, Bluestem 1, ManaVial 3, ShvasRune 2, "
      "GaiasTears 50, Gold 2000",
  };
  std::vector<std::string> actual;
  for (const Recipe recipe : Recipe::members()) {
    EXPECT_EQ(recipe.token().name(), recipe.name());  // named after the product
    actual.push_back(summary(recipe));
  }
  // Compares the lists once after the loop, so a missing, extra or moved recipe shows up against
  // the whole catalog.
  EXPECT_EQ(actual, expected);
}

TEST(Recipes, CategoriesAndDisplayTexts) {
  // The empty braces set the counters to zero, which the increments below rely on.
  std::array<int, RecipeCategory::count> per_category{};
  for (const Recipe recipe : Recipe::members()) {
    ++per_category[recipe.category().index()];
  }
  // The order follows the category index: 10 Alchemy and 9 Carving recipes, 19 in all as in the
  // list above. The 3 is written out, so a change in the number of categories stops this line from
  // compiling until the expectation is updated.
  EXPECT_EQ(per_category, (std::array<int, 3>{10, 9, 0}));  // pet-treat recipes are built later
  // The display value has a space, while the name used in the text form is "PetTreat".
  EXPECT_EQ(RecipeCategory(RecipeCategory::PetTreat).value(), "Pet Treat");
}

// The product appears by its bare name, but ingredients carry the prefix "Token.". Each ingredient
// brings its own leading newline and tab.
TEST(Recipes, TextForm) {
  EXPECT_EQ(Recipe(Recipe::HealthVial).value().text(),
            "RecipeInfo(token=HealthVial, category=Alchemy, ingredients=\n"
            "\t(token=Token.Ironscale, count=8)\n\t(token=Token.Rockroot, count=8)\n"
            "\t(token=Token.GaiasTears, count=1)\n\t(token=Token.Gold, count=300))");
  // With no ingredients the text ends right after "ingredients=", without a line break.
  const RecipeInfo treat{Token::RegularPetTreat, RecipeCategory::PetTreat, {}};
  EXPECT_EQ(treat.text(), "RecipeInfo(token=RegularPetTreat, category=PetTreat, ingredients=)");
}

}  // namespace
