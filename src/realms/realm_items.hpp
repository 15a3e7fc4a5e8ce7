#pragma once
/// The game items every realm's token table lists after its currencies, in table order.

#include <array>
#include <initializer_list>
#include <vector>

#include "common/tokens/tokens.hpp"

namespace qel {

/// Ingredients, eggs, treats, potions, then crystals (Might .. Atonement per tier) and stones
/// (Might, Finesse, Swiftness, Vigor, Wit, Insight, Fortitude, Fortune, Chaos per tier).
[[nodiscard]] const std::array<Token, 102>& realm_item_tokens() noexcept;

/// A realm's token table: its currencies in the order given, then the game items.
[[nodiscard]] std::vector<Token> realm_token_table(std::initializer_list<Token> currencies);

}  // namespace qel
