/*
 * Answers colour and label questions by searching small constant tables. The rarity filters share
 * one lookup that throws for an unknown id, whereas the rank filters go through the rank's
 * position in a parallel colour table and report a missing colour as none. Class colours reduce to
 * rank colours, and rank_color tries the text forms in turn before handing over to the same
 * functions.
 */
#include "game/filters/color_filters.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

#include <array>

namespace qel::templatetags {

using QelTypes::ClassEnum;
using QelTypes::RankColors;
using QelTypes::RankEnum;
using QelTypes::RarityEnum;

namespace {

struct AbilityPrefix {
  std::string_view prefix;
  RankEnum rank;
};

// Ability labels open with their rank's letter in brackets: "(X1) Insight Jewel".
constexpr std::array kAbilityPrefixes{
    AbilityPrefix{"(B", RankEnum::Basic},
    AbilityPrefix{"(A", RankEnum::Advanced},
    AbilityPrefix{"(E", RankEnum::Elite},
    AbilityPrefix{"(X", RankEnum::Exalted},
};

struct BonusColor {
  double from;
  std::string_view color;
};

// Highest threshold first: the first row the code reaches gives its colour.
constexpr std::array kBonusColors{
    BonusColor{160, "purple"},
    BonusColor{80, "blue"},
    BonusColor{1, "white"},
};

// The filter's name is passed in so that the error tells which page filter met the bad id.
RarityEnum rarity_of(std::string_view filter, std::int64_t rarity_id) {
  const auto rarity =
      RarityEnum::find([rarity_id](const RarityEnum::Row& row) { return row.id == rarity_id; });
  if (!rarity)
    throw support::ValueError(fmt::format("{}: no rarity with id {}", filter, rarity_id));
  return *rarity;
}

// Compares member names at compile time, so reordering or extending one table without the other
// stops the build.
constexpr bool ranks_and_colors_align() {
  for (std::size_t i = 0; i < RankEnum::count; ++i) {
    if (RankEnum::members()[i].name() != RankColors::members()[i].name()) return false;
  }
  return RankEnum::count == RankColors::count;
}
static_assert(ranks_and_colors_align(), "rank colours are looked up by the rank's position");

}  // namespace

std::string_view rarity_to_text(std::int64_t rarity_id) {
  return rarity_of("rarity_to_text", rarity_id).label();
}

std::string_view rarity_to_color(std::int64_t rarity_id) {
  return rarity_of("rarity_to_color", rarity_id).color();
}

std::optional<std::string_view> rank_to_color(RankEnum rank) noexcept {
  // Both tables list the ranks in the same order, Basic first.
  return RankColors::members()[rank.index()].color();
}

std::optional<std::string_view> class_to_color(ClassEnum hero_class) noexcept {
  return rank_to_color(QelTypes::get_rank(hero_class.id()));
}

std::string_view bonus_to_color(double bonus_code) noexcept {
  // The order of the rows decides: 100 fails 160 and stops at 80, giving blue. Codes below 1, and
  // NaN, match no row.
  for (const auto& [from, color] : kBonusColors) {
    if (bonus_code >= from) return color;
  }
  return "gray";
}

std::optional<std::string_view> rank_color(std::string_view text) noexcept {
  for (const auto& [prefix, rank] : kAbilityPrefixes) {
    if (text.starts_with(prefix)) return rank_to_color(rank);
  }
  // A Basic match returns none at once; it does not fall through to the class and rarity lookups
  // below.
  for (const RankEnum rank : RankEnum::members()) {
    if (text.starts_with(rank.label())) return rank_to_color(rank);
  }
  if (const auto hero_class = ClassEnum::named(text)) return class_to_color(*hero_class);
  if (const auto rarity = RarityEnum::named(text)) return rarity->color();
  return std::nullopt;
}

}  // namespace qel::templatetags
