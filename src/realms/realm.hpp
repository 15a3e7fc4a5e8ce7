#pragma once
/// The realm model: a realm's constant facts and token-contract look-ups, the base of its
/// building objects, and the facade for balances, inventories and supplies.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/rpc_types.hpp"
#include "realms/inventory.hpp"

namespace qel {

class RealmAddresses;

/// The facts that set one realm apart from another.
struct RealmFacts {
  /// The display name ("Crystalvale").
  std::string_view full_name;
  Chain chain;
  /// Token-label look-ups read the label of `first` as that of `second`: each realm lists
  /// Jewel under the one contract it has of the pair.
  std::pair<Token, Token> label_swap;
};

/// A realm's constant facts and its token-contract table, built once from the members of its
/// table (in table order) and its contract data. Members whose address the data gives as ""
/// (no contract in this realm) are left out of every look-up; members it does not supply at all
/// are unknown, and a step that needs one stops with the data's missing-entry error.
class RealmInfo {
 public:
  /// `members`: the realm's table in order; `addresses`: the realm's contract data.
  RealmInfo(const RealmFacts& facts, std::span<const Token> members,
            const RealmAddresses& addresses);
  RealmInfo(const RealmInfo&) = delete;
  RealmInfo& operator=(const RealmInfo&) = delete;

  [[nodiscard]] std::string_view get_full_name() const noexcept { return facts_.full_name; }
  [[nodiscard]] Chain get_chain() const noexcept { return facts_.chain; }

  /// The chain's currency (Crystal on QelChain, Jade on Klaytn).
  [[nodiscard]] Token get_currency_token() const noexcept { return get_chain().token(); }
  /// The chain's wrapped native coin (wJewel on QelChain, wKlay on Klaytn).
  [[nodiscard]] std::optional<Token> get_gas_token() const noexcept {
    return get_chain().gas_token();
  }

  /// The entry whose address equals the text exactly (checksum form), or null.
  [[nodiscard]] TokenContractPtr get_contract_by_token_address(std::string_view address) const;
  /// The entry whose token label equals the text, after the realm's label swap; null when the
  /// label names no member or one without a contract here; a KeyError naming the token, the
  /// realm and the data file when it names a member the data does not supply.
  [[nodiscard]] TokenContractPtr get_contract_by_token_label(std::string_view label) const;
  /// The entry of the token by its label, for a step that cannot go on without it: a KeyError
  /// "No <token> token contract in realm <name>" when the realm has none, the missing-entry
  /// KeyError when the data does not supply it.
  [[nodiscard]] const TokenContract& require_contract(Token token) const;
  /// The catalog member of the entry found by address, or none.
  [[nodiscard]] std::optional<Token> get_token_by_contract_address(std::string_view address) const;
  /// The entries with an address, in table order.
  [[nodiscard]] const std::vector<TokenContractPtr>& get_token_contracts() const noexcept {
    return contracts_;
  }

  /// The members whose address the data does not supply, in table order.
  [[nodiscard]] const std::vector<Token>& unsupplied_tokens() const noexcept { return unsupplied_; }
  /// For steps that read the whole table (inventories, supplies, price lists), so that a gap
  /// in the data is never taken for "none held": the missing-entry KeyError naming the first
  /// member the data does not supply, if any.
  void require_token_table() const;

 private:
  RealmFacts facts_;
  std::string realm_code_;
  std::string source_;
  std::vector<Token> unsupplied_;
  std::vector<TokenContractPtr> contracts_;
  std::unordered_map<std::string, TokenContractPtr> by_address_;
  std::unordered_map<std::string, TokenContractPtr> by_label_;
};

class Realm;

/// Base of every building object: the realm it belongs to and its contract address.
class RealmObject {
 public:
  explicit RealmObject(const Realm* realm = nullptr) noexcept : realm_(realm) {}
  RealmObject(const RealmObject&) = delete;
  RealmObject& operator=(const RealmObject&) = delete;
  virtual ~RealmObject() = default;

  /// The owning realm, or null.
  [[nodiscard]] const Realm* realm() const noexcept { return realm_; }
  /// The owning realm's info; a RuntimeError when the object has no realm.
  [[nodiscard]] const RealmInfo& info() const;
  [[nodiscard]] Chain chain() const { return info().get_chain(); }
  /// The building's contract address, "" where the building does not exist in the realm.
  [[nodiscard]] virtual std::string address() const = 0;

 private:
  const Realm* realm_;
};

/// Where one of a realm's contracts is: an address given outright, else the named entry of the
/// realm's address table, read when asked for so that a missing entry is an error only where
/// it is used.
class ContractAddress {
 public:
  /// `entry`: a contract name of the table ("Vendor"); `address`: the address to use instead.
  explicit ContractAddress(std::string_view entry,
                           std::optional<std::string> address = std::nullopt)
      : entry_(entry), address_(std::move(address)) {}

  /// The given address, else the entry of the table of the building's realm ("" where the
  /// realm has no such contract): a KeyError naming the entry, the realm and the data file
  /// when the table does not supply it, a RuntimeError when the building has no realm.
  [[nodiscard]] std::string of(const RealmObject& building) const;

 private:
  std::string entry_;
  std::optional<std::string> address_;
};

/// Base of the game's building objects: the contract at the building's own table entry, or
/// at the address it was given.
class RealmBuilding : public RealmObject {
 public:
  [[nodiscard]] std::string address() const final { return address_.of(*this); }

 protected:
  RealmBuilding(const Realm* realm, std::string_view entry, std::optional<std::string> address)
      : RealmObject(realm), address_(entry, std::move(address)) {}

 private:
  ContractAddress address_;
};

/// The facade of one realm. Holds no mutable state, so every thread may share it.
class Realm {
 public:
  Realm() = default;
  Realm(const Realm&) = delete;
  Realm& operator=(const Realm&) = delete;
  virtual ~Realm() = default;

  [[nodiscard]] virtual const RealmInfo& info() const = 0;
  [[nodiscard]] Chain chain() const { return info().get_chain(); }
  [[nodiscard]] Token currency_token() const { return info().get_currency_token(); }
  [[nodiscard]] std::optional<Token> gas_token() const { return info().get_gas_token(); }

  /// The wallet's native balance on the realm's chain in whole coins.
  [[nodiscard]] double get_gas_balance(std::string_view user_address) const;
  /// The realm's inventory of the wallet: the detailed one.
  [[nodiscard]] InventoryMap get_user_inventory(std::string_view user_address) const {
    return get_user_inventory_detailed(user_address);
  }
  /// The basic inventory unless the realm reads a richer one.
  [[nodiscard]] virtual InventoryMap get_user_inventory_detailed(
      std::string_view user_address) const {
    return get_user_inventory_basic(user_address);
  }
  /// The wallet's balances of the realm's token contracts (one batched read) plus its native
  /// coin under the gas token; the missing-entry KeyError when the data lacks a table member.
  [[nodiscard]] InventoryMap get_user_inventory_basic(std::string_view user_address) const;
  /// The total supply of every token contract of the realm, in one batched read; the
  /// missing-entry KeyError when the data lacks a table member.
  [[nodiscard]] InventoryMap get_token_supply() const;

  /// Transfers `amount` whole tokens to the address; a KeyError naming the token and realm
  /// when it has no contract there (RealmInfo::require_contract). None when the receipt did
  /// not come in time.
  std::optional<eth::Receipt> transfer_item(Token item_token, const Quantity& amount,
                                            const ChainData& chain_data,
                                            std::string_view to_user_address) const;
  /// Burns `amount` whole tokens of the wallet, looked up as for transfer_item.
  std::optional<eth::Receipt> burn_item(Token item_token, const Quantity& amount,
                                        const ChainData& chain_data) const;
};

/// The basic inventory from raw balances by token label and the wallet's native balance:
/// labels in ascending order, zero balances skipped, "wJewel" read as "Jewel", each decoded
/// by its token; the native balance added to (or stored under) the gas token's entry.
[[nodiscard]] InventoryMap basic_inventory(
    const std::map<std::string, eth::uint256, std::less<>>& raw_by_label,
    std::optional<Token> gas_token, std::optional<double> native_balance);

}  // namespace qel
