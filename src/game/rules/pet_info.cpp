/*
 * Decodes pet bonus codes and writes the text card of a pet. The egg type picks a pair of
 * functions, name from code and code from name, so both public look-ups share one selection. Codes
 * are reduced modulo 10000 before they are read as a name, a rarity band or stars. Golden is the
 * fallback for egg tokens, appearance data and bonus names alike.
 */
#include "game/rules/pet_info.hpp"

#include "common/tokens/tokens.hpp"
#include "game/rules/game_data.hpp"
#include "game/tables/egg_data.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using QelTypes::RarityEnum;
using QelTypes::Pet::EggEnum;

/// "* " once per band of the code: one star below 80, two up to 159, three from 160.
std::string stars(std::int64_t bonus) {
  std::string text;
  // For 10085 the remainder is 85, and 85 / 80 + 1 gives two stars. Code 0 still gives one star,
  // so craft and combat settle on "None" before calling this.
  for (std::int64_t i = 0; i < (bonus % 10000) / 80 + 1; ++i) {
    text += "* ";
  }
  return text;
}

/// The profession-bonus look-ups of one egg type's module.
struct BonusModule {
  std::string_view (*name)(std::int64_t code);
  std::optional<int> (*code)(std::string_view name);
};

/// Green, blue and grey eggs have their own tables, yellow its module; any other egg type
/// (golden, or none) reads the gold module.
const BonusModule& bonus_module(std::optional<EggEnum> egg_type) {
  // Static storage keeps the returned reference valid after the call.
  static constexpr BonusModule kBlue{&game_info::get_blue_egg_prof_bonus,
                                     &game_info::get_blue_egg_prof_bonus_key};
  static constexpr BonusModule kGreen{&game_info::get_green_egg_prof_bonus,
                                      &game_info::get_green_egg_prof_bonus_key};
  static constexpr BonusModule kGrey{&game_info::get_grey_egg_prof_bonus,
                                     &game_info::get_grey_egg_prof_bonus_key};
  static constexpr BonusModule kYellow{&game_info::get_yellow_egg_prof_bonus,
                                       &game_info::get_yellow_egg_prof_bonus_key};
  static constexpr BonusModule kGold{&game_info::get_gold_egg_prof_bonus,
                                     &game_info::get_gold_egg_prof_bonus_key};
  if (!egg_type) {
    return kGold;
  }
  switch (*egg_type) {
    case EggEnum::Blue:
      return kBlue;
    case EggEnum::Green:
      return kGreen;
    case EggEnum::Grey:
      return kGrey;
    case EggEnum::Yellow:
      return kYellow;
    // Golden leaves the switch and shares the final return with any value that has no case.
    case EggEnum::Golden:
      break;
  }
  return kGold;
}

}  // namespace

namespace QelTypes::Pet {

Token EggEnum::egg_token() const noexcept {
  switch (*this) {
    case Blue:
      return Token::BluePetEgg;
    case Grey:
      return Token::GreyPetEgg;
    case Green:
      return Token::GreenPetEgg;
    case Yellow:
      return Token::YellowPetEgg;
    case Golden:
      break;
  }
  return Token::GoldPetEgg;
}

std::optional<std::string> EggEnum::egg_image() const { return egg_token().image_url(); }

nlohmann::ordered_json EggEnum::get_data(std::int64_t appearance) const {
  switch (*this) {
    case Blue:
      return game_info::get_blue_egg_data(appearance);
    case Grey:
      return game_info::get_grey_get_data(appearance);
    case Green:
      return game_info::get_green_egg_data(appearance);
    case Yellow:
      return game_info::get_yellow_egg_data(appearance);
    case Golden:
      break;
  }
  return game_info::get_gold_egg_data(appearance);
}

}  // namespace QelTypes::Pet

std::string QelPetInfo::parse_prof_bonus(std::optional<EggEnum> egg_type, std::int64_t bonus) {
  // Reducing first makes 10085 and 85 give the same name, which is copied into a string the caller
  // owns.
  return std::string(bonus_module(egg_type).name(bonus % 10000));
}

std::optional<int> QelPetInfo::get_raw_bonus(std::optional<EggEnum> egg_type,
                                             std::string_view bonus_type) {
  // The code found comes from the name alone, so a multiple of 10000 in a pet's bonus is not
  // restored.
  return bonus_module(egg_type).code(bonus_type);
}

std::optional<RarityEnum> QelPetInfo::parse_bonus_rarity(std::int64_t bonus) noexcept {
  // The tests run from high to low, so 10160 becomes 160 and stops at Mythic, while 10085 becomes
  // 85 and is Rare. The remainder keeps its sign, so a negative bonus passes no test and gives
  // none.
  const std::int64_t code = bonus % 10000;
  if (code >= 160) {
    return RarityEnum::Mythic;
  }
  if (code >= 80) {
    return RarityEnum::Rare;
  }
  if (code >= 1) {
    return RarityEnum::Common;
  }
  return std::nullopt;
}

std::string QelGame::format_pet_info_str(const QelPetInfo& pet_info) {
  // The stored rarity decides whether craft is shown; a rarity without a type prints "None"
  // followed by the stars.
  const std::string craft =
      pet_info.craft_bonus_rarity
          ? fmt::format("{} {}",
                        pet_info.craft_bonus_type ? pet_info.craft_bonus_type->name() : "None",
                        stars(pet_info.craft_bonus))
          : std::string("None");
  const std::string combat =
      pet_info.combat_bonus == 0 ? std::string("None") : stars(pet_info.combat_bonus);
  // The pool is compared as exact text, so any value other than "Normal" puts "ODD " in front.
  return fmt::format(
      "{}{} {} {} ({} Egg)\n{}{}\n\nBonuses: {}\n\tProf: {} {}\n\tCraft: {}\n\tCombat: {}",
      pet_info.pool != "Normal" ? "ODD " : "", pet_info.rarity.name(), pet_info.variant,
      pet_info.display_name, pet_info.egg_type.name(), pet_info.shiny ? "Shiny " : "",
      pet_info.background.label(), pet_info.bonus_count, pet_info.prof_bonus_type.value_or("None"),
      stars(pet_info.prof_bonus), craft, combat);
}

}  // namespace qel
