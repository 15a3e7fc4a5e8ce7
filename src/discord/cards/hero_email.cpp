// The plain-text card of a hero alert e-mail.

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "common/services/utils.hpp"
#include "discord/cards/hero_card_text.hpp"
#include "discord/cards/hero_cards.hpp"
#include "game/rules/game_types.hpp"
#include "support/errors.hpp"

namespace qel::discord {
namespace {

using card_text::dominant;
using card_text::value_text;
using nlohmann::ordered_json;

// Three columns, the first two 14 wide; the last is not padded.
std::string columns(std::string_view first, std::string_view second, std::string_view third) {
  // The widths pad but do not cut: "Rarity" is filled to 14 and followed by two blanks, so the
  // second column starts 16 characters in, while a longer text pushes the rest to the right.
  return fmt::format("{:<14}  {:<14}  {}", first, second, third);
}

// Stricter than the Discord card, which prints an unknown id as it is: here such an id raises a
// ValueError and no e-mail text is made.
std::string rarity_name(const ordered_json& id) {
  const auto rarity =
      id.is_number_integer() ? QelTypes::RarityEnum::from_value(id.get<int>()) : std::nullopt;
  if (!rarity) {
    throw support::ValueError(fmt::format("No hero rarity has the id {}", value_text(id)));
  }
  return std::string(rarity->name());
}

}  // namespace

std::string DiscordInterface::build_hero_embed_email(const ordered_json& record,
                                                     const ordered_json& hero) {
  ordered_json card = record;
  update_hero_embed_data(card, hero);
  StringBuilder text;
  // Closes a block with an empty line. Headings use print alone, so that their values stand
  // directly below them.
  const auto section = [&](std::string_view line) {
    text.print(line);
    text.print("");
  };
  section(card_text::record_title(card));
  section(card_text::record_url(card));
  text.print(columns("Rarity", "Generation", "Level"));
  // The details were added above, so these keys exist; on a missing key, operator[] of a non-const
  // object would insert a null.
  section(columns(rarity_name(card["rarity"]), value_text(card["gen"]), value_text(card["level"])));
  text.print(columns("Class", "Subclass", "Element"));
  section(
      columns(dominant(card, "class"), dominant(card, "subclass"), value_text(card["element"])));
  text.print(columns("Summons", "Profession", "Crafting"));
  section(columns(value_text(card["summons"]), dominant(card, "profession"),
                  value_text(card["crafting"])));
  text.print("Abilities:");
  section(value_text(card["abilities"]));
  text.print("Stats:");
  section(value_text(card["stats"]));
  text.print("Profession Stats:");
  section(value_text(card["profession_stats"]));
  text.print("Genetics (D/R1/R2/R3):");
  // The last section also ends with an empty line, so the text does not stop right after the
  // genetics.
  section(card_text::genetics_text(card));
  return text.getvalue();
}

}  // namespace qel::discord
