/*
 * Reads the hunts and availability of heroes from the hunt contract and starts new hunts with
 * potions. A start runs in a fixed order: amounts are put into nine slots, the tokens of the used
 * slots are looked up, their allowances are ensured, and only then is the transaction sent and its
 * receipt searched for the hunt id. Errors before the sending step propagate as exceptions, while
 * later ones come back as a HuntStart with id 0 and a text.
 */
#include "realms/interfaces/hunts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/user.hpp"
#include "realms/realm.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using eth::abi::Value;

// The index of a label is its slot in the amounts sent to the contract, so reordering this list
// would send one potion's amount as another's.
constexpr std::array<std::string_view, 9> kPotionSlots = {"Health Vial",
                                                          "Full Health Potion",
                                                          "Mana Vial",
                                                          "Full Mana Potion",
                                                          "Anti-Poison Potion",
                                                          "Anti-Blinding Potion",
                                                          "Magic Resistance Potion",
                                                          "Toughness Potion",
                                                          "Swiftness Potion"};

// Hunts are started a little above the wallet's price so they are not left waiting.
constexpr double kHuntGasMultiplier = 1.2;

const std::string& hunt_abi() { return contract_abi("VOID_HUNT")->text; }

Value id_list(const std::vector<eth::uint256>& ids) {
  std::vector<Value> items(ids.begin(), ids.end());
  return Value(std::move(items));
}

/// The revert text without the node's "execution reverted: " prefixes.
std::string revert_reason(std::string text) {
  static constexpr std::string_view kPrefix = "execution reverted: ";
  // The search resumes where the text was cut, so repeated prefixes all go: "execution reverted:
  // execution reverted: X" becomes "X". A prefix in the middle of the text is removed too.
  for (auto at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at)) {
    text.erase(at, kPrefix.size());
  }
  return text;
}

/// The hunt id of the first start event the hunt contract itself emitted.
HuntStart hunt_of_receipt(const TxReceipt& receipt, const eth::Address& contract) {
  // A failed transaction emits no events, so it is checked first; otherwise it would be reported
  // as a hunt id that could not be located.
  if (!receipt.succeeded()) {
    return {0, "Hunt start transaction was mined but failed"};
  }
  const EventLogs events = Blockchain::get_events(receipt, hunt_abi(), {"HuntStarted"});
  for (const DecodedLog& log : events.at("HuntStarted")) {
    if (log.address == contract) {
      return {log.args["hunt"]["id"].as_uint(), ""};
    }
  }
  return {0, "Failed to locate Hunt ID"};
}

}  // namespace

std::string_view hunt_id_name(HuntId hunt) noexcept {
  switch (hunt) {
    case HuntId::MadBoar:
      return "MadBoar";
    case HuntId::BadMotherclucker:
      return "BadMotherclucker";
  }
  // Reached only by a number cast to HuntId that matches neither member.
  return "";
}

std::optional<HuntId> hunt_id_from_value(const eth::uint256& hunt_data_id) noexcept {
  for (const HuntId hunt : {HuntId::MadBoar, HuntId::BadMotherclucker}) {
    // The comparison uses the full 256-bit number, so a large id cannot be narrowed onto a known
    // hunt.
    if (hunt_data_id == static_cast<unsigned>(hunt)) return hunt;
  }
  return std::nullopt;
}

const std::array<std::string_view, 9>& HuntInterface::get_potion_options() noexcept {
  return kPotionSlots;
}

HuntInterface::HeroHunts HuntInterface::get_hero_hunts(Chain chain,
                                                       std::string_view contract_address,
                                                       std::string_view wallet_address) {
  const Value hunts = Blockchain::read(chain, contract_address, hunt_abi(), "getUserHunts",
                                       {Value(eth::Address::parse(wallet_address))});
  HeroHunts heroes;
  for (const Value& hunt : hunts.items()) {
    const eth::uint256 data_id = hunt["huntDataId"].as_uint();
    const auto kind = hunt_id_from_value(data_id);
    if (!kind) {
      // One unknown hunt fails the whole read, so the caller does not get a partial map in which
      // some busy heroes are missing.
      throw support::ValueError(fmt::format("{} is not a valid HuntId", eth::to_decimal(data_id)));
    }
    for (const Value& hero : hunt["heroIds"].items()) {
      // A hero listed in more than one hunt keeps the kind of the last one.
      heroes.insert_or_assign(hero.as_uint(), *kind);
    }
  }
  return heroes;
}

std::vector<eth::uint256> HuntInterface::get_hero_available_times(
    Chain chain, std::string_view contract_address, HuntId hunt,
    const std::vector<eth::uint256>& hero_ids) {
  // Without a contract address the chain is not read, and the answer still has one entry per hero,
  // so callers can match it to `hero_ids` by position.
  if (contract_address.empty()) {
    return std::vector<eth::uint256>(hero_ids.size(), eth::uint256(kNeverAvailable));
  }
  const Value times =
      Blockchain::read(chain, contract_address, hunt_abi(), "getHeroHuntAvailableAtTimestamps",
                       {Value(static_cast<unsigned>(hunt)), id_list(hero_ids)});
  std::vector<eth::uint256> result;
  result.reserve(times.size());
  for (const Value& time : times.items()) result.push_back(time.as_uint());
  return result;
}

std::array<std::uint16_t, 9> HuntInterface::potion_amounts(const PotionAmounts& potions) {
  std::array<std::uint16_t, 9> amounts{};
  for (const auto& [label, amount] : potions) {
    const auto slot = std::find(kPotionSlots.begin(), kPotionSlots.end(), label);
    // A label that names no slot is ignored, and its amount is not checked.
    if (slot == kPotionSlots.end()) continue;
    // Fractions are dropped before the range check: 2.9 counts as 2, -0.5 as 0 and 65535.9 as
    // 65535, while 65536 and -1 throw.
    const double whole = std::trunc(amount);
    if (!(whole >= 0 && whole <= 65535)) {  // also refuses NaN
      throw support::ValueError(fmt::format("Potion amount {} of {} does not fit a hunt slot",
                                            support::py::repr(amount), label));
    }
    amounts[static_cast<std::size_t>(slot - kPotionSlots.begin())] =
        static_cast<std::uint16_t>(whole);
  }
  return amounts;
}

HuntStart HuntInterface::start_hunt_with_items(const ChainData& chain_data, const RealmInfo& realm,
                                               std::string_view contract_address, HuntId hunt,
                                               const std::vector<eth::uint256>& hero_ids,
                                               const PotionAmounts& potions) {
  const std::array<std::uint16_t, 9> amounts = potion_amounts(potions);
  // Every potion is looked up before anything is sent: a gap in the data stops the start.
  std::array<TokenContractPtr, amounts.size()> tokens;
  for (std::size_t slot = 0; slot < amounts.size(); ++slot) {
    // Only slots with an amount are looked up, so an unused potion may be absent from the realm's
    // data without stopping the hunt.
    if (amounts[slot] != 0) tokens[slot] = realm.get_contract_by_token_label(kPotionSlots[slot]);
  }
  for (std::size_t slot = 0; slot < amounts.size(); ++slot) {
    // The token pointer of an empty slot was never set, so this skip must use the same test as the
    // lookup above.
    if (amounts[slot] == 0) continue;
    const std::string_view label = kPotionSlots[slot];
    // The hunt contract pulls the potions, so it is the spender.
    UserInterface::require_allowance(chain_data, tokens[slot].get(), contract_address,
                                     Quantity(eth::uint256(amounts[slot])),
                                     fmt::format("Failed to ensure {} allowance!", label));
  }

  // All nine slots are sent, zeros included, because the contract receives the amounts by
  // position.
  std::vector<Value> slots(amounts.begin(), amounts.end());
  // The try block starts after the lookups and allowances, so their exceptions still reach the
  // caller.
  try {
    const eth::Address contract = eth::Address::parse(contract_address);
    // The receipt handler compares log addresses with the parsed `contract`, which it captures by
    // reference along with the rest of this scope.
    const auto result = Blockchain::write(
        chain_data, contract_address, hunt_abi(), "startHuntWithItems",
        {Value(static_cast<unsigned>(hunt)), id_list(hero_ids), Value(std::move(slots))},
        [&](const Contract&, const TxReceipt& receipt) {
          return hunt_of_receipt(receipt, contract);
        },
        kHuntGasMultiplier);
    if (!result) {
      // Running out of time does not cancel the transaction: it may still be mined and start the
      // hunt after this result is returned.
      return {0, fmt::format("No receipt for the hunt start within {} seconds",
                             support::py::repr(chain_data.tx_timeout))};
    }
    return *result;
  } catch (const support::ContractLogicError& error) {
    // This handler has to stay above the general one, which would otherwise take the error and
    // leave the node's prefix in the text.
    return {0, revert_reason(error.what())};
  } catch (const std::exception& error) {
    return {0, error.what()};
  }
}

}  // namespace qel
