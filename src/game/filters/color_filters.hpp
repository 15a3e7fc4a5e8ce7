#pragma once
/// Page filters that turn game enumerations into the colour words and codes of the pages.

#include "game/rules/game_types.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel::templatetags {

/// Label of the rarity with that id ("Common" ... "Mythic"); an unknown id is a ValueError.
[[nodiscard]] std::string_view rarity_to_text(std::int64_t rarity_id);

/// Colour word of the rarity with that id ("white" ... "purple"); an unknown id is a ValueError.
[[nodiscard]] std::string_view rarity_to_color(std::int64_t rarity_id);

/// Colour code of a class or skill rank: none for Basic, "#14c25a", "#21ccff", "#f800f8".
[[nodiscard]] std::optional<std::string_view> rank_to_color(QelTypes::RankEnum rank) noexcept;

/// Colour code of the class's rank (by its gene value): none for the Basic classes.
[[nodiscard]] std::optional<std::string_view> class_to_color(
    QelTypes::ClassEnum hero_class) noexcept;

/// Colour word of a pet bonus code: "purple" from 160, "blue" from 80, "white" from 1, else
/// "gray".
[[nodiscard]] std::string_view bonus_to_color(double bonus_code) noexcept;

/// Colour of an ability, skill, class or rarity text: ability labels by their "(B", "(A", "(E",
/// "(X" prefix, skill texts by their rank word prefix, class labels by their rank, rarity labels
/// by their colour word; none for anything else.
[[nodiscard]] std::optional<std::string_view> rank_color(std::string_view text) noexcept;

}  // namespace qel::templatetags
