/*
 * Reads duel state from the duels contract and sends the transactions that enter, match and
 * complete ranked duels. Reads go through Blockchain::read or one multicall batch, and the helpers
 * above the class methods turn the raw values into the duel records. Each write passes a handler
 * that checks the receipt, extracts one kind of event and builds the result from it. A ranked duel
 * runs through enter_ranked_match, then match_make, then complete_duel, and get_existing_duel
 * rebuilds where a wallet stands between those steps. Lobbies are identified throughout by their
 * hero count.
 */
#include "realms/interfaces/duels.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/value.hpp"
#include "eth/abi/value_json.hpp"
#include "realms/contract_data.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;

// The lobby sizes whose scores are read; get_daily_match_limit accepts the same four, so a new
// size has to be added in both places.
constexpr std::array<unsigned, 4> kLobbies = {1, 3, 5, 9};
// Numbers from 33 up fill the contract's class lists; they name no class.
constexpr int kFirstNonClass = 33;

const std::string& duels_abi() { return contract_abi("DUELS")->text; }

// Wraps each id as its own ABI value, since an array argument is passed as a list of values.
Value id_values(const std::vector<eth::uint256>& ids) {
  return Value(std::vector<Value>(ids.begin(), ids.end()));
}

std::vector<eth::uint256> uint_list(const Value& list) {
  std::vector<eth::uint256> values;
  values.reserve(list.size());
  for (const Value& item : list.items()) values.push_back(item.as_uint());
  return values;
}

/// Writes a read's raw result to standard output as JSON indented by two blanks.
void print_raw(std::string_view function, const Value& value) {
  const auto& outputs = parsed_abi(duels_abi())->function(function).outputs();
  // A function with one output yields the bare value rather than a list, so the type has to be
  // unwrapped in the same way to match it.
  const auto& type = outputs.length() == 1 ? outputs.components()[0] : outputs;
  support::out_line(eth::abi::to_json(type, value).dump(2));
}

/// The class numbers of the first of the contract's two class lists.
std::vector<int> first_class_list(const Value& bonuses) {
  std::vector<int> numbers;
  for (const Value& number : bonuses[0].items()) {
    numbers.push_back(static_cast<int>(number.as_u64()));
  }
  return numbers;
}

// Looks through both class lists and stops at the first number that is not zero.
bool all_zero(const Value& bonuses) {
  for (const Value& list : bonuses.items()) {
    for (const Value& number : list.items()) {
      if (number.as_uint() != 0) return false;
    }
  }
  return true;
}

/// The events of a mined duel transaction; a failed one is an error naming the step.
EventLogs duel_events(const TxReceipt& receipt, std::string_view step, const std::string& event) {
  // Checked before any event is read, so a failed transaction raises an error instead of looking
  // like one that produced no events.
  if (!receipt.succeeded()) {
    throw support::RuntimeError(fmt::format("Duels {} transaction was mined but failed", step));
  }
  return Blockchain::get_events(receipt, duels_abi(), {event});
}

// Builds the result from player 1's side: the score change is player 1's, and a win means that the
// winner's address is player 1's. Both scores come from one packed number, the ending score from
// bit 160 upwards and the starting score from the 16 bits at bit 96. A number made of 1215 shifted
// by 160 plus 1200 shifted by 96 gives 1200->1215.
MatchResult match_of(const Value& duel) {
  const eth::uint256 packed = duel["player1ScoreChange"]["data"].as_uint();
  MatchResult match;
  match.match_id = duel["id"].as_uint();
  match.ending_score = static_cast<std::uint64_t>(packed >> 160);
  // The mask drops the bits above the starting score, among them the ending score, and limits it
  // to 65535.
  match.starting_score = static_cast<std::uint64_t>((packed >> 96) & 0xFFFF);
  match.win = duel["winner"].as_address() == duel["player1"].as_address();
  return match;
}

}  // namespace

Duel DuelsInterface::get_duel(Chain chain, std::string_view address, const eth::uint256& duel_id) {
  const Value raw = Blockchain::read(chain, address, duels_abi(), "getDuel", {Value(duel_id)});
  // Printed before the type and status are checked, so the raw duel is visible even when one of
  // them is rejected below.
  print_raw("getDuel", raw);
  const auto type = duel_type_from_value(raw["duelType"].as_uint());
  if (!type) {
    // The number is reported as the contract gave it, since it has no member name to show.
    throw support::ValueError(
        fmt::format("{} is not a valid DuelType", eth::to_decimal(raw["duelType"].as_uint())));
  }
  const auto status = duel_status_from_value(raw["status"].as_uint());
  if (!status) {
    throw support::ValueError(
        fmt::format("{} is not a valid DuelStatus", eth::to_decimal(raw["status"].as_uint())));
  }
  return Duel{raw["id"].as_uint(),
              raw["player1"].as_address(),
              raw["player2"].as_address(),
              raw["winner"].as_address(),
              uint_list(raw["player1Heroes"]),
              uint_list(raw["player2Heroes"]),
              *type,
              *status};
}

const std::vector<std::vector<QelTypes::ClassEnum>>& DuelsInterface::get_class_bonuses() {
  using C = QelTypes::ClassEnum;
  // A group's position is its DuelBonusGroup value, so the groups must not be reordered. The order
  // inside a group matters too, because bonus_group_of compares whole lists.
  static const std::vector<std::vector<QelTypes::ClassEnum>> groups = {
      {C::Berserker, C::Pirate, C::Summoner, C::Dragoon},
      {C::Warrior, C::Scholar, C::DreadKnight},
      {C::Priest, C::Archer, C::Shapeshifter, C::Bard},
      {C::Thief, C::Wizard, C::Paladin, C::Sage},
      {C::Ninja, C::Legionnaire, C::SpellBow, C::Seer},
      {C::Knight, C::DarkKnight, C::Monk},
  };
  return groups;
}

// Drops the filler numbers and looks for a group with exactly the remaining classes in the same
// order. Priest, Archer, Shapeshifter, Bard followed by two 33s matches position 2, which is
// Groups3and4. A list of nothing but fillers matches no group, as none is empty.
std::optional<DuelBonusGroup> DuelsInterface::bonus_group_of(const std::vector<int>& numbers) {
  std::vector<QelTypes::ClassEnum> classes;
  for (const int number : numbers) {
    if (number >= kFirstNonClass) continue;
    const auto member = QelTypes::ClassEnum::from_value(number);
    // One unknown class number makes the whole list unrecognisable, so no partial match is tried.
    if (!member) return std::nullopt;
    classes.push_back(*member);
  }
  const auto& groups = get_class_bonuses();
  for (std::size_t position = 0; position < groups.size(); ++position) {
    if (groups[position] == classes) {
      return duel_bonus_group_from_value(static_cast<int>(position));
    }
  }
  return std::nullopt;
}

std::optional<DuelBonusGroup> DuelsInterface::get_current_class_bonuses(Chain chain,
                                                                        std::string_view address) {
  const Value raw = Blockchain::read(chain, address, duels_abi(), "getCurrentClassBonuses");
  print_raw("getCurrentClassBonuses", raw);
  // The first class list alone identifies the pairing; the second is printed but not compared.
  return bonus_group_of(first_class_list(raw));
}

// The limit is ten duels per hero in the lobby, so a lobby of 3 allows 30; any other lobby size is
// an error.
unsigned DuelsInterface::get_daily_match_limit(std::size_t lobby) {
  switch (lobby) {
    case 1:
      return 10;
    case 3:
      return 30;
    case 5:
      return 50;
    case 9:
      return 90;
    default:
      throw support::RuntimeError(fmt::format("Invalid Lobby: {}", lobby));
  }
}

// Fetches the bonus lists and the wallet's score in each lobby as one batch, then picks the values
// out by name. The bonus lists also tell whether a season is running, so they are examined before
// the scores.
DuelsInterface::BonusesAndScores DuelsInterface::get_bonuses_and_scores(
    Chain chain, std::string_view address, std::string_view wallet_address) {
  const std::string contract(address);
  const Value wallet(eth::Address::parse(wallet_address));
  // The signature's uint8[6][2] means two lists of six numbers, the shape that first_class_list
  // and all_zero walk through.
  std::vector<MulticallInfo> calls = {
      {contract, "getCurrentClassBonuses()(uint8[6][2])", std::nullopt, "bonuses"}};
  for (const unsigned lobby : kLobbies) {
    // Each score is named after its lobby, "1" to "9", and looked up under the same text below.
    calls.push_back({contract, "getPlayerScore(address,uint256)(uint64)",
                     Value(std::vector<Value>{wallet, Value(lobby)}), std::to_string(lobby)});
  }
  const MulticallValues values = Blockchain::multicall_read(chain, calls);
  const auto value_of = [&](const std::string& name) -> const Value& {
    const auto& value = values.at(name);
    // A call in the batch can come back without a value; that becomes an error naming the call,
    // not a score of zero.
    if (!value) throw support::ValueError(fmt::format("No value for {} in the duels batch", name));
    return *value;
  };
  const Value& bonuses = value_of("bonuses");
  BonusesAndScores result;
  // Returning here leaves the bonus at its default and gives each lobby the fixed no-season score,
  // without looking at the scores in the batch.
  if (all_zero(bonuses)) {  // no season running
    for (const unsigned lobby : kLobbies) result.second[lobby] = kNoSeasonScore;
    return result;
  }
  result.first = bonus_group_of(first_class_list(bonuses));
  for (const unsigned lobby : kLobbies) {
    result.second[lobby] = value_of(std::to_string(lobby)).as_u64();
  }
  return result;
}

DuelsInterface::DailyInfos DuelsInterface::get_daily_duels_info(
    Chain chain, std::string_view address, unsigned lobby,
    const std::vector<eth::uint256>& hero_ids) {
  // The contract receives the ids in the caller's order, and the answers are matched to them by
  // position.
  const Value raw = Blockchain::read(chain, address, duels_abi(), "getHeroesDuelDailyData",
                                     {id_values(hero_ids), Value(lobby)});
  const unsigned limit = get_daily_match_limit(lobby);
  const auto& data = raw[0].items();
  DailyInfos infos;
  // Stops at the shorter of the two lists, so heroes without a matching answer are missing from
  // the result.
  for (std::size_t i = 0; i < hero_ids.size() && i < data.size(); ++i) {
    const Value& day = data[i];
    // An id listed twice keeps its later answer. The cost is scaled from 18 decimals, so
    // 500000000000000000 becomes 0.5.
    infos.insert_or_assign(
        hero_ids[i],
        DailyDuelInfo{lobby, day["numDuels"].as_u64(), limit, day["rechargeCount"].as_u64(),
                      static_cast<double>(day["rechargeCost"].as_uint()) / 1e18});
  }
  return infos;
}

// Combines two reads into one summary per hero count: the wallet's entries first, then its active
// duels laid over them. The order matters, because the second pass updates the summaries made by
// the first and creates one only where no entry of that size was found.
DuelsInterface::ExistingDuels DuelsInterface::get_existing_duel(Chain chain,
                                                                std::string_view address,
                                                                std::string_view wallet_address) {
  const Value wallet(eth::Address::parse(wallet_address));
  ExistingDuels summaries;
  const Value entries =
      Blockchain::read(chain, address, duels_abi(), "getPlayerDuelEntries", {wallet});
  for (const Value& entry : entries.items()) {
    auto heroes = uint_list(entry["heroes"]);
    // Taken before the list is moved into the summary, which would leave it unreliable to measure.
    const std::size_t count = heroes.size();
    // A later entry with the same hero count replaces the earlier one.
    summaries.insert_or_assign(
        count, DuelSummary(entry["id"].as_uint(), std::move(heroes), entry["numEntries"].as_u64(),
                           entry["matched"].as_u64()));
  }
  const Value active = Blockchain::read(chain, address, duels_abi(), "getActiveDuels", {wallet});
  for (const Value& duel : active.items()) {
    auto heroes = uint_list(duel["player1Heroes"]);
    const std::size_t count = heroes.size();
    const eth::uint256 entry_id = duel["player1DuelEntry"].as_uint();
    auto [at, added] = summaries.try_emplace(count, entry_id, std::move(heroes), active.size());
    // Set for existing summaries as well, so the id is that of the last active duel's entry for
    // this hero count.
    at->second.duel_id = entry_id;
    // Each active duel counts once: two active duels with three heroes leave the summary under 3
    // with two entries ready.
    at->second.entries_ready_to_complete += 1;
  }
  return summaries;
}

// Enters the heroes into the lobby matching their number and returns a summary built from the
// entry event, not from the arguments. That summary has no matches yet; they come later from
// complete_duel.
std::optional<DuelSummary> DuelsInterface::enter_ranked_match(
    const ChainData& chain_data, std::string_view address,
    const std::vector<eth::uint256>& hero_ids, double fee, unsigned background,
    QelTypes::StatEnum stat, unsigned entries) {
  eth::uint256 raw_fee;
  // The entry fee is paid in the chain's own token, Crystal or Jade, and is encoded with that
  // token's decimals. Any other chain is refused before a transaction is sent.
  if (chain_data.chain == Chain::QelChain) {
    raw_fee = Token::Crystal.encode_amount(fee);
  } else if (chain_data.chain == Chain::Klaytn) {
    raw_fee = Token::Jade.encode_amount(fee);
  } else {
    throw support::RuntimeError(fmt::format("Unsupported Duels Chain: {}", chain_data.chain));
  }
  static const std::string kCreated = "SeasonDuelEntryCreated";
  return Blockchain::write(
      chain_data, address, duels_abi(), "enterDuelLobby",
      {Value(hero_ids.size()), id_values(hero_ids), Value(raw_fee), Value(background),
       Value(stat.id()), Value(entries)},
      [&](const Contract&, const TxReceipt& receipt) {
        const auto events = duel_events(receipt, "entry", kCreated);
        // Checked before the first event is taken, because front() on an empty list is undefined
        // behaviour.
        if (events.at(kCreated).empty()) {
          throw support::RuntimeError("The duel entry's receipt carries no entry event");
        }
        const Value& entry = events.at(kCreated).front().args["duelEntry"];
        // The matched count starts at 0 for a fresh entry, and the event's score becomes the
        // starting score.
        return DuelSummary(entry["id"].as_uint(), uint_list(entry["heroes"]),
                           entry["numEntries"].as_u64(), 0, entry["score"].as_u64());
      });
}

// Asks the contract to pair up waiting entries and returns one duel id per match event, in the
// order of the log. The list is empty when the transaction succeeded without such an event.
std::optional<std::vector<eth::uint256>> DuelsInterface::match_make(const ChainData& chain_data,
                                                                    std::string_view address) {
  static const std::string kMatched = "SeasonDuelEntryMatched";
  return Blockchain::write(chain_data, address, duels_abi(), "matchMake", {},
                           [&](const Contract&, const TxReceipt& receipt) {
                             std::vector<eth::uint256> ids;
                             const auto events = duel_events(receipt, "match-making", kMatched);
                             for (const DecodedLog& log : events.at(kMatched)) {
                               ids.push_back(log.args["duelId"].as_uint());
                             }
                             return ids;
                           });
}

// Completes up to the number of duels passed as count and returns one match result for each
// completion event in the receipt, so the list's length follows the events rather than count.
std::optional<std::vector<MatchResult>> DuelsInterface::complete_duel(const ChainData& chain_data,
                                                                      std::string_view address,
                                                                      unsigned count) {
  static const std::string kCompleted = "SeasonDuelCompleted";
  return Blockchain::write(chain_data, address, duels_abi(), "completeDuels", {Value(count)},
                           [&](const Contract&, const TxReceipt& receipt) {
                             std::vector<MatchResult> results;
                             const auto events = duel_events(receipt, "completion", kCompleted);
                             for (const DecodedLog& log : events.at(kCompleted)) {
                               // The event carries the whole duel, so scores and winner are taken
                               // from the receipt without another read.
                               results.push_back(match_of(log.args["duel"]));
                             }
                             return results;
                           });
}

}  // namespace qel
