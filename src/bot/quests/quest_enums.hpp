#pragma once
/// The quest core's numberings: quest levels, quest kinds (instance ids) and quest statuses.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/enum_list.hpp"

namespace qel::quests {

/// The level number that the quest core takes.
enum class Level : std::uint8_t { Profession = 0, Training = 1, TenProfession = 10 };

[[nodiscard]] constexpr int level_value(Level level) noexcept { return static_cast<int>(level); }
/// The member name ("TenProfession").
[[nodiscard]] std::string_view name(Level level) noexcept;

/// The quest core's number of each quest kind, in declaration order.
#define QEL_INSTANCE_ID_MEMBERS(X) \
  X(Fishing, 1)                    \
  X(Foraging, 2)                   \
  X(GoldMining, 3)                 \
  X(TokenMining, 4)                \
  X(Gardening, 5)                  \
  X(Training, 6)

enum class InstanceId : std::uint8_t { QEL_INSTANCE_ID_MEMBERS(QEL_ENUMERATOR) };

/// The member's number as the core takes it (Fishing 1).
[[nodiscard]] int number(InstanceId id) noexcept;
/// The member's value, its number as decimal text ("1"), the form the kinds hold it in.
[[nodiscard]] std::string value(InstanceId id);
/// The member name ("Fishing").
[[nodiscard]] std::string_view name(InstanceId id) noexcept;
/// The member whose value is the text; a ValueError "'7' is not a valid InstanceId" otherwise.
[[nodiscard]] InstanceId instance_id_of(std::string_view value);

/// The quest core's status numbers.
#define QEL_QUEST_STATUS_MEMBERS(X) \
  X(NONE, 0)                        \
  X(STARTED, 1)                     \
  X(COMPLETED, 2)                   \
  X(CANCELED, 3)                    \
  X(EXPEDITION, 4)

enum class QuestStatus : std::uint8_t { QEL_QUEST_STATUS_MEMBERS(QEL_ENUMERATOR) };

[[nodiscard]] int number(QuestStatus status) noexcept;
[[nodiscard]] std::string_view name(QuestStatus status) noexcept;
/// The member of that number; a ValueError "9 is not a valid QuestStatus" otherwise.
[[nodiscard]] QuestStatus quest_status_of(std::int64_t number);

}  // namespace qel::quests
