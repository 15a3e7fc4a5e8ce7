/*
 * Implements the operations of a quest kind on top of its realm's quest core: reading active
 * quests, reading one quest and waiting for completion. The QuestKind methods are thin wrappers
 * that pass the kind's core and name to free functions, which can also be used without a kind.
 * Active reads are retried across nodes, while a single quest read is tried once and lets its
 * error through.
 */
#include "bot/quests/quest_kind.hpp"

#include <chrono>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace qel::quests {
namespace {

constexpr int kReadTries = 3;
constexpr double kCompletionMargin = 60.0;
constexpr auto kWaitStep = std::chrono::seconds(2);

}  // namespace

const std::vector<std::string>& TrainingQuest::reward_options() {
  // The two addresses are reward tokens the catalog has no entry for.
  static const std::vector<std::string> options = {"Gold", "ShvasRune", "MokshaRune",
                                                   "0xA37851cCE4B2b65c0b290AA4cC2DFF00314ec85a",
                                                   "0x26bdcB310313eFf8D580e43762e2020B23f3e728"};
  return options;
}

// Rejecting a null core here lets the other methods dereference it without a check.
QuestKind::QuestKind(QuestKindDescription description) : d_(std::move(description)) {
  if (d_.core == nullptr) {
    throw support::RuntimeError(fmt::format("Quest kind {} has no quest core", d_.name));
  }
}

// Puts chain, instance id, type and level a byte apart, with the level lowest. Level-one fishing
// (instance 1, type 0, level 0) adds 65536 to the chain's part, and its level-ten kind adds 65546.
std::uint32_t QuestKind::get_unique_id() const noexcept {
  return static_cast<std::uint32_t>(chain().value()) * (1U << 24) +
         (static_cast<std::uint32_t>(number(d_.instance_id)) & 0xFFU) * (1U << 16) +
         static_cast<std::uint32_t>(d_.type) * (1U << 8) +
         static_cast<std::uint32_t>(level_value(d_.level));
}

std::vector<QuestInfo> QuestKind::get_quests(const ChainData& chain_data) const {
  return read_active_quests(*d_.core, d_.name, chain_data);
}

std::vector<QuestInfo> read_active_quests(const QuestCore& core, std::string_view reader_name,
                                          const ChainData& chain_data) {
  const auto logger = quest_logger(chain_data);
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    std::vector<eth::abi::Value> raw_quests;
    try {
      // Only this node call is retried. Records are decoded outside the try block, so a malformed
      // one throws to the caller instead of using up a try.
      raw_quests = core.get_active_quest(chain_data);
    } catch (const std::exception& error) {
      logger.log(support::LogLevel::error, support::trace_text(error));
      (void)Blockchain::nodes().get_next_node(core.chain());
      continue;
    }
    std::vector<QuestInfo> quests;
    quests.reserve(raw_quests.size());
    for (const auto& raw : raw_quests) quests.push_back(QuestInfo::from_raw(raw, chain_data.chain));
    return quests;
  }
  logger.error("ERROR: {}.get_quests failed!", reader_name);
  // After three failed reads the caller gets an empty list, the same result as having no active
  // quests; only the log tells them apart.
  return {};
}

QuestInfo QuestKind::get_quest(Chain chain, const eth::uint256& quest_id) const {
  return QuestInfo::from_raw(d_.core->get_quest_record(chain, quest_id), chain);
}

void QuestKind::wait(const ChainData& chain_data, const QuestInfo& quest_info) {
  wait_for_quest_to_complete(chain_data, quest_info);
}

void wait_for_quest_to_complete(const ChainData& chain_data, const QuestInfo& quest_info) {
  auto& clock = support::current_clock();
  // With completed_time 1000 the target is 1060, and the loop ends at the first clock reading
  // above it, checked every two seconds.
  const double target = static_cast<double>(quest_info.completed_time) + kCompletionMargin;
  // Zero or negative when the target has already passed; the line is still logged.
  const auto remaining = static_cast<std::int64_t>(std::ceil(target - clock.unix_time()));
  quest_logger(chain_data).info("Waiting {} for quest to complete", duration_text(remaining));
  while (clock.unix_time() <= target) clock.sleep_for(kWaitStep);
}

// Formats like Python's timedelta: 90061 gives "1 day, 1:01:01". C++ division truncates toward
// zero, so -1 first yields 0 days and -1 seconds, then is adjusted to "-1 day, 23:59:59".
std::string duration_text(std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  std::int64_t days = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  if (rest < 0) {  // as Python, a negative span is whole days back and a positive remainder
    rest += kDay;
    --days;
  }
  const auto clock_text = fmt::format("{}:{:02}:{:02}", rest / 3600, (rest % 3600) / 60, rest % 60);
  if (days == 0) return clock_text;
  return fmt::format("{} day{}, {}", days, (days == 1 || days == -1) ? "" : "s", clock_text);
}

// The fallback logger is made once and serves chain data that carries no logger.
support::Logger quest_logger(const ChainData& chain_data) {
  static const support::Logger fallback("qel_bot.quests");
  return chain_data.logger ? *chain_data.logger : fallback;
}

}  // namespace qel::quests
