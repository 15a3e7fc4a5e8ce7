// The Discord card of a hero alert, with the hero read from the game API.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <ctime>

#include "discord/cards/hero_card_text.hpp"
#include "discord/cards/hero_cards.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/game_types.hpp"
#include "realms/realms.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace qel::discord {
namespace {

using card_text::dominant;
using card_text::value_text;
using nlohmann::ordered_json;

// Discord's own named colours (light grey, green, blue, orange, purple).
constexpr std::uint32_t kLightGrey = 0x979C9F;
constexpr std::uint32_t kGreen = 0x2ECC71;
constexpr std::uint32_t kBlue = 0x3498DB;
constexpr std::uint32_t kOrange = 0xE67E22;
constexpr std::uint32_t kPurple = 0x9B59B6;

// The keys the title and the hero read need; a hero alert without one is broken.
constexpr std::array<std::string_view, 5> kRecordKeys{"alert_label", "hero_id", "token_price",
                                                      "token_name", "usd_price"};

// Gives none both for an id that is not an integer and for an integer that names no rarity. The
// at() throws when the key is absent, so the record must already hold the hero's details.
std::optional<QelTypes::RarityEnum> rarity_of(const ordered_json& record) {
  const ordered_json& id = record.at("rarity");
  return id.is_number_integer() ? QelTypes::RarityEnum::from_value(id.get<int>()) : std::nullopt;
}

// A missing rarity gets purple as well, so an id the game rules do not know still yields a card.
std::uint32_t rarity_colour(const std::optional<QelTypes::RarityEnum>& rarity) {
  if (!rarity) return kPurple;
  switch (*rarity) {
    case QelTypes::RarityEnum::Common:
      return kLightGrey;
    case QelTypes::RarityEnum::Uncommon:
      return kGreen;
    case QelTypes::RarityEnum::Rare:
      return kBlue;
    case QelTypes::RarityEnum::Legendary:
      return kOrange;
    default:
      return kPurple;
  }
}

// The current time in UTC, as Discord reads a card's time stamp.
std::string utc_now() {
  // Read from the process clock and not from the system directly, so a test that sets the clock
  // also sets the stamp.
  const std::time_t now = std::chrono::system_clock::to_time_t(support::current_clock().now());
  std::tm utc{};
  // gmtime_r fills the caller's own buffer; plain gmtime would share one static result between
  // threads.
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  const std::size_t length =
      std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  // strftime returns the length without the closing zero: 25 characters for a four-digit year,
  // which fits the 32 in the buffer.
  return std::string(text.data(), length);
}

bool is_hero_alert(const ordered_json& record) {
  if (!record.is_object()) return false;
  const auto type = record.find("alert_type");
  return type != record.end() && *type == "HERO";
}

// A null counts as missing, because value_text would otherwise print it into the title as "None".
void require_title_keys(const ordered_json& record) {
  for (const std::string_view key : kRecordKeys) {
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
      throw support::KeyError(fmt::format("Alert record without '{}'", key));
    }
  }
}

// Expects a record that update_hero_embed_data has filled: generation, level, the trait lists and
// the stat texts are read without a fallback.
Embed card_of(const ordered_json& record) {
  const auto rarity = rarity_of(record);
  Embed card;
  card.title = "**" + card_text::record_title(record) + "**";
  card.description = card_text::record_url(record);
  card.timestamp = utc_now();
  card.colour = rarity_colour(rarity);
  // Backticks are Discord's markup for code, shown in fixed-width type; the three texts wrapped
  // here are laid out with padding or double blanks.
  const auto quoted = [](const ordered_json& text) { return "`" + value_text(text) + "`"; };
  // An id that names no rarity is shown as the plain id. The first nine fields are inline, so
  // Discord may set them side by side; the four long ones take a row each.
  card.fields = {
      {"**Rarity**", rarity ? std::string(rarity->name()) : value_text(record.at("rarity")), true},
      {"**Generation**", value_text(record.at("gen")), true},
      {"**Level**", value_text(record.at("level")), true},
      {"**Class**", dominant(record, "class"), true},
      {"**Subclass**", dominant(record, "subclass"), true},
      {"**Element**", value_text(record.at("element")), true},
      {"**Summons**", value_text(record.at("summons")), true},
      {"**Profession**", dominant(record, "profession"), true},
      {"**Crafting**", value_text(record.at("crafting")), true},
      {"**Abilities**", quoted(record.at("abilities")), false},
      {"**Stats**", quoted(record.at("stats")), false},
      {"**Profession Stats**", quoted(record.at("profession_stats")), false},
      {"**Genetics (D/R1/R2/R3)**", card_text::genetics_text(record), false},
  };
  return card;
}

}  // namespace

std::optional<Embed> DiscordInterface::build_hero_card(const nlohmann::json& embed_data) {
  return build_hero_card(
      embed_data, [](const gql::QueryId& hero_id) { return Realms::get_hero_data(hero_id); });
}

std::optional<Embed> DiscordInterface::build_hero_card(const nlohmann::json& embed_data,
                                                       const HeroReader& read_hero) {
  // Works on a copy, so the caller's alert data stays as it was when the hero details are added.
  ordered_json record = embed_data;
  // The kind is tested before the keys: another sort of alert gives none, while a hero alert that
  // lacks a key is an error.
  if (!is_hero_alert(record)) return std::nullopt;
  require_title_keys(record);
  auto [hero, reason] = read_hero(gql::QueryId(value_text(record.at("hero_id"))));
  if (!hero) return std::nullopt;
  ordered_json& map = hero->edit();
  // The decoded genes must be merged into the hero map before the details are made, since those
  // read the decoded trait names from the same map. A decoded key replaces one of the same name.
  const ordered_json stat_genes = QelGame::parse_stat_genes(
      support::integer_text(card_text::needed(map, "statGenes", "Hero map")));
  map.update(stat_genes);
  update_hero_embed_data(record, map);
  return card_of(record);
}

}  // namespace qel::discord
