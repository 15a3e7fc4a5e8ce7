/*
 * Implements the lookups that turn a number or a text into a member of the game's enumerations.
 * Most hand a row predicate and a not-found message to look_up and return an optional, while
 * ClassEnum::of and TreatType::of go through of_number and throw instead. Numbers that arrive as
 * text pass through whole_number first. The predicates compare fields of the constant rows in the
 * header, so nothing is stored here between calls.
 */
#include "game/rules/game_types.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

namespace qel {

namespace detail {

// The exception gets its own copy of the text, so the caller's view need not outlive the throw.
void raise_not_found(std::string_view text) { throw support::KeyError(std::string(text)); }

}  // namespace detail

namespace QelTypes {
namespace {

/// The member whose number (its `value`) is `value`; a number that names none is a ValueError.
template <class E>
E of_number(int value, std::string_view type_name) {
  // The predicate reads row.value, so E must have rows with that field; enumerations whose rows
  // carry an id instead cannot use this helper.
  if (auto found = E::find([value](const typename E::Row& row) { return row.value == value; })) {
    return *found;
  }
  throw support::ValueError(fmt::format("{} is not a valid {}", value, type_name));
}

/// A whole number from its text, as the contracts' and services' numbers arrive.
int whole_number(std::string_view text) {
  std::string_view digits = text;
  // Spaces and a leading plus are stripped by hand because std::from_chars accepts neither. The
  // casts matter too: std::isspace is undefined for negative char values.
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front())) != 0) {
    digits.remove_prefix(1);
  }
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back())) != 0) {
    digits.remove_suffix(1);
  }
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be consumed: " +7 " gives 7 and "-3" gives -3, while "7x", an empty text
  // and a number too large for int are all ValueErrors. The message quotes the text as it came,
  // before trimming.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw support::ValueError(fmt::format("Not a whole number: '{}'", text));
  }
  return value;
}

// Row types number their members in either a value or an id field; by_value and by_id build the
// matching predicate for each kind.
template <class Row>
auto by_value(int value) {
  return [value](const Row& row) { return row.value == value; };
}

template <class Row>
auto by_id(int id) {
  return [id](const Row& row) { return row.id == id; };
}

}  // namespace

ClassEnum ClassEnum::of(int value) { return of_number<ClassEnum>(value, "ClassEnum"); }

std::optional<ClassEnum> ClassEnum::from_value(int value) {
  return look_up(by_value<Row>(value), "Class not found");
}

// The label of a class is its member name, compared exactly: "DarkKnight" matches, "Dark Knight"
// does not.
std::optional<ClassEnum> ClassEnum::from_label(std::string_view label) {
  return look_up([label](const Row& row) { return row.name == label; }, "Class not found");
}

// The id is the gene value, not the position in the list: Gardening has id 2 but index 1, so 1
// matches no row.
std::optional<ProfessionEnum> ProfessionEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Profession not found");
}

std::optional<CraftingEnum> CraftingEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Crafting Gene not found");
}

// The returned view points into the constant row text, so it stays valid after the local member is
// gone.
std::optional<std::string_view> CraftingEnum::name_from_value(int id) {
  const auto found = from_value(id);
  if (!found) {
    return std::nullopt;
  }
  return found->name();
}

std::optional<RarityEnum> RarityEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Rarity not found");
}

std::optional<RarityEnum> RarityEnum::from_label(std::string_view label) {
  return look_up([label](const Row& row) { return row.name == label; }, "Rarity not found");
}

// Takes the rank's own id, 0 to 3, not a gene value. A gene value goes to get_rank instead: 24 is
// Elite, whose id is 2.
std::optional<RankEnum> RankEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Rank value not found");
}

std::optional<RankEnum> RankEnum::from_name(std::string_view name) {
  return look_up([name](const Row& row) { return row.name == name; }, "Rank name not found");
}

std::string StatEnum::repr() const { return fmt::format("StatEnum.{}", name()); }

std::string StatEnum::key() const {
  std::string key(name());
  for (char& c : key) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

std::optional<StatEnum> StatEnum::from_name(std::string_view name) {
  return look_up([name](const Row& row) { return row.name == name; }, "Stat name not found");
}

std::optional<StatEnum> StatEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Stat value not found");
}

// The stat numberings overlap, so the wrong lookup gives a wrong stat instead of a miss: 4 is
// Intelligence as an id, Endurance as a bit value, Luck as a meditation value and Agility as a
// core value.
std::optional<StatEnum> StatEnum::from_bit_value(int bit_value) {
  return look_up([bit_value](const Row& row) { return row.bit_value == bit_value; },
                 "Stat Bit value not found");
}

std::optional<StatEnum> StatEnum::from_bit_value(std::string_view bit_value) {
  return from_bit_value(whole_number(bit_value));
}

std::optional<StatEnum> StatEnum::from_core_value(int core_value) {
  return look_up([core_value](const Row& row) { return row.core_value == core_value; },
                 "Core value not found");
}

std::optional<StatEnum> StatEnum::from_meditation_value(int meditation_value) {
  return look_up(
      [meditation_value](const Row& row) { return row.meditation_value == meditation_value; },
      "Meditation value not found");
}

std::optional<StatEnum> StatEnum::from_meditation_value(std::string_view value) {
  return from_meditation_value(whole_number(value));
}

// Expects the three-letter form such as "STR"; the full "Strength" belongs to from_name.
std::optional<StatEnum> StatEnum::from_label(std::string_view label) {
  return look_up([label](const Row& row) { return row.label == label; }, "Stat label not found");
}

namespace Hero {

// Hero elements use even numbers from 0 to 14 and pet elements 0 to 7, so the two lookups are not
// interchangeable: 2 is Water for a hero and Earth for a pet.
std::optional<ElementEnum> ElementEnum::from_value(int value) {
  return look_up(by_value<Row>(value), "Element not found");
}

std::optional<ElementEnum> ElementEnum::from_label(std::string_view label) {
  return look_up([label](const Row& row) { return row.name == label; }, "Element not found");
}

}  // namespace Hero

namespace Pet {

std::optional<EggEnum> EggEnum::from_value(int value) {
  return look_up(by_value<Row>(value), "Pet egg type not found");
}

std::optional<ElementEnum> ElementEnum::from_value(int value) {
  return look_up(by_value<Row>(value), "Pet element not found");
}

// Background rows keep their number in id, hence by_id where the other pet lookups use the value
// field.
std::optional<BackgroundEnum> BackgroundEnum::from_value(int id) {
  return look_up(by_id<Row>(id), "Pet background not found");
}

std::optional<CraftBonusEnum> CraftBonusEnum::from_value(int value) {
  return look_up(by_value<Row>(value), "Pet craft bonus not found");
}

// Only 0 and 1 name a treat; any other number throws, so callers get a member without checking an
// optional.
TreatType TreatType::of(int value) { return of_number<TreatType>(value, "TreatType"); }

}  // namespace Pet
}  // namespace QelTypes
}  // namespace qel
