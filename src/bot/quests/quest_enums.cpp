/*
 * Converts the quest enumerations to numbers and names and back. The member lists of the header
 * are expanded here into constant tables in the enumerators' own order, so an enumerator's
 * position is also its row index. Conversions from a member index the table directly, while those
 * to a member scan it and throw when nothing matches.
 */
#include "bot/quests/quest_enums.hpp"

#include <array>

#include <fmt/format.h>

#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel::quests {
namespace {

struct NumberedRow {
  std::string_view name;
  int number;
};

// Position and core number differ: Fishing sits in row 0 but has number 1, so casting an
// InstanceId to int does not give the core's number.
constexpr auto kInstanceRows = std::to_array<NumberedRow>({QEL_INSTANCE_ID_MEMBERS(QEL_NAMED_ROW)});
constexpr auto kStatusRows = std::to_array<NumberedRow>({QEL_QUEST_STATUS_MEMBERS(QEL_NAMED_ROW)});

}  // namespace

std::string_view name(Level level) noexcept {
  switch (level) {
    case Level::Profession:
      return "Profession";
    case Level::Training:
      return "Training";
    case Level::TenProfession:
      return "TenProfession";
  }
  // Reached only by a value outside the three enumerators, such as one cast from another number.
  return "Profession";
}

int number(InstanceId id) noexcept { return kInstanceRows[static_cast<std::size_t>(id)].number; }

std::string value(InstanceId id) { return std::to_string(number(id)); }

std::string_view name(InstanceId id) noexcept {
  return kInstanceRows[static_cast<std::size_t>(id)].name;
}

InstanceId instance_id_of(std::string_view value) {
  for (std::size_t i = 0; i < kInstanceRows.size(); ++i) {
    // Compares decimal text exactly, so "1" matches Fishing but "01" does not.
    if (std::to_string(kInstanceRows[i].number) == value) return static_cast<InstanceId>(i);
  }
  throw support::ValueError(
      fmt::format("{} is not a valid InstanceId", support::py::str_repr(value)));
}

int number(QuestStatus status) noexcept {
  return kStatusRows[static_cast<std::size_t>(status)].number;
}

std::string_view name(QuestStatus status) noexcept {
  return kStatusRows[static_cast<std::size_t>(status)].name;
}

QuestStatus quest_status_of(std::int64_t number) {
  for (std::size_t i = 0; i < kStatusRows.size(); ++i) {
    if (kStatusRows[i].number == number) return static_cast<QuestStatus>(i);
  }
  throw support::ValueError(fmt::format("{} is not a valid QuestStatus", number));
}

}  // namespace qel::quests
