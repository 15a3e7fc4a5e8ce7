/*
 * Reads, starts, completes and watches meditations at one realm's circle through
 * WandererInterface, adding the circle's address, the chain and the realm's token data. Active
 * meditations arrive as contract tuples, and to_qel_meditation turns them into records or throws
 * on a number that does not fit. A start first collects the fee contracts, then ensures the
 * allowances one by one, and calls the interface last, because a failed allowance throws and so
 * ends the start.
 */
#include "realms/buildings/realm_wanderer.hpp"

#include <array>
#include <exception>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "common/tokens/tokens.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

using QelTypes::StatEnum;

// Narrows a contract number to a signed 64-bit field. The bound is checked before the cast, which
// could otherwise change the value: 9223372036854775807 passes, and one more throws with the
// field's name in the message.
std::int64_t to_int64(const eth::uint256& value, std::string_view field) {
  if (value > std::numeric_limits<std::int64_t>::max()) {
    throw support::ValueError(fmt::format("Meditation {} {} does not fit", field, value));
  }
  return static_cast<std::int64_t>(value);
}

// A number without a stat throws instead of falling back to some default, so a record never
// carries a stat the contract did not give.
StatEnum to_stat(int value, std::string_view field) {
  const auto stat = StatEnum::from_meditation_value(value);
  if (!stat) throw support::ValueError(fmt::format("Meditation {} {} is no stat", field, value));
  return *stat;
}

/// Ensures the allowance or stops the start with the token's member name.
void require_meditation_allowance(const ChainData& context, const TokenContract* token,
                                  std::string_view name, std::string_view spender,
                                  const Quantity& quantity) {
  UserInterface::require_allowance(context, token, spender, quantity,
                                   fmt::format("Failed to ensure {} Meditation allowance!", name),
                                   /*with_reason=*/true);
}

}  // namespace

QelMeditation to_qel_meditation(const MeditationTuple& tuple) {
  // Braced members are initialised in the order written, so of several bad values the error names
  // the first: id, then hero id, then the stats, then the start block.
  return QelMeditation{
      .id = to_int64(tuple.id, "id"),
      .address = tuple.player,
      .hero_id = to_int64(tuple.hero_id, "hero id"),
      .primary_stat = to_stat(tuple.primary_stat, "primary stat"),
      .secondary_stat = to_stat(tuple.secondary_stat, "secondary stat"),
      .tertiary_stat = to_stat(tuple.tertiary_stat, "tertiary stat"),
      .crystal_address = tuple.attunement_crystal,
      .start_block = to_int64(tuple.start_block, "start block"),
      .status = tuple.status,
  };
}

std::pair<std::string, std::vector<QelMeditation>> RealmWanderer::get_active_meditations(
    std::string_view wallet_address) const {
  try {
    auto [circle, tuples] =
        WandererInterface::get_active_meditations(wallet_address, address(), chain());
    std::vector<QelMeditation> meditations;
    meditations.reserve(tuples.size());
    // One tuple that cannot be converted throws out of this loop, and the catch below then gives
    // up the whole result, records already built included.
    for (const auto& tuple : tuples) meditations.push_back(to_qel_meditation(tuple));
    return {std::move(circle), std::move(meditations)};
  } catch (const std::exception&) {
    return {"", {}};  // no hero of the realm counts as meditating
  }
}

bool RealmWanderer::is_meditating(const ChainData& context, const eth::uint256& hero_id) const {
  return WandererInterface::is_meditating(context, hero_id, address());
}

bool RealmWanderer::start_meditation(const ChainData& context, const eth::uint256& hero_id,
                                     StatEnum primary_stat, StatEnum secondary_stat,
                                     StatEnum tertiary_stat,
                                     const std::optional<std::string>& crystal_address) const {
  const RealmInfo& realm = info();
  const Token currency = realm.get_currency_token();
  // The array of contracts below runs parallel to this table: entry i must stay the contract of
  // fee i, since the allowance loop pairs them by index.
  const std::pair<Token, int> fees[] = {
      {currency, 10}, {Token::ShvasRune, 5}, {Token::MokshaRune, 5}};
  // Every contract is looked up before anything is sent: a gap in the data stops the start.
  std::array<TokenContractPtr, std::size(fees)> contracts;
  for (std::size_t i = 0; i < std::size(fees); ++i) {
    contracts[i] = realm.get_contract_by_token_label(fees[i].first.label());
  }
  // Allowances are ensured in table order: 10 of the currency, then 5 of each rune. If the second
  // one throws, the first stays as it was ensured, as nothing here takes it back.
  for (std::size_t i = 0; i < std::size(fees); ++i) {
    const auto& [token, amount] = fees[i];
    require_meditation_allowance(context, contracts[i].get(), token.name(), address(),
                                 Quantity(eth::uint256(amount)));
  }
  if (crystal_address) {
    // Both look-ups use the checksummed form, while the interface call at the end still gets the
    // address as the caller wrote it.
    const std::string checksum = Blockchain::to_checksum_address(*crystal_address);
    const auto crystal = realm.get_contract_by_token_address(checksum);
    const auto member = realm.get_token_by_contract_address(checksum);
    // The name serves the error text only; a crystal that is no token of the realm is named by its
    // address.
    const std::string name = member ? std::string(member->name()) : checksum;
    require_meditation_allowance(context, crystal.get(), name, address(),
                                 Quantity(eth::uint256(1)));
  }
  return WandererInterface::start_meditation(context, hero_id, address(), primary_stat,
                                             secondary_stat, tertiary_stat, crystal_address);
}

MeditationGains RealmWanderer::complete_meditation(const ChainData& context,
                                                   const eth::uint256& hero_id) const {
  return WandererInterface::complete_meditation(context, hero_id, address());
}

EventReader RealmWanderer::level_up_event_builder() const {
  return EventReader::on_chain(chain(), Blockchain::to_checksum_address(address()),
                               WandererInterface::get_abi(), "LevelUp");
}

void RealmWanderer::watch_level_up_events(EventQueue<LevelUpEntry>& queue,
                                          support::StopSignal* stop_event,
                                          std::optional<std::uint64_t> starting_block,
                                          ServerSession* server_session,
                                          const std::optional<std::string>& service_name) const {
  // The reader is passed as a callable, so the watcher decides when one is built. The callable
  // captures this, so the building must outlive every use the watcher makes of it.
  WandererInterface::level_up_watcher(
      queue, stop_event, chain(), [this] { return level_up_event_builder(); }, starting_block,
      server_session, service_name);
}

}  // namespace qel
