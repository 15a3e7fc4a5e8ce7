/*
 * Runs quests through the V3 core contract, starting and completing them with transactions and
 * reading quest records and stamina back. A start is a write followed by a read of the first
 * hero's quest, because the returned record is built from that read and not from the receipt. A
 * completion is a write whose receipt logs are summed into one result per hero. Both put the gas
 * figures of their receipt on the quest record.
 */
#include "bot/quests/v3.hpp"

#include <chrono>
#include <variant>

#include <fmt/format.h>

#include "realms/contract_data.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace qel::quests {
namespace {

using eth::abi::Value;

constexpr std::string_view kAbiName = "QUEST_V3";
constexpr std::string_view kCoreEntry = "QuestCoreV3";
// Argument types come first, return types second; get_hero_stamina uses this text in place of the
// full ABI.
constexpr std::string_view kStaminaSignature = "getCurrentStamina(uint256)(uint256)";
// Compared with the whole message, so a revert that carries a reason does not match and gets
// logged.
constexpr std::string_view kBareRevert = "execution reverted";
constexpr int kReadBackTries = 3;
constexpr double kGasUnitsPerFigure = 1e9;
constexpr double kSkillTenths = 10.0;

/// The gas price the context offers, in gwei: the number, or the fee ceiling of a fee map.
double offered_gwei(const GasPrice& price) {
  if (const auto* number = std::get_if<double>(&price)) return *number;
  // A fee map without a ceiling counts as 0, which makes the recorded fee 0 too.
  return std::get<FeeMarketGasPrice>(price).max_fee_per_gas.value_or(0.0);
}

struct GasFigures {
  double use;
  double price;
  double fee;
};

GasFigures gas_figures(const ChainData& chain_data, const TxReceipt& receipt) {
  // Scaled so that multiplying by a gwei price gives whole coins: 200000 gas at 50 gwei is a use
  // of 0.0002 and a fee of 0.01.
  const double use = static_cast<double>(receipt.gas_used) / kGasUnitsPerFigure;
  // This is the price the context offers, not one taken from the receipt, so with a fee map the
  // fee is worked out from the ceiling.
  const double price = offered_gwei(chain_data.gas_price);
  return {use, price, price * use};
}

std::string receipt_text(const TxReceipt& receipt) {
  return fmt::format("{{'transactionHash': '{}', 'blockNumber': {}, 'status': {}, 'gasUsed': {}}}",
                     eth::to_hex(receipt.transaction_hash), receipt.block_number, receipt.status,
                     receipt.gas_used);
}

const std::vector<DecodedLog>& logs_of(const EventLogs& events, std::string_view name) {
  // Static because a reference is returned and the empty list must outlive the call. A list that
  // is found belongs to events, which the caller has to keep alive while looping.
  static const std::vector<DecodedLog> none;
  const auto found = events.find(name);
  return found == events.end() ? none : found->second;
}

}  // namespace

// The loops in parse_completed_quest must spell these names exactly: logs_of answers an unmatched
// name with an empty list, not an error.
const std::vector<std::string>& QuestInterfaceV3::completion_events() {
  static const std::vector<std::string> events = {"RewardMinted",         "QuestXP",
                                                  "QuestSkillUp",         "QuestStaminaSpent",
                                                  "TrainingSuccessRatio", "TokenBonusAwarded"};
  return events;
}

std::string QuestInterfaceV3::abi() { return contract_abi(kAbiName)->text; }

// Looked up through the object's realm, which is what lets the realm cores share these methods.
std::string QuestInterfaceV3::core_address() const {
  return RealmAddresses::of(realm_)->contract(kCoreEntry);
}

std::optional<QuestInfo> QuestInterfaceV3::start(const QuestKind& kind, const ChainData& chain_data,
                                                 const std::vector<eth::uint256>& heroes,
                                                 int attempts) const {
  const auto logger = quest_logger(chain_data);
  if (heroes.empty()) {
    throw support::ValueError(fmt::format("A {} quest needs at least one hero", kind.name()));
  }
  std::vector<Value> hero_values(heroes.begin(), heroes.end());
  // The order is that of startQuest's parameters. Attempts are scaled by the kind: 5 attempts are
  // sent as 5 with a multiplier of 1 and as 25 with a multiplier of 5.
  const std::vector<Value> args = {
      Value(std::move(hero_values)), eth::uint256(number(kind.instance_id())),
      kind.adjust_attempts(attempts), level_value(kind.level()), kind.type()};
  std::optional<TxReceipt> receipt;
  // A contract error is logged and leaves the receipt empty, so it ends in the same warning as a
  // missing one; other exceptions reach the caller.
  try {
    receipt = Blockchain::write(chain_data, core_address(), abi(), "startQuest", args);
  } catch (const ContractLogicError& error) {
    logger.log(support::LogLevel::error, support::trace_text(error));
  }
  // A start mined with status 0 started nothing: it is handled as a missing receipt.
  if (!receipt || !receipt->succeeded()) {
    logger.warning("Invalid TX Receipt!");
    return std::nullopt;
  }
  std::optional<Value> raw_quest;
  // Sleeps a second before each read, the first included, and stops at the first quest found.
  for (int attempt = 0; attempt < kReadBackTries && !raw_quest; ++attempt) {
    support::current_clock().sleep_for(std::chrono::seconds(1));
    try {
      raw_quest = get_hero_quest(heroes.front(), chain_data);
    } catch (const ContractLogicError& error) {
      // A bare revert is expected while the new quest is not yet readable, so it is retried
      // quietly; other contract errors are logged and retried as well.
      if (std::string_view(error.what()) != kBareRevert) {
        logger.log(support::LogLevel::error, support::trace_text(error));
      }
    }
  }
  // The start was mined successfully by this point, so none here means the quest could not be read
  // back, not that it did not start.
  if (!raw_quest) {
    logger.warning("Failed to get Quest Info");
    return std::nullopt;
  }
  auto quest = QuestInfo::from_raw(*raw_quest, chain_data.chain);
  const auto gas = gas_figures(chain_data, *receipt);
  quest.gas_use_at_start = gas.use;
  quest.gas_price_at_start = gas.price;
  quest.gas_fee_at_start = gas.fee;
  logger.debug("TX Receipt: {}", receipt_text(*receipt));
  logger.debug("Quest started: {}", quest);
  return quest;
}

std::optional<QuestSummary> QuestInterfaceV3::complete(const ChainData& chain_data,
                                                       QuestInfo& quest_info) const {
  // Checked first because front() on an empty list is undefined.
  if (quest_info.heroes.empty()) {
    throw support::ValueError(
        fmt::format("Quest {} has no hero to complete it with", eth::to_decimal(quest_info.id)));
  }
  const auto& hero = quest_info.heroes.front();
  // Unlike in start, a contract error from this write is not caught and reaches the caller.
  const auto receipt =
      Blockchain::write(chain_data, core_address(), abi(), "completeQuest", {Value(hero)});
  if (!receipt) return std::nullopt;
  // Set before the status check, so the caller's record holds the gas spent even when the
  // completion reverted and the throw below follows.
  const auto gas = gas_figures(chain_data, *receipt);
  quest_info.gas_use_at_complete = gas.use;
  quest_info.gas_price_at_complete = gas.price;
  quest_info.gas_fee_at_complete = gas.fee;
  if (!receipt->succeeded()) {
    throw ContractLogicError(fmt::format("Completion of quest {} (hero {}) reverted in block {}",
                                         eth::to_decimal(quest_info.id), eth::to_decimal(hero),
                                         receipt->block_number));
  }
  return parse_completed_quest(*receipt);
}

QuestSummary QuestInterfaceV3::parse_completed_quest(const TxReceipt& receipt) {
  const auto events = Blockchain::get_events(receipt, abi(), completion_events());
  QuestSummary summary;
  summary.block_number = receipt.block_number;
  // The loops run one event type after another, so heroes with a minted reward are placed before
  // those that appear only in later types.
  for (const auto& log : logs_of(events, "RewardMinted")) {
    // Keyed by the token's checksum address, so two mints of one token to a hero, say 3 and 4,
    // merge into a single entry of 7.
    summary.result_for(log.args["heroId"].as_uint())
        .rewards()
        .add(log.args["reward"].as_address().checksum(), log.args["amount"].as_uint());
  }
  for (const auto& log : logs_of(events, "QuestXP")) {
    summary.result_for(log.args["heroId"].as_uint()).xp_earned +=
        static_cast<double>(log.args["xpEarned"].as_u64());
  }
  for (const auto& log : logs_of(events, "QuestSkillUp")) {
    // Logs for one hero add up after scaling: skillUp values of 3 and 2 give 0.5 points.
    summary.result_for(log.args["heroId"].as_uint()).skill_increase +=
        static_cast<double>(log.args["skillUp"].as_u64()) / kSkillTenths;
  }
  for (const auto& log : logs_of(events, "QuestStaminaSpent")) {
    summary.result_for(log.args["heroId"].as_uint()).stamina_spent +=
        static_cast<std::int64_t>(log.args["staminaSpent"].as_u64());
  }
  return summary;
}

std::vector<Value> QuestInterfaceV3::get_active_quest(const ChainData& chain_data) const {
  if (!chain_data.user_address) {
    throw support::ValueError("Reading active quests needs the wallet's address");
  }
  return Blockchain::read(chain_data, core_address(), abi(), "getAccountActiveQuests",
                          {Value(*chain_data.user_address)})
      .items();
}

std::optional<Value> QuestInterfaceV3::get_hero_quest(const eth::uint256& hero_id,
                                                      const ChainData& chain_data) const {
  auto quest = Blockchain::read(chain_data, core_address(), abi(), "getHeroQuest", {hero_id});
  // An id of 0 in the record's first field marks a hero with no quest; start's loop then tries
  // again.
  if (quest[0].as_uint() == 0) return std::nullopt;
  return quest;
}

// A read by quest id needs no wallet, so the chain alone is enough.
Value QuestInterfaceV3::get_quest_record(Chain chain, const eth::uint256& quest_id) const {
  return Blockchain::read(chain, core_address(), abi(), "quests", {quest_id});
}

MulticallValues QuestInterfaceV3::get_hero_stamina(
    const ChainData& chain_data, const std::vector<eth::uint256>& hero_ids) const {
  const auto address = core_address();
  std::vector<MulticallInfo> calls;
  calls.reserve(hero_ids.size());
  for (const auto& hero : hero_ids) {
    // The last field is the key the hero's stamina comes back under, so hero 42 is found as "42".
    calls.push_back({address, std::string(kStaminaSignature), Value(hero), eth::to_decimal(hero)});
  }
  return Blockchain::multicall_read(chain_data.chain, calls);
}

// Made on first use and kept until the program ends, which the quest kinds need because they hold
// a plain pointer to their core.
const SdQuestInterfaceV3& SdQuestInterfaceV3::get() {
  static const SdQuestInterfaceV3 core;
  return core;
}

const CvQuestInterfaceV3& CvQuestInterfaceV3::get() {
  static const CvQuestInterfaceV3 core;
  return core;
}

}  // namespace qel::quests
