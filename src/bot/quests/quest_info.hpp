#pragma once
/// One active quest as a quest core reports it, turned from the core's eleven-element record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "bot/quests/quest_enums.hpp"
#include "common/chain/chain.hpp"
#include "common/tokens/text_formatter.hpp"
#include "eth/abi/value.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "realms/interfaces/garden_pools.hpp"

namespace qel::quests {

class QuestKind;

/// What a quest's type number stands for: the trained stat of a training quest, the garden
/// pool of a gardening quest, nothing for the other kinds.
using QuestType = std::variant<std::monostate, QelTypes::StatEnum, GardenPool>;

/// One active quest. Plain record; every field has its default.
struct QuestInfo {
  eth::uint256 id;
  InstanceId instance_id = InstanceId::TokenMining;
  int level = 0;
  /// The heroes in the core's order; the first identifies the quest when it is completed.
  std::vector<eth::uint256> heroes;
  /// The account that started the quest (checksum form); none until read.
  std::optional<std::string> address;
  std::uint64_t start_block = 0;
  std::uint64_t start_time = 0;
  /// Unix time from which the quest can be completed.
  std::uint64_t completed_time = 0;
  /// Stamina the quest takes from each hero.
  int stamina_used = 0;
  QuestStatus status = QuestStatus::NONE;
  QuestType type;
  double gas_use_at_start = 0.0;    ///< gas used / 10^9
  double gas_price_at_start = 0.0;  ///< gwei
  double gas_fee_at_start = 0.0;    ///< in the chain's gas token
  double gas_use_at_complete = 0.0;
  double gas_price_at_complete = 0.0;
  double gas_fee_at_complete = 0.0;
  /// The quest kind the quest loop matched to the record; null until set.
  const QuestKind* quest_class = nullptr;

  /// The matched kind's name, else the default.
  [[nodiscard]] std::string quest_name(std::string_view default_name) const;
  /// True once the clock is more than 20 seconds past `completed_time`.
  [[nodiscard]] bool ready_to_complete() const;

  /// The record from a quest core's quest structure (id, questInstanceId, level, heroes, player,
  /// startBlock, startAtTime, completeAtTime, attempts, status, questType) read on `chain`.
  /// Another length is a ValueError "Unexpected raw_quest length: <n>"; an instance id or
  /// status the enumerations lack is a ValueError naming it; a garden pool id that names no
  /// pool of the chain's realm raises the pool look-up's error naming it.
  [[nodiscard]] static QuestInfo from_raw(const eth::abi::Value& raw_quest, Chain chain);
};

/// Python's repr of the type: None, StatEnum.Agility, CvPoolId.CRYSTAL_JEWEL.
[[nodiscard]] std::string type_text(const QuestType& type);

/// The record as its log lines show it: QuestInfo(id=5, instance_id=InstanceId.Fishing, ...).
[[nodiscard]] std::string to_text(const QuestInfo& quest);

}  // namespace qel::quests

template <>
struct fmt::formatter<qel::quests::QuestInfo> : qel::detail::TextFormatter {
  template <typename FormatContext>
  auto format(const qel::quests::QuestInfo& quest, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "{}", qel::quests::to_text(quest));
  }
};
