/*
 * Runs duels at the realm's contract: thin forwards to DuelsInterface, two lookup tables, and a
 * routine that plays a ranked duel from entry to settlement. The routine ensures allowances,
 * enters, waits, match-makes if nothing is ready, then completes entries in rounds. A DuelSummary
 * carries the state between these steps: its count of ready entries drives the completion loop,
 * and the results gather in it. A missing receipt is an empty optional from the single operations,
 * but an exception from the routine and its settling step.
 */
#include "realms/buildings/realm_duels.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include <fmt/format.h>

#include "realms/interfaces/user.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

// The contract needs time between entering, match-making and each completion.
constexpr std::chrono::seconds kDuelPause{20};
// Completions in a row that may settle nothing before the settling gives up.
constexpr int kIdleCompletionLimit = 2;

struct FeeRow {
  std::size_t hero_count;
  std::array<double, 3> fees;  // by DuelFee
};
// The fee columns are picked by the numeric value of DuelFee, so their order must follow that
// enum.
constexpr std::array<FeeRow, 4> kFees = {{
    {1, {0.1, 0.5, 1.0}},
    {3, {0.2, 1.0, 2.0}},
    {5, {0.6, 3.0, 6.0}},
    {9, {2.0, 10.0, 20.0}},
}};

struct CompletionRow {
  Chain chain;
  std::array<unsigned, 4> limits;  // for 1, 3, 5 and 9 heroes
};
// The columns run parallel to kLobbySizes, and a change to either order must be made in both. For
// example, 5 heroes sit at index 2, which gives 3 entries on QelChain and 1 on Klaytn.
constexpr std::array<CompletionRow, 2> kCompletionLimits = {{
    {Chain::QelChain, {10, 5, 3, 2}},
    {Chain::Klaytn, {5, 2, 1, 1}},
}};
constexpr std::array<std::size_t, 4> kLobbySizes = {1, 3, 5, 9};

void pause() { support::current_clock().sleep_for(kDuelPause); }

}  // namespace

Duel RealmDuels::get_duel(Chain chain, const eth::uint256& duel_id) const {
  return DuelsInterface::get_duel(chain, address(), duel_id);
}

std::optional<DuelBonusGroup> RealmDuels::get_current_class_bonuses() const {
  return DuelsInterface::get_current_class_bonuses(chain(), address());
}

DuelsInterface::DailyInfos RealmDuels::get_daily_duels_info(
    unsigned lobby, const std::vector<eth::uint256>& hero_ids) const {
  return DuelsInterface::get_daily_duels_info(chain(), address(), lobby, hero_ids);
}

DuelsInterface::ExistingDuels RealmDuels::get_existing_duel(std::string_view wallet_address) const {
  return DuelsInterface::get_existing_duel(chain(), address(), wallet_address);
}

DuelsInterface::BonusesAndScores RealmDuels::get_bonuses_and_scores(
    std::string_view wallet_address) const {
  return DuelsInterface::get_bonuses_and_scores(chain(), address(), wallet_address);
}

std::optional<std::vector<eth::uint256>> RealmDuels::match_make(const ChainData& chain_data) const {
  return DuelsInterface::match_make(chain_data, address());
}

std::optional<std::vector<MatchResult>> RealmDuels::complete_duel(const ChainData& chain_data,
                                                                  unsigned count) const {
  return DuelsInterface::complete_duel(chain_data, address(), count);
}

std::optional<double> RealmDuels::get_token_fee(std::size_t hero_count, DuelFee fee) {
  for (const FeeRow& row : kFees) {
    // With 3 heroes and a DuelFee of value 1 this gives 1.0. The checked access throws for an enum
    // value past the third column.
    if (row.hero_count == hero_count) return row.fees.at(static_cast<std::size_t>(fee));
  }
  return std::nullopt;
}

unsigned RealmDuels::get_duels_completion_limit(Chain chain, std::size_t hero_count) {
  const auto size = std::find(kLobbySizes.begin(), kLobbySizes.end(), hero_count);
  for (const CompletionRow& row : kCompletionLimits) {
    // A hero count outside the lobby sizes leaves the search at its end, so no row matches and
    // control falls through to the error, just as for an unlisted chain.
    if (row.chain == chain && size != kLobbySizes.end()) {
      return row.limits.at(static_cast<std::size_t>(size - kLobbySizes.begin()));
    }
  }
  throw support::RuntimeError(
      fmt::format("Invalid Chain ({} or Hero Count ({})", chain, hero_count));
}

std::optional<DuelSummary> RealmDuels::enter_ranked_match(const ChainData& chain_data,
                                                          const std::vector<eth::uint256>& hero_ids,
                                                          DuelFee fee, unsigned background,
                                                          QelTypes::StatEnum stat,
                                                          unsigned entries) const {
  // The duels contract takes the entry fees, so it is the spender.
  const std::array<std::pair<Token, double>, 2> allowances = {
      {{info().get_currency_token(), kCurrencyAllowance}, {Token::Gold, kGoldAllowance}}};
  // Every contract is looked up before anything is sent: a gap in the data stops the entry.
  std::array<TokenContractPtr, allowances.size()> contracts;
  for (std::size_t i = 0; i < allowances.size(); ++i) {
    contracts[i] = info().get_contract_by_token_label(allowances[i].first.label());
  }
  // Both allowances are settled before the entry because the contract draws the fees while
  // entering.
  for (std::size_t i = 0; i < allowances.size(); ++i) {
    const auto& [token, amount] = allowances[i];
    UserInterface::require_allowance(
        chain_data, contracts[i].get(), address(), Quantity(amount),
        fmt::format("Failed to ensure {} Duels allowance!", token.name()));
  }
  const auto token_fee = get_token_fee(hero_ids.size(), fee);
  if (!token_fee) {
    throw support::RuntimeError(
        fmt::format("Invalid Duels token fee for Hero Count {}", hero_ids.size()));
  }
  return DuelsInterface::enter_ranked_match(chain_data, address(), hero_ids, *token_fee, background,
                                            stat, entries);
}

void RealmDuels::complete_ranked_duel(const ChainData& chain_data, DuelSummary& summary,
                                      unsigned completion_limit) const {
  // A summary that already has ready entries skips match-making, so settling can resume from it.
  if (summary.entries_ready_to_complete == 0) {
    const auto matched = match_make(chain_data);
    // No receipt and no matches are different outcomes: the first throws, while an empty list
    // leaves the ready count at zero, so the loop below is skipped and the method returns
    // normally.
    if (!matched) {
      throw support::RuntimeError("Duel match-making got no receipt in time");
    }
    summary.entries_matched += matched->size();
    summary.entries_ready_to_complete += matched->size();
    support::out_line("\t\tMatch IDs: " + id_list_text(*matched));
  }
  int idle = 0;
  while (summary.entries_ready_to_complete > 0) {
    pause();
    // The last round shrinks to what is left: 12 ready entries with a limit of 5 are sent as 5, 5
    // and 2 if every round settles in full.
    const auto count = static_cast<unsigned>(
        std::min<std::uint64_t>(summary.entries_ready_to_complete, completion_limit));
    support::out_line(count == 1 ? std::string("\t\tCompleting 1 entry:")
                                 : fmt::format("\t\tCompleting {} entries:", count));
    const auto results = complete_duel(chain_data, count);
    if (!results) {
      throw support::RuntimeError("Duel completion got no receipt in time");
    }
    // An empty result means the transaction was mined but settled nothing. The first such round is
    // retried after another pause, the second in a row throws, and any progress resets the
    // counter. Without this bound the loop would never end, since the ready count falls only when
    // matches arrive.
    if (results->empty()) {
      if (++idle >= kIdleCompletionLimit) {
        throw support::RuntimeError(fmt::format(
            "Duel completions settled nothing {} times in a row; {} entries of duel {} left", idle,
            summary.entries_ready_to_complete, eth::to_decimal(summary.duel_id)));
      }
      continue;
    }
    idle = 0;
    for (const MatchResult& match : *results) {
      summary.matches.push_back(match);
      // The starting score comes from the first match with a nonzero one, while the ending score
      // is overwritten by each match, so together they span the whole duel.
      if (summary.starting_score == 0) summary.starting_score = match.starting_score;
      // The guard stops the count at zero should a round return more matches than were ready.
      if (summary.entries_ready_to_complete > 0) summary.entries_ready_to_complete -= 1;
      summary.ending_score = match.ending_score;
      support::out_line("\t\t\t" + match.text());
    }
  }
}

DuelSummary RealmDuels::run_ranked_duel(const ChainData& chain_data,
                                        const std::vector<eth::uint256>& hero_ids, DuelFee fee,
                                        unsigned background, QelTypes::StatEnum stat,
                                        unsigned entries) const {
  auto summary = enter_ranked_match(chain_data, hero_ids, fee, background, stat, entries);
  if (!summary) {
    throw support::RuntimeError("Duel entry got no receipt in time");
  }
  support::out_line(fmt::format("\t\tDuel ID: {}, entry count: {}",
                                eth::to_decimal(summary->duel_id), summary->entry_count));
  // This wait separates the entry from match-making; the completion loop makes its own pause
  // before each round.
  pause();
  // The limit follows the chain of the transaction context and the lobby size. A pair outside the
  // table throws here, after the entry has been sent.
  complete_ranked_duel(chain_data, *summary,
                       get_duels_completion_limit(chain_data.chain, hero_ids.size()));
  // Dereferencing the optional gives an lvalue, so without the move the summary and its match list
  // would be copied.
  return std::move(*summary);
}

}  // namespace qel
