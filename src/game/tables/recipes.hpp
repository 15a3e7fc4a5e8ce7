#pragma once
/// The recipe catalog: what the alchemist and the stone carver make, and from what.

#include "common/tokens/tokens.hpp"
#include "game/rules/table_enum.hpp"
#include "support/enum_list.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {
namespace detail {

struct RecipeCategoryRow {
  std::string_view name;
  std::string_view value;  // display text
};

#define QEL_RECIPE_CATEGORY_MEMBERS(X) \
  X(Alchemy, "Alchemy")                \
  X(Carving, "Carving")                \
  X(PetTreat, "Pet Treat")
inline constexpr auto kRecipeCategoryRows =
    std::to_array<RecipeCategoryRow>({QEL_RECIPE_CATEGORY_MEMBERS(QEL_NAMED_ROW)});

}  // namespace detail

/// The kind of a recipe; its value is the display text.
class RecipeCategory : public detail::TableEnum<RecipeCategory, detail::kRecipeCategoryRows> {
 public:
  enum Value : std::uint8_t { QEL_RECIPE_CATEGORY_MEMBERS(QEL_ENUMERATOR) };
  constexpr RecipeCategory(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr std::string_view value() const noexcept { return row().value; }
};

/// One product, its kind and what one product takes, in order (Gold counted in whole Gold).
struct RecipeInfo {
  Token token;
  RecipeCategory category;
  std::vector<std::pair<Token, int>> ingredients;

  /// "RecipeInfo(token=<product>, category=<kind>, ingredients=" then one
  /// "\n\t(token=Token.<name>, count=<n>)" per ingredient, then ")".
  [[nodiscard]] std::string text() const;
};

namespace detail {

struct RecipeIngredient {
  Token token = Token::Gold;
  int count = 0;
};

inline constexpr std::size_t kMaxIngredients = 7;

struct RecipeRow {
  std::string_view name;  // the product's member name
  Token token;
  RecipeCategory::Value category;
  std::size_t ingredient_count;  // the leading entries of `ingredients` in use
  std::array<RecipeIngredient, kMaxIngredients> ingredients;
};

/// A row whose ingredient count is the number of ingredients listed.
template <std::size_t N>
constexpr RecipeRow recipe_row(std::string_view name, Token token, RecipeCategory::Value category,
                               const RecipeIngredient (&ingredients)[N]) noexcept {
  static_assert(N <= kMaxIngredients, "a recipe lists at most kMaxIngredients ingredients");
  RecipeRow row{name, token, category, N, {}};
  for (std::size_t i = 0; i < N; ++i) {
    row.ingredients[i] = ingredients[i];
  }
  return row;
}

// One entry per recipe, `X(Product, Category, {Token::Ingredient, count}...)`, in catalog order;
// the product names the member and its token, and the rows and the enumerators come from it.
// clang-format off
#define QEL_RECIPE_MEMBERS(X) \
  X(StaminaVial, Alchemy, {Token::Shimmerskin, 1}, {Token::SwiftThistle, 1}, {Token::Darkweed, 2}, {Token::Spiderfruit, 2}, {Token::Milkweed, 2}, {Token::GaiasTears, 10}, {Token::Gold, 2000}) \
  X(HealthVial, Alchemy, {Token::Ironscale, 8}, {Token::Rockroot, 8}, {Token::GaiasTears, 1}, {Token::Gold, 300}) \
  X(ManaVial, Alchemy, {Token::Lanterneye, 8}, {Token::Bluestem, 4}, {Token::GaiasTears, 1}, {Token::Gold, 300}) \
  X(AntiPoisonPotion, Alchemy, {Token::Ironscale, 2}, {Token::Ambertaffy, 2}, {Token::Spiderfruit, 3}, {Token::GaiasTears, 1}, {Token::Gold, 300}) \
  X(AntiBlindingPotion, Alchemy, {Token::Lanterneye, 2}, {Token::Darkweed, 7}, {Token::Milkweed, 2}, {Token::GaiasTears, 1}, {Token::Gold, 300}) \
  X(MagicResistancePotion, Alchemy, {Token::Lanterneye, 8}, {Token::Milkweed, 3}, {Token::Bluestem, 4}, {Token::GaiasTears, 2}, {Token::Gold, 500}) \
  X(ToughnessPotion, Alchemy, {Token::Ironscale, 8}, {Token::Ambertaffy, 7}, {Token::GaiasTears, 2}, {Token::Gold, 500}) \
  X(FullHealthPotion, Alchemy, {Token::Shimmerskin, 2}, {Token::Rockroot, 10}, {Token::Ambertaffy, 3}, {Token::HealthVial, 4}, {Token::GaiasTears, 4}, {Token::Gold, 3000}) \
  X(FullManaPotion, Alchemy, {Token::Lanterneye, 5}, {Token::Shimmerskin, 2}, {Token::Bluestem, 10}, {Token::ManaVial, 4}, {Token::GaiasTears, 4}, {Token::Gold, 3000}) \
  X(SwiftnessPotion, Alchemy, {Token::Sailfish, 2}, {Token::SwiftThistle, 2}, {Token::MagicResistancePotion, 1}, {Token::ToughnessPotion, 1}, {Token::GaiasTears, 4}, {Token::Gold, 3000}) \
  X(LesserMightStone, Carving, {Token::Rockroot, 8}, {Token::Spiderfruit, 3}, {Token::HealthVial, 3}, {Token::ToughnessPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}) \
  X(LesserFinesseStone, Carving, {Token::Lanterneye, 1}, {Token::SwiftThistle, 1}, {Token::StaminaVial, 1}, {Token::MagicResistancePotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000}) \
  X(LesserSwiftnessStone, Carving, {Token::Sailfish, 1}, {Token::SwiftThistle, 2}, {Token::ManaVial, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}) \
  X(LesserVigorStone, Carving, {Token::Sailfish, 1}, {Token::Rockroot, 4}, {Token::HealthVial, 3}, {Token::StaminaVial, 1}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000}) \
  X(LesserFortitudeStone, Carving, {Token::Rockroot, 6}, {Token::Bluestem, 6}, {Token::HealthVial, 3}, {Token::ToughnessPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}) \
  X(LesserWitStone, Carving, {Token::Shimmerskin, 2}, {Token::Darkweed, 3}, {Token::AntiPoisonPotion, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}) \
  X(LesserInsightStone, Carving, {Token::Shimmerskin, 1}, {Token::Spiderfruit, 5}, {Token::AntiPoisonPotion, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}) \
  X(LesserFortuneStone, Carving, {Token::Sailfish, 2}, {Token::Darkweed, 4}, {Token::ManaVial, 3}, {Token::MagicResistancePotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}) \
  X(LesserChaosStone, Carving, {Token::Sailfish, 1}, {Token::Ambertaffy, 1}, {Token::Bluestem, 1}, {Token::ManaVial, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000})
// clang-format on
#define QEL_RECIPE_ROW(product, category, ...) \
  recipe_row(#product, Token::product, RecipeCategory::category, {__VA_ARGS__}),
inline constexpr std::array kRecipeRows{QEL_RECIPE_MEMBERS(QEL_RECIPE_ROW)};
#undef QEL_RECIPE_ROW

}  // namespace detail

/// The fixed recipes of the game, named after their products, in catalog order.
class Recipe : public detail::TableEnum<Recipe, detail::kRecipeRows> {
 public:
  enum Value : std::uint8_t { QEL_RECIPE_MEMBERS(QEL_ENUMERATOR) };
  constexpr Recipe(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }

  /// The member's recipe.
  [[nodiscard]] const RecipeInfo& value() const noexcept;
  [[nodiscard]] Token token() const noexcept { return value().token; }
  [[nodiscard]] RecipeCategory category() const noexcept { return value().category; }
  [[nodiscard]] const std::vector<std::pair<Token, int>>& ingredients() const noexcept {
    return value().ingredients;
  }
};

}  // namespace qel
