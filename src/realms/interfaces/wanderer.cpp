/*
 * Starts, completes and looks up meditations on a contract, and turns its event logs into hero
 * gains. Completion runs in one chain: complete_meditation writes the transaction, its processor
 * decodes the LevelUp and StatUpV2 logs, meditation_gains groups them by hero, and the asked
 * hero's gains are picked out. The watcher path is separate: event_watcher gets
 * level_up_entry_builder, which queues an entry computed from the new and old hero records of a
 * single log. Tuples and records are read by position, so the index constants and the ABI have to
 * agree.
 */
#include "realms/interfaces/wanderer.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;
using QelTypes::StatEnum;

constexpr std::string_view kAbiName = "WANDERER";
constexpr std::string_view kLevelUp = "LevelUp";
constexpr std::string_view kStatUp = "StatUpV2";

// Positions in the hero record of a LevelUp event.
constexpr std::size_t kHeroId = 0;
constexpr std::size_t kHeroState = 3;
// An index within the state tuple, not the hero record: the level sits at hero[3][3].
constexpr std::size_t kStateLevel = 3;
constexpr std::size_t kHeroStats = 4;
constexpr std::size_t kPrimaryGrowth = 5;
constexpr std::size_t kSecondaryGrowth = 6;

// Stat numbers of StatUpV2 past the eight primary stats.
constexpr std::uint64_t kHpStat = 8;
constexpr std::uint64_t kMpStat = 9;
constexpr std::uint64_t kStaminaStat = 10;

// The kept ABI: its text is read through the pointer within one call, which holds it even when
// a change of data folder makes the cache load another.
std::shared_ptr<const ContractAbi> abi() { return contract_abi(kAbiName); }

Value abi_address(std::string_view address) { return eth::Address::parse(address); }

// For fields with small values, such as stat numbers and status; the cast to int would not
// preserve larger ones.
int small_int(const Value& value) { return static_cast<int>(value.as_u64()); }

// Reads the tuple by position, so the order of its nine fields must match the ABI's. Both
// is_meditating and get_active_meditations decode through here, which keeps their view of a
// meditation the same.
MeditationTuple meditation_tuple(const Value& tuple) {
  return MeditationTuple{
      .id = tuple[0].as_uint(),
      .player = tuple[1].as_address().checksum(),
      .hero_id = tuple[2].as_uint(),
      .primary_stat = small_int(tuple[3]),
      .secondary_stat = small_int(tuple[4]),
      .tertiary_stat = small_int(tuple[5]),
      .attunement_crystal = tuple[6].as_address().checksum(),
      .start_block = tuple[7].as_uint(),
      .status = small_int(tuple[8]),
  };
}

std::vector<std::int64_t> numbers(const Value& list) {
  std::vector<std::int64_t> out;
  out.reserve(list.size());
  for (const auto& item : list.items()) out.push_back(static_cast<std::int64_t>(item.as_u64()));
  return out;
}

// Subtracts element by element in signed 64-bit numbers, so a value that fell comes out negative:
// [12, 9] against [10, 11] gives [2, -2].
std::vector<std::int64_t> differences(const Value& now, const Value& before) {
  auto out = numbers(now);
  const auto old = numbers(before);
  // The loop below uses one index for both lists, so a shorter old list would be read past its end
  // without this check.
  if (old.size() != out.size()) {
    throw support::ValueError(
        fmt::format("LevelUp records differ in length: {} and {} values", out.size(), old.size()));
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i] -= old[i];
  return out;
}

// Growth values are divided by 100 after the integer subtraction: 5250 against 5000 gives 2.5.
std::vector<double> growth_increases(const Value& now, const Value& before) {
  std::vector<double> out;
  for (const auto difference : differences(now, before)) {
    out.push_back(static_cast<double>(difference) / 100.0);
  }
  return out;
}

std::int64_t record_level(const Value& hero) {
  return static_cast<std::int64_t>(hero[kHeroState][kStateLevel].as_u64());
}

}  // namespace

// Entering the stats up front fixes their place ahead of the rest and lets a stat without any
// event read 0. "HP", "MP", "Stamina" and "Total Stats" are not entered here, so get gives none
// for them until an event sets them.
MeditationGains::MeditationGains(std::int64_t level) {
  for (const StatEnum stat : StatEnum::members()) entries_.emplace_back(stat.label(), 0);
  entries_.emplace_back("Level", level);
}

// Searches a vector rather than a map, because the entries must keep the order in which they were
// added. The returned reference holds only until the next new key, as emplace_back may move the
// entries; add and set use it at once.
std::int64_t& MeditationGains::slot(std::string_view key) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == key; });
  if (found != entries_.end()) return found->second;
  return entries_.emplace_back(key, 0).second;
}

void MeditationGains::add(std::string_view key, std::int64_t increase) { slot(key) += increase; }

void MeditationGains::set(std::string_view key, std::int64_t value) { slot(key) = value; }

std::optional<std::int64_t> MeditationGains::get(std::string_view key) const {
  for (const auto& [name, value] : entries_) {
    if (name == key) return value;
  }
  return std::nullopt;
}

// The id goes out as decimal text, since a uint256 can exceed what many JSON readers hold exactly
// in a number. The ordered type keeps the keys in the order written here.
nlohmann::ordered_json LevelUpEntry::to_json() const {
  return nlohmann::ordered_json{
      {"__type__", "level_up"},
      {"network", network.value()},
      {"blockNumber", block_number},
      {"id", eth::to_decimal(id)},
      {"level", level},
      {"stats", stats},
      {"stat_increases", stat_increases},
      {"pri_growth_increases", pri_growth_increases},
      {"sec_growth_increases", sec_growth_increases},
  };
}

std::string WandererInterface::get_abi() { return abi()->text; }

bool WandererInterface::is_meditating(const ChainData& context, const eth::uint256& hero_id,
                                      std::string_view address) {
  return is_meditating(context.chain, hero_id, address);
}

bool WandererInterface::is_meditating(Chain chain, const eth::uint256& hero_id,
                                      std::string_view address) {
  const Value meditation =
      Blockchain::read(chain, address, abi()->text, "getHeroMeditation", {hero_id});
  return meditation_tuple(meditation).id != 0;
}

WandererInterface::ActiveMeditations WandererInterface::get_active_meditations(
    std::string_view wallet_address, std::string_view address, Chain chain) {
  const Value list = Blockchain::read(chain, address, abi()->text, "getActiveMeditations",
                                      {abi_address(wallet_address)});
  ActiveMeditations active{std::string(address), {}};
  for (const auto& tuple : list.items()) active.second.push_back(meditation_tuple(tuple));
  return active;
}

bool WandererInterface::start_meditation(const ChainData& context, const eth::uint256& hero_id,
                                         std::string_view address, StatEnum primary_stat,
                                         StatEnum secondary_stat, StatEnum tertiary_stat,
                                         const std::optional<std::string>& crystal_address) {
  const Value crystal = crystal_address ? abi_address(*crystal_address) : Value(eth::Address{});
  const auto receipt = Blockchain::write(
      context, address, abi()->text, "startMeditation",
      {hero_id, primary_stat.meditation_value(), secondary_stat.meditation_value(),
       tertiary_stat.meditation_value(), crystal});
  if (receipt && !receipt->succeeded()) {
    if (context.logger) context.logger->error("Meditation start of hero {} failed", hero_id);
    return false;
  }
  // A missing receipt also ends here, so true means sent rather than mined. A caller that needs to
  // know whether the meditation took effect can ask is_meditating.
  return true;
}

MeditationGains WandererInterface::complete_meditation(const ChainData& context,
                                                       const eth::uint256& hero_id,
                                                       std::string_view address) {
  const auto processor = [&](const Contract&, const TxReceipt& receipt) {
    // Checked before decoding: a reverted transaction leaves no logs, so it would otherwise
    // surface as the less telling error about a missing LevelUp event.
    if (!receipt.succeeded()) {
      throw support::RuntimeError(
          fmt::format("Meditation completion of hero {} reverted", hero_id));
    }
    auto events =
        Blockchain::get_events(receipt, abi()->text, {std::string(kLevelUp), std::string(kStatUp)});
    return meditation_gains(events[std::string(kLevelUp)], events[std::string(kStatUp)]);
  };
  // The processor's result comes back through write; an empty one means no receipt arrived, which
  // is kept apart from a revert by its own exception type.
  const auto gains =
      Blockchain::write(context, address, abi()->text, "completeMeditation", {hero_id}, processor);
  if (!gains) {
    throw support::TimeoutError(
        fmt::format("Meditation completion of hero {} got no receipt in time", hero_id));
  }
  // The result has an entry for each hero with a stat event in the receipt, so the asked one has
  // to be picked by id.
  for (const auto& [id, hero_gains] : *gains) {
    if (id == hero_id) return hero_gains;
  }
  throw support::RuntimeError(
      fmt::format("Meditation completion of hero {} has no stat event for it", hero_id));
}

// Groups stat events by hero, in the order of each hero's first event. For one hero, primary stat
// events of +1, +1 and +2 and an event of +20 on stat 8 give "Total Stats" 4 and "HP" 20, besides
// the per-stat sums.
std::vector<std::pair<eth::uint256, MeditationGains>> WandererInterface::meditation_gains(
    const std::vector<DecodedLog>& level_ups, const std::vector<DecodedLog>& stat_ups) {
  // front() below needs at least one event. An empty stat_ups is accepted and gives an empty
  // result, which complete_meditation then reports as a missing stat event.
  if (level_ups.empty()) {
    throw support::RuntimeError("Meditation completion has no LevelUp event");
  }
  // Read from the first LevelUp and given to each hero entered below, so both lists are expected
  // to stem from a single completion.
  const std::int64_t level = record_level(level_ups.front().args["hero"]);
  std::vector<std::pair<eth::uint256, MeditationGains>> by_hero;
  // Runs parallel to by_hero: the total at an index belongs to the hero at that index, so both
  // must grow together.
  std::vector<std::int64_t> totals;
  for (const auto& stat_up : stat_ups) {
    const eth::uint256 hero = stat_up.args["heroId"].as_uint();
    auto found = std::find_if(by_hero.begin(), by_hero.end(),
                              [&](const auto& entry) { return entry.first == hero; });
    if (found == by_hero.end()) {
      by_hero.emplace_back(hero, MeditationGains(level));
      totals.push_back(0);
      // emplace_back may move the elements and invalidate the iterator, so it is taken anew.
      found = by_hero.end() - 1;
    }
    auto& gains = found->second;
    auto& total = totals[static_cast<std::size_t>(found - by_hero.begin())];
    const eth::uint256 stat = stat_up.args["stat"].as_uint();
    const auto increase = static_cast<std::int64_t>(stat_up.args["increase"].as_u64());
    // The range test comes before the cast to int, so a huge stat number cannot shrink into a
    // valid primary stat.
    const auto primary =
        stat < 8 ? StatEnum::from_meditation_value(static_cast<int>(stat)) : std::nullopt;
    if (primary) {
      gains.add(primary->label(), increase);
      total += increase;
      // Overwritten with the running total at each primary event, so the key first appears with
      // the first of them and ends at the full sum.
      gains.set("Total Stats", total);
    } else if (stat == kHpStat) {
      // HP, MP and stamina are set, not added: of two events for the same one the later stands,
      // and none of them counts towards "Total Stats".
      gains.set("HP", increase);
    } else if (stat == kMpStat) {
      gains.set("MP", increase);
    } else if (stat == kStaminaStat) {
      gains.set("Stamina", increase);
    } else {
      // An unknown stat number is only reported, so the gains from the other events still reach
      // the caller.
      support::out_line(fmt::format("WARNING: Meditation Complete Stat {} not found!", stat));
    }
  }
  return by_hero;
}

// Both records come from the same log, so no chain read is needed to find the increases. Lists of
// unequal length throw from differences, and then level_up_entry_builder queues nothing.
LevelUpEntry WandererInterface::level_up_entry(const DecodedLog& log, Chain chain) {
  const Value& hero = log.args["hero"];
  const Value& old_hero = log.args["oldHero"];
  return LevelUpEntry{
      .network = chain,
      .block_number = log.block_number,
      .id = hero[kHeroId].as_uint(),
      .level = record_level(hero),
      .stats = numbers(hero[kHeroStats]),
      .stat_increases = differences(hero[kHeroStats], old_hero[kHeroStats]),
      .pri_growth_increases = growth_increases(hero[kPrimaryGrowth], old_hero[kPrimaryGrowth]),
      .sec_growth_increases = growth_increases(hero[kSecondaryGrowth], old_hero[kSecondaryGrowth]),
  };
}

// Has the shape event_watcher calls its builder with, which is why it accepts a client although
// the log alone is enough for the entry.
void WandererInterface::level_up_entry_builder(eth::RpcClient& /*client*/,
                                               EventQueue<LevelUpEntry>& queue,
                                               const DecodedLog& log, Chain chain) {
  queue.put(level_up_entry(log, chain));
}

// The queue and the stop signal belong to the caller and are only passed through, so both must
// outlive the watch.
void WandererInterface::level_up_watcher(EventQueue<LevelUpEntry>& queue,
                                         support::StopSignal* stop_event, Chain chain,
                                         const ContractBuilder& event_builder,
                                         std::optional<std::uint64_t> /*starting_block*/,
                                         ServerSession* server_session,
                                         const std::optional<std::string>& service_name) {
  using namespace std::chrono_literals;
  event_watcher<LevelUpEntry>(event_builder, &WandererInterface::level_up_entry_builder,
                              std::nullopt, service_name, 10s, queue, chain, server_session,
                              fmt::format("{} Level Up", chain.name()), stop_event);
}

}  // namespace qel
