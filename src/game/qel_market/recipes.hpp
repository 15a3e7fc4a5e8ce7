/*
 * Keeps the recipe catalog as constexpr rows and gives access to each row through an enum-like
 * class. The enumerator links the two: its number is the index of the row, so enumerators and rows
 * must stay in the same order. A row stores its ingredients in a fixed-size array with a count,
 * because a constexpr table cannot keep a filled vector; callers get a RecipeInfo instead, whose
 * vector carries the ingredients as pairs. The token, category and ingredients of a Recipe are all
 * read through its value().
 */
#pragma once
/// The recipe catalog: what the alchemist and the stone carver make, and from what.

#include "qel_ambrel/table_enum.hpp"
#include "qel_market/tokens.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {
namespace detail {

// Two texts per kind because they can differ: the third row has the name "PetTreat" but the
// display text "Pet Treat". Both views point at string literals, so they stay valid for the whole
// run.
struct RecipeCategoryRow {
  std::string_view name;
  std::string_view value;  // display text
};

// The array size is deduced from the list. A new row needs an enumerator at the same position in
// RecipeCategory::Value.
inline constexpr std::array kRecipeCategoryRows{
    RecipeCategoryRow{"Alchemy", "Alchemy"},
    RecipeCategoryRow{"Carving", "Carving"},
    RecipeCategoryRow{"PetTreat", "Pet Treat"},
};

}  // namespace detail

/// The kind of a recipe; its value is the display text.
class RecipeCategory : public detail::TableEnum<RecipeCategory, detail::kRecipeCategoryRows> {
 public:
  // The numbers are row indexes into kRecipeCategoryRows: PetTreat is 2, the third row. Reordering
  // one list without the other would give a kind the wrong text.
  enum Value : std::uint8_t { Alchemy, Carving, PetTreat };
  // Being implicit, this lets a plain enumerator stand where a RecipeCategory is expected, for
  // example the Value held in a RecipeRow.
  constexpr RecipeCategory(Value v) noexcept : TableEnum(v) {}  // NOLINT
  // Gives back the enumerator the object was built from, so a category can be compared with
  // enumerators or used in a switch.
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr std::string_view value() const noexcept { return row().value; }
};

/// One product, its kind and what one product takes, in order (Gold counted in whole Gold).
struct RecipeInfo {
  Token token;
  RecipeCategory category;
  // Gold is an ordinary entry here, not a separate price: HealthVial takes (Ironscale, 8),
  // (Rockroot, 8), (GaiasTears, 1) and (Gold, 300). Code that wants only the materials has to
  // leave Gold out itself.
  std::vector<std::pair<Token, int>> ingredients;

  /// "RecipeInfo(token=<product>, category=<kind>, ingredients=" then one
  /// "\n\t(token=Token.<name>, count=<n>)" per ingredient, then ")".
  [[nodiscard]] std::string text() const;
};

namespace detail {

// The defaults fill the unused tail of a row's array. A filler entry reads as zero Gold, so the
// token alone does not tell it from a real Gold entry.
struct RecipeIngredient {
  Token token = Token::Gold;
  int count = 0;
};

struct RecipeRow {
  std::string_view name;  // the product's member name
  Token token;
  RecipeCategory::Value category;
  // How many leading entries of the array are real. HealthVial says 4, so entries 4 to 6 are
  // filler. Change it together with the list: too small a count drops the last entries, and Gold
  // stands last in each row; too large a count lets zero-Gold fillers in.
  std::size_t ingredient_count;
  // Seven is the longest list in the table, used by StaminaVial and the stones. A row with eight
  // ingredients does not compile until this size is raised.
  std::array<RecipeIngredient, 7> ingredients;
};

// clang-format off
inline constexpr std::array kRecipeRows{
    RecipeRow{"StaminaVial", Token::StaminaVial, RecipeCategory::Alchemy, 7, {{{Token::Shimmerskin, 1}, {Token::SwiftThistle, 1}, {Token::Darkweed, 2}, {Token::Spiderfruit, 2}, {Token::Milkweed, 2}, {Token::GaiasTears, 10}, {Token::Gold, 2000}}}},
    RecipeRow{"HealthVial", Token::HealthVial, RecipeCategory::Alchemy, 4, {{{Token::Ironscale, 8}, {Token::Rockroot, 8}, {Token::GaiasTears, 1}, {Token::Gold, 300}}}},
    RecipeRow{"ManaVial", Token::ManaVial, RecipeCategory::Alchemy, 4, {{{Token::Lanterneye, 8}, {Token::Bluestem, 4}, {Token::GaiasTears, 1}, {Token::Gold, 300}}}},
    RecipeRow{"AntiPoisonPotion", Token::AntiPoisonPotion, RecipeCategory::Alchemy, 5, {{{Token::Ironscale, 2}, {Token::Ambertaffy, 2}, {Token::Spiderfruit, 3}, {Token::GaiasTears, 1}, {Token::Gold, 300}}}},
    RecipeRow{"AntiBlindingPotion", Token::AntiBlindingPotion, RecipeCategory::Alchemy, 5, {{{Token::Lanterneye, 2}, {Token::Darkweed, 7}, {Token::Milkweed, 2}, {Token::GaiasTears, 1}, {Token::Gold, 300}}}},
    RecipeRow{"MagicResistancePotion", Token::MagicResistancePotion, RecipeCategory::Alchemy, 5, {{{Token::Lanterneye, 8}, {Token::Milkweed, 3}, {Token::Bluestem, 4}, {Token::GaiasTears, 2}, {Token::Gold, 500}}}},
    RecipeRow{"ToughnessPotion", Token::ToughnessPotion, RecipeCategory::Alchemy, 4, {{{Token::Ironscale, 8}, {Token::Ambertaffy, 7}, {Token::GaiasTears, 2}, {Token::Gold, 500}}}},
    RecipeRow{"FullHealthPotion", Token::FullHealthPotion, RecipeCategory::Alchemy, 6, {{{Token::Shimmerskin, 2}, {Token::Rockroot, 10}, {Token::Ambertaffy, 3}, {Token::HealthVial, 4}, {Token::GaiasTears, 4}, {Token::Gold, 3000}}}},
    RecipeRow{"FullManaPotion", Token::FullManaPotion, RecipeCategory::Alchemy, 6, {{{Token::Lanterneye, 5}, {Token::Shimmerskin, 2}, {Token::Bluestem, 10}, {Token::ManaVial, 4}, {Token::GaiasTears, 4}, {Token::Gold, 3000}}}},
    RecipeRow{"SwiftnessPotion", Token::SwiftnessPotion, RecipeCategory::Alchemy, 6, {{{Token::Sailfish, 2}, {Token::SwiftThistle, 2}, {Token::MagicResistancePotion, 1}, {Token::ToughnessPotion, 1}, {Token::GaiasTears, 4}, {Token::Gold, 3000}}}},
    RecipeRow{"LesserMightStone", Token::LesserMightStone, RecipeCategory::Carving, 7, {{{Token::Rockroot, 8}, {Token::Spiderfruit, 3}, {Token::HealthVial, 3}, {Token::ToughnessPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}}}},
    RecipeRow{"LesserFinesseStone", Token::LesserFinesseStone, RecipeCategory::Carving, 7, {{{Token::Lanterneye, 1}, {Token::SwiftThistle, 1}, {Token::StaminaVial, 1}, {Token::MagicResistancePotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000}}}},
    RecipeRow{"LesserSwiftnessStone", Token::LesserSwiftnessStone, RecipeCategory::Carving, 7, {{{Token::Sailfish, 1}, {Token::SwiftThistle, 2}, {Token::ManaVial, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}}}},
    RecipeRow{"LesserVigorStone", Token::LesserVigorStone, RecipeCategory::Carving, 7, {{{Token::Sailfish, 1}, {Token::Rockroot, 4}, {Token::HealthVial, 3}, {Token::StaminaVial, 1}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000}}}},
    RecipeRow{"LesserFortitudeStone", Token::LesserFortitudeStone, RecipeCategory::Carving, 7, {{{Token::Rockroot, 6}, {Token::Bluestem, 6}, {Token::HealthVial, 3}, {Token::ToughnessPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}}}},
    RecipeRow{"LesserWitStone", Token::LesserWitStone, RecipeCategory::Carving, 7, {{{Token::Shimmerskin, 2}, {Token::Darkweed, 3}, {Token::AntiPoisonPotion, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}}}},
    RecipeRow{"LesserInsightStone", Token::LesserInsightStone, RecipeCategory::Carving, 7, {{{Token::Shimmerskin, 1}, {Token::Spiderfruit, 5}, {Token::AntiPoisonPotion, 3}, {Token::AntiBlindingPotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 4000}}}},
    RecipeRow{"LesserFortuneStone", Token::LesserFortuneStone, RecipeCategory::Carving, 7, {{{Token::Sailfish, 2}, {Token::Darkweed, 4}, {Token::ManaVial, 3}, {Token::MagicResistancePotion, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 3600}}}},
    RecipeRow{"LesserChaosStone", Token::LesserChaosStone, RecipeCategory::Carving, 7, {{{Token::Sailfish, 1}, {Token::Ambertaffy, 1}, {Token::Bluestem, 1}, {Token::ManaVial, 3}, {Token::ShvasRune, 2}, {Token::GaiasTears, 50}, {Token::Gold, 2000}}}},
};
// clang-format on

}  // namespace detail

/// The fixed recipes of the game, named after their products, in catalog order.
class Recipe : public detail::TableEnum<Recipe, detail::kRecipeRows> {
 public:
  // Same order as kRecipeRows, from StaminaVial at 0 to LesserChaosStone at 18 for the 19 rows;
  // insert a new recipe at the same place in both. The names match Token members, but the types
  // are separate, so go from a recipe to its product with token() and not by casting the number.
  enum Value : std::uint8_t {
    StaminaVial, HealthVial, ManaVial, AntiPoisonPotion, AntiBlindingPotion,
    MagicResistancePotion, ToughnessPotion, FullHealthPotion, FullManaPotion, SwiftnessPotion,
    LesserMightStone, LesserFinesseStone, LesserSwiftnessStone, LesserVigorStone,
    LesserFortitudeStone, LesserWitStone, LesserInsightStone, LesserFortuneStone,
    LesserChaosStone,
  };
  constexpr Recipe(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }

  /// The member's recipe.
  [[nodiscard]] const RecipeInfo& value() const noexcept;
  [[nodiscard]] Token token() const noexcept { return value().token; }
  [[nodiscard]] RecipeCategory category() const noexcept { return value().category; }
  // Hands out a reference into the record that value() returns, so a call copies no vector. Take a
  // copy to scale the counts for several products.
  [[nodiscard]] const std::vector<std::pair<Token, int>>& ingredients() const noexcept {
    return value().ingredients;
  }
};

}  // namespace qel
