/*
 * Turns the hunt and duel settings into the typed values that the rest of the bot works with. Each
 * getter reads its key anew on every call and converts the raw value together with its key path,
 * so that an error can point at the setting concerned. Nothing is checked when the configuration
 * is built: a wrong value shows up only when its getter is called. Fixed names and numbers are
 * matched against known choices, and a value without a match raises an error in most getters.
 */
#include "bot/quest_bot/quest_combat_config.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

#include "eth/uint256.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

// One entry of the table below: the name as written in the settings and the number it stands for.
struct Background {
  std::string_view name;
  int value;
};

// Names are matched exactly, including upper and lower case, so "desert" would not be found.
constexpr std::array kBackgrounds = {
    Background{"Desert", 0}, Background{"Forest", 2},  Background{"Plains", 4},
    Background{"Island", 6}, Background{"Swamp", 8},   Background{"Mountains", 10},
    Background{"City", 12},  Background{"Arctic", 14},
};

}  // namespace

// The result has a fixed order: back at index 0, middle at 1 and front at 2. Callers can tell a
// hero's place only by its index.
std::vector<HeroId> HuntConfig::get_hero_ids() const {
  std::vector<HeroId> ids;
  for (const char* key : {"back", "middle", "front"}) {
    ids.push_back(to_hero_id(require(key), key_path(key)));
  }
  return ids;
}

HuntId HuntConfig::get_id() const {
  const std::int64_t number = to_whole(require("hunt"), key_path("hunt"));
  // Negative numbers are refused before the cast, because -1 would become 18446744073709551615 as
  // an unsigned value.
  const auto hunt = number < 0
                        ? std::nullopt
                        : hunt_id_from_value(eth::uint256(static_cast<std::uint64_t>(number)));
  if (!hunt) {
    throw support::ValueError(
        fmt::format("Configuration key \"{}\": {} names no hunt", key_path("hunt"), number));
  }
  return *hunt;
}

Chain HuntConfig::get_chain() const {
  return Chain::from_abbreviation(to_text(require("realm"), key_path("realm")));
}

// Each potion the hunts offer gets an entry, with 0 for those the settings leave out.
PotionAmounts HuntConfig::get_items() const {
  PotionAmounts items;
  for (const auto label : HuntInterface::get_potion_options()) {
    items.emplace_back(std::string(label), static_cast<double>(whole_or(label, 0)));
  }
  return items;
}

std::vector<HeroId> DuelsConfig::get_hero_ids() const {
  return to_hero_ids(require("heroes"), key_path("heroes"));
}

std::optional<QelTypes::StatEnum> DuelsConfig::get_stat() const {
  return QelTypes::StatEnum::from_label(to_text(require("stat"), key_path("stat")));
}

std::string DuelsConfig::get_background() const {
  return to_text(require("background"), key_path("background"));
}

// Looks the configured name up in the table and throws if it is not there, so no default
// background is ever used.
int DuelsConfig::get_background_int() const {
  const std::string name = get_background();
  for (const auto& background : kBackgrounds) {
    if (background.name == name) return background.value;
  }
  throw support::Error("Unknown Duels Config Background: " + name);
}

std::string DuelsConfig::get_raw_bonus_group() const {
  return to_text(require("group"), key_path("group"));
}

DuelBonusGroup DuelsConfig::get_bonus_group() const {
  const std::string group = get_raw_bonus_group();
  // Only the part before the first plus sign counts: "3+x" gives "3". Without a plus sign the
  // whole text is taken.
  const std::string first = group.substr(0, group.find('+'));
  const std::int64_t number = to_whole(Json(first), key_path("group"));
  // The settings count groups from 1 while the values start at 0, so "3" becomes 2. The range is
  // tested before narrowing to int, which keeps a huge number from wrapping into a valid group.
  const auto found = number > 0 && number <= 6
                         ? duel_bonus_group_from_value(static_cast<int>(number - 1))
                         : std::nullopt;
  if (!found) {
    throw support::ValueError(fmt::format("Configuration key \"{}\": {} names no bonus group",
                                          key_path("group"), number));
  }
  return *found;
}

DuelFee DuelsConfig::get_fee() const {
  const std::string name = to_text(require("fee"), key_path("fee"));
  const auto fee = duel_fee_from_name(name);
  // An unknown name raises a KeyError here, unlike the ValueError for an unknown hunt or bonus
  // group.
  if (!fee) {
    throw support::KeyError(
        fmt::format("Configuration key \"{}\": no duel fee \"{}\"", key_path("fee"), name));
  }
  return *fee;
}

std::int64_t DuelsConfig::get_max_score() const {
  return to_whole(require("max_score"), key_path("max_score"));
}

}  // namespace qel
