/*
 * Reads raffles and a player's entries from the raffle master contract. Current and previous
 * raffles take the same path and differ only in the contract function called: the reply's two
 * parallel lists are matched by position, and each pair becomes one Raffle. The realm's token
 * table turns reward addresses into names. Replies whose lists do not match in length, or whose
 * status is unknown, raise an error instead of giving a partial result.
 */
#include "realms/interfaces/raffle_master.hpp"

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/realm.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using eth::abi::Value;

const std::string& raffle_master_abi() { return contract_abi("RAFFLE_MASTER")->text; }

// Positions in a raffle info.
constexpr std::size_t kId = 0;
// Position 1 of a raffle info is not read. These indexes must follow the field order of the
// contract's ABI.
constexpr std::size_t kStartTime = 2;
constexpr std::size_t kTotalEntries = 3;
constexpr std::size_t kEndTime = 4;
constexpr std::size_t kClosedBlock = 5;
constexpr std::size_t kWinners = 6;
constexpr std::size_t kStatus = 7;
// Positions in a raffle item set.
constexpr std::size_t kRewards = 1;
constexpr std::size_t kRewardAmounts = 2;

// The contract gives whole seconds since the Unix epoch, which is also the epoch of sys_seconds,
// so no offset is needed.
std::chrono::sys_seconds unix_time(const Value& value) {
  return std::chrono::sys_seconds(std::chrono::seconds(static_cast<long long>(value.as_u64())));
}

// Builds one raffle from its info and the item set at the same position. Any error abandons the
// whole read, since the caller does not catch it.
Raffle to_raffle(const RealmInfo& info, const Value& raffle_info, const Value& item_set) {
  Raffle raffle;
  raffle.id = raffle_info[kId].as_uint();
  raffle.start = unix_time(raffle_info[kStartTime]);
  raffle.end = unix_time(raffle_info[kEndTime]);
  raffle.entries = raffle_info[kTotalEntries].as_uint();
  raffle.closing_block = raffle_info[kClosedBlock].as_uint();
  for (const Value& winner : raffle_info[kWinners].items()) {
    raffle.winners.push_back(winner.as_address().checksum());
  }
  raffle.status = raffle_status_of(raffle_info[kStatus].as_uint());
  const auto& rewards = item_set[kRewards].items();
  const auto& amounts = item_set[kRewardAmounts].items();
  // Rewards and amounts are joined by index below, so equal lengths must be settled first. Three
  // rewards with two amounts would otherwise read past the second list.
  if (rewards.size() != amounts.size()) {
    throw support::ValueError(fmt::format("Raffle {} lists {} rewards with {} amounts", raffle.id,
                                          rewards.size(), amounts.size()));
  }
  for (std::size_t i = 0; i < rewards.size(); ++i) {
    const std::string address = rewards[i].as_address().checksum();
    // A token the realm does not know keeps its checksum address as its name, so the reward still
    // appears in the list.
    const auto token = info.get_token_by_contract_address(address);
    raffle.rewards.emplace_back(token ? std::string(token->name()) : address, amounts[i].as_uint());
  }
  return raffle;
}

// Shared by the current and previous look-ups; the function name selects the set and also appears
// in the error text.
std::vector<Raffle> read_raffles(const ChainData& context, const RealmInfo& info,
                                 std::string_view address, std::string_view function) {
  const Value data = Blockchain::read(context, address, raffle_master_abi(), function);
  const auto& infos = data[0].items();
  const auto& item_sets = data[1].items();
  // Info i belongs to item set i, so two infos with one item set are an error, not one good
  // raffle.
  if (infos.size() != item_sets.size()) {
    throw support::ValueError(fmt::format("{} gave {} raffles with {} item sets", function,
                                          infos.size(), item_sets.size()));
  }
  std::vector<Raffle> raffles;
  raffles.reserve(infos.size());
  for (std::size_t i = 0; i < infos.size(); ++i) {
    raffles.push_back(to_raffle(info, infos[i], item_sets[i]));
  }
  return raffles;
}

}  // namespace

std::string_view raffle_status_name(RaffleStatus status) noexcept {
  return status == RaffleStatus::Current ? "Current" : "Previous";
}

// Only 1 and 3 are accepted. A 2 throws, so a raffle with that status makes the whole list read
// fail.
RaffleStatus raffle_status_of(const eth::uint256& number) {
  if (number == 1) return RaffleStatus::Current;
  if (number == 3) return RaffleStatus::Previous;
  throw support::ValueError(fmt::format("{} is not a valid RaffleStatus", number));
}

std::string Raffle::to_string() const {
  std::string winner_list;
  for (const auto& winner : winners) {
    // An entry is never empty, as it has at least its quotes, so an empty list text means that no
    // separator is due yet.
    if (!winner_list.empty()) winner_list += ", ";
    winner_list += support::py::str_repr(winner.substr(0, 7) + "...");
  }
  std::string reward_list;
  for (const auto& [name, amount] : rewards) {
    if (!reward_list.empty()) reward_list += ", ";
    reward_list += fmt::format("{}: {}", support::py::str_repr(name), amount);
  }
  // Doubled braces print as single ones, so the three in a row around the rewards are a literal
  // brace and a placeholder.
  return fmt::format("Raffle({}, entries={}, block={}, winners=[{}], rewards={{{}}}, status={})",
                     id, entries, closing_block, winner_list, reward_list,
                     raffle_status_name(status));
}

std::vector<Raffle> RaffleMasterInterface::get_current_raffles(const ChainData& context,
                                                               const RealmInfo& info,
                                                               std::string_view address) {
  return read_raffles(context, info, address, "getCurrentRaffleData");
}

std::vector<Raffle> RaffleMasterInterface::get_previous_raffles(const ChainData& context,
                                                                const RealmInfo& info,
                                                                std::string_view address) {
  return read_raffles(context, info, address, "getPreviousRaffleData");
}

eth::uint256 RaffleMasterInterface::get_entries_by_address(const ChainData& context,
                                                           std::string_view address,
                                                           const eth::uint256& raffle_id,
                                                           std::string_view player_address) {
  // The address is brought to checksum form before parsing, so the caller may pass it in another
  // letter case.
  const auto player = eth::Address::parse(Blockchain::to_checksum_address(player_address));
  return Blockchain::read(context, address, raffle_master_abi(), "playerEntries",
                          {Value(raffle_id), Value(player)})
      .as_uint();
}

}  // namespace qel
