/*
 * Builds a realm's token look-ups from its table and contract data, and turns raw chain balances
 * into inventories. The RealmInfo constructor indexes a member, leaves it out or records it as
 * unsupplied, and the later look-ups and checks rest on that sorting. Inventory and supply reads
 * check the whole table before they hand the contract list to UserInterface, while transfers and
 * burns need only their own token's entry.
 */
#include "realms/realm.hpp"

#include <fmt/format.h>

#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"

namespace qel {

// The realm code and source are kept because later missing-entry errors name them, and `addresses`
// itself is not stored.
RealmInfo::RealmInfo(const RealmFacts& facts, std::span<const Token> members,
                     const RealmAddresses& addresses)
    : facts_(facts), realm_code_(addresses.realm()), source_(addresses.source()) {
  for (const Token member : members) {
    const auto address = addresses.find_token(member);
    if (!address) {
      unsupplied_.push_back(member);
      continue;
    }
    // An empty address is an answer, not a gap: the member is not recorded as unsupplied, so
    // require_token_table does not stop on it.
    if (address->empty()) {
      continue;
    }
    auto contract =
        std::make_shared<const TokenContract>(member.info_ptr(), eth::Address::parse(*address));
    // try_emplace keeps the first entry for a repeated address or label, so the earlier table
    // member wins the look-up though both stay in contracts_. The pointer is moved only after both
    // maps have their copy.
    by_address_.try_emplace(*address, contract);
    by_label_.try_emplace(member.label(), contract);
    contracts_.push_back(std::move(contract));
  }
}

TokenContractPtr RealmInfo::get_contract_by_token_address(std::string_view address) const {
  const auto found = by_address_.find(std::string(address));
  return found == by_address_.end() ? nullptr : found->second;
}

TokenContractPtr RealmInfo::get_contract_by_token_label(std::string_view label) const {
  const auto& [read, read_as] = facts_.label_swap;
  // The swap works one way: with the pair (WJewel, Jewel), "wJewel" is looked up as "Jewel" and
  // "Jewel" stays as it is.
  const std::string wanted = label == read.label() ? read_as.label() : std::string(label);
  const auto found = by_label_.find(wanted);
  if (found != by_label_.end()) {
    return found->second;
  }
  // Tells a gap in the data, which raises, from a label that has no contract here, which gives
  // null.
  for (const Token member : unsupplied_) {
    if (member.label() == wanted) {
      raise_missing_entry("token", member.name(), realm_code_, source_);
    }
  }
  return nullptr;
}

const TokenContract& RealmInfo::require_contract(Token token) const {
  const TokenContractPtr contract = get_contract_by_token_label(token.label());
  if (!contract) {
    throw support::KeyError(
        fmt::format("No {} token contract in realm {}", token.name(), get_full_name()));
  }
  // The reference outlives the local pointer because by_label_ shares ownership; it is good for as
  // long as this RealmInfo lives.
  return *contract;
}

void RealmInfo::require_token_table() const {
  if (!unsupplied_.empty()) {
    raise_missing_entry("token", unsupplied_.front().name(), realm_code_, source_);
  }
}

std::optional<Token> RealmInfo::get_token_by_contract_address(std::string_view address) const {
  const TokenContractPtr contract = get_contract_by_token_address(address);
  if (!contract) {
    return std::nullopt;
  }
  return Tokens::get_token_by_label(contract->info().label());
}

const RealmInfo& RealmObject::info() const {
  if (realm_ == nullptr) {
    throw support::RuntimeError("Building object without a realm");
  }
  return realm_->info();
}

std::string ContractAddress::of(const RealmObject& building) const {
  // A given address wins even when it is "", and then the building needs no realm.
  if (address_) {
    return *address_;
  }
  return RealmAddresses::of(building.chain().abbreviation())->contract(entry_);
}

double Realm::get_gas_balance(std::string_view user_address) const {
  return UserInterface::get_gas(chain(), user_address);
}

InventoryMap basic_inventory(const std::map<std::string, eth::uint256, std::less<>>& raw_by_label,
                             std::optional<Token> gas_token, std::optional<double> native_balance) {
  InventoryMap inventory;
  for (const auto& [label, raw] : raw_by_label) {  // ascending label order
    if (raw == 0) {
      continue;
    }
    // The wrapped Jewel contract's balance counts as Jewel; wJewel holds the native coin.
    const auto token = Tokens::get_token_by_label(
        label == Token::WJewel.label() ? std::string_view(Token::Jewel.label()) : label);
    if (!token) {
      continue;
    }
    inventory.set(token->info_ptr(), token->decode_amount(raw));
  }
  // With 2.5 held under the gas token and 1.5 native, the entry becomes 4.0. A native balance of
  // 0.0 still counts as present and is stored, unlike a zero token balance.
  if (gas_token && native_balance) {
    const TokenInfoPtr& key = gas_token->info_ptr();
    const Quantity* held = inventory.find(key);
    inventory.set(key, held ? add_quantities(*held, *native_balance) : Quantity(*native_balance));
  }
  return inventory;
}

InventoryMap Realm::get_user_inventory_basic(std::string_view user_address) const {
  // Must precede the empty check: if the data supplied no member at all, contracts would be empty
  // and the gap would pass for an empty wallet.
  info().require_token_table();
  const auto& contracts = info().get_token_contracts();
  if (contracts.empty()) {
    return {};
  }
  const auto raw = UserInterface::get_user_inventory(chain(), user_address, contracts);
  const auto gas = Tokens::get_token_by_name(chain().gas_token_name());
  std::optional<double> native;
  if (gas) {
    native = UserInterface::get_gas(chain(), user_address);
  }
  return basic_inventory(raw, gas, native);
}

InventoryMap Realm::get_token_supply() const {
  info().require_token_table();
  const auto& contracts = info().get_token_contracts();
  if (contracts.empty()) {
    return {};
  }
  return UserInterface::get_total_supply(contracts, chain());
}

std::optional<eth::Receipt> Realm::transfer_item(Token item_token, const Quantity& amount,
                                                 const ChainData& chain_data,
                                                 std::string_view to_user_address) const {
  // The contract is resolved first, so a missing one throws before any transfer is requested.
  return UserInterface::transfer_item(info().require_contract(item_token), amount, chain_data,
                                      to_user_address);
}

std::optional<eth::Receipt> Realm::burn_item(Token item_token, const Quantity& amount,
                                             const ChainData& chain_data) const {
  return UserInterface::burn_item(info().require_contract(item_token), amount, chain_data);
}

}  // namespace qel
