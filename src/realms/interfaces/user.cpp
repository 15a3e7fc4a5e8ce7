/*
 * Reads and changes a wallet's token accounts through the Blockchain gateway, keeping no state
 * between calls. Single reads and writes name a method in a contract's ABI text, while batched
 * reads pack signature strings into one multicall and find the answers again by label. Amounts are
 * encoded to raw units just before a write, using the token's own info. Spending through another
 * contract follows a fixed order: read the allowance, approve if it falls short, and only then
 * send, as the airdrop does.
 */
#include "realms/interfaces/user.hpp"

#include <cassert>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;

// Each string gives the argument types, then the return types. getReserves has an extra pair of
// parentheses so that its three numbers decode as one tuple, which get_lp_balances indexes.
constexpr std::string_view kBalanceOf = "balanceOf(address)(uint256)";
constexpr std::string_view kTotalSupply = "totalSupply()(uint256)";
constexpr std::string_view kGetReserves = "getReserves()((uint112,uint112,uint32))";

Value address_value(std::string_view address) { return Value(eth::Address::parse(address)); }

// A double keeps 53 significant bits, so large raw amounts are rounded. Here the result feeds
// shares and reported stakes, not an amount that is sent.
double to_double(const eth::uint256& value) { return static_cast<double>(value); }

/// The raw value of a batch entry, or none.
std::optional<eth::uint256> raw_value(const std::optional<Value>& value) {
  // A call without an answer and an answer of another type both end as none, so as_uint below is
  // reached for unsigned values only.
  if (!value || !value->is_uint()) {
    return std::nullopt;
  }
  return value->as_uint();
}

}  // namespace

Quantity UserInterface::get_balance(const TokenContract& token, Chain chain,
                                    std::string_view wallet_address) {
  const Value raw = Blockchain::read(chain, token.address().checksum(), contract_abi("ERC20")->text,
                                     "balanceOf", {address_value(wallet_address)});
  return token.info().decode_amount(raw.as_uint());
}

// The owner goes first and the spender second, as ERC-20 defines it. Swapped, the two addresses
// would still encode and would read a different allowance.
Quantity UserInterface::get_allowance(Chain chain, std::string_view owner_address,
                                      const TokenContract& token,
                                      std::string_view spender_address) {
  const Value raw =
      Blockchain::read(chain, token.address().checksum(), contract_abi("ERC20")->text, "allowance",
                       {address_value(owner_address), address_value(spender_address)});
  return token.info().decode_amount(raw.as_uint());
}

// Under ERC-20 an approval replaces the earlier allowance instead of adding to it.
std::optional<eth::Receipt> UserInterface::approve_item_spend(const ChainData& chain_data,
                                                              const TokenContract& token,
                                                              std::string_view spender_address,
                                                              const Quantity& quantity) {
  return Blockchain::write(chain_data, token.address().checksum(), contract_abi("ERC20")->text,
                           "approve",
                           {address_value(spender_address), token.info().encode_amount(quantity)});
}

bool UserInterface::ensure_allowance(const ChainData& chain_data, const TokenContract& token,
                                     std::string_view spender_address, const Quantity& quantity) {
  // The context must carry a wallet address, since the next statement dereferences it; the assert
  // checks this only in builds without NDEBUG.
  assert(chain_data.user_address && "an allowance is ensured for a wallet context");
  const Quantity allowance =
      get_allowance(chain_data.chain, chain_data.user_address->checksum(), token, spender_address);
  // An equal allowance is enough: 100 allowed for a quantity of 100 sends nothing, while 99 goes
  // on to an approval.
  if (!quantity_less(allowance, quantity)) {
    return true;
  }
  // Approves the large default, not `quantity`, so that later calls for the same token and spender
  // normally find the allowance standing and send nothing.
  const auto receipt =
      approve_item_spend(chain_data, token, spender_address, Quantity(get_default_allowance()));
  if (!receipt) {
    return false;  // no status to read: the approval cannot be counted on
  }
  support::out_line(fmt::format("Approved {} to spend {}",
                                eth::Address::parse(spender_address).checksum(),
                                token.info().label()));
  return receipt->succeeded();
}

void UserInterface::require_allowance(const ChainData& chain_data, const TokenContract& token,
                                      std::string_view spender_address, const Quantity& quantity) {
  require_allowance(
      chain_data, &token, spender_address, quantity,
      fmt::format("Failed to ensure {} allowance for {}", token.info().label(), spender_address),
      /*with_reason=*/true);
}

void UserInterface::require_allowance(const ChainData& chain_data, const TokenContract* token,
                                      std::string_view spender_address, const Quantity& quantity,
                                      const std::string& failure, bool with_reason) {
  bool stands = false;
  try {
    // The null test must come first: it short-circuits, so a null token is never dereferenced and
    // `stands` stays false until the final throw.
    stands = token != nullptr && ensure_allowance(chain_data, *token, spender_address, quantity);
  } catch (const support::ContractLogicError& error) {
    // Only a revert is turned into a RuntimeError; other errors pass through with their own type.
    // With the failure text "No allowance" and the reason "paused", the message reads "No
    // allowance: paused".
    if (with_reason) throw support::RuntimeError(fmt::format("{}: {}", failure, error.what()));
    throw support::RuntimeError(failure);
  }
  // Reached without an allowance for a null token, an approval mined as failed, or one whose
  // receipt did not come in time.
  if (!stands) throw support::RuntimeError(failure);
}

// The receipt is handed back unjudged, so the caller has to check succeeded() itself; none does
// not prove that the transfer failed.
std::optional<eth::Receipt> UserInterface::transfer_item(const TokenContract& token,
                                                         const Quantity& quantity,
                                                         const ChainData& chain_data,
                                                         std::string_view recipient_address) {
  return Blockchain::write(
      chain_data, token.address().checksum(), contract_abi("ERC20")->text, "transfer",
      {address_value(recipient_address), token.info().encode_amount(quantity)});
}

// A burn method is not part of the ERC-20 standard, so this works only for tokens whose contract
// offers one.
std::optional<eth::Receipt> UserInterface::burn_item(const TokenContract& token,
                                                     const Quantity& quantity,
                                                     const ChainData& chain_data) {
  return Blockchain::write(chain_data, token.address().checksum(), contract_abi("ERC20")->text,
                           "burn", {token.info().encode_amount(quantity)});
}

bool UserInterface::consume_item(std::string_view item_consumer_address, const TokenContract& item,
                                 const eth::uint256& hero_id, const ChainData& chain_data) {
  const auto receipt =
      Blockchain::write(chain_data, item_consumer_address, contract_abi("ITEM_CONSUMER")->text,
                        "consumeItem", {Value(item.address()), Value(hero_id)});
  // A receipt that did not come in time counts as false here, whereas run_transaction_step counts
  // it as true. The item may therefore still be used after a false result, which matters before
  // trying again.
  return receipt && receipt->succeeded();
}

std::optional<eth::Receipt> UserInterface::air_drop_item(const ChainData& chain_data,
                                                         std::string_view air_drop_address,
                                                         const TokenContract& token,
                                                         const std::vector<std::string>& recipients,
                                                         const std::vector<Quantity>& quantities,
                                                         std::string_view note) {
  // The loop below indexes both lists with the recipients' positions, so their lengths must match.
  assert(recipients.size() == quantities.size() && "one quantity per airdrop recipient");
  Quantity total(eth::uint256(0));
  for (const Quantity& quantity : quantities) {
    // Quantities of 2, 3 and 5 need an allowance of 10. Empty lists leave the total at 0, which
    // any allowance covers, so the write still goes out with empty arrays.
    total = add_quantities(total, quantity);
  }
  // The airdrop contract pulls the tokens, so it is the spender.
  if (!ensure_allowance(chain_data, token, air_drop_address, total)) {
    // To the caller this looks the same as an airdrop whose receipt came too late, although no
    // airdrop was sent. A reverting approval raises instead.
    return std::nullopt;
  }
  std::vector<Value> addresses;
  std::vector<Value> amounts;
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    addresses.push_back(address_value(recipients[i]));
    // Each quantity is encoded at the same index as its recipient; that shared position is all
    // that pairs them in the contract call.
    amounts.emplace_back(token.info().encode_amount(quantities[i]));
  }
  return Blockchain::write(chain_data, air_drop_address, contract_abi("AIR_DROP")->text,
                           "createAirdropsWithTokens",
                           {Value(token.address()), Value(std::move(addresses)),
                            Value(std::move(amounts)), Value(std::string(note))});
}

std::optional<eth::Receipt> UserInterface::air_drop_item(
    const ChainData& chain_data, std::string_view air_drop_address, const TokenContract& token,
    std::string_view recipient, const Quantity& quantity, std::string_view note) {
  return air_drop_item(chain_data, air_drop_address, token,
                       std::vector<std::string>{std::string(recipient)},
                       std::vector<Quantity>{quantity}, note);
}

UserInterface::RawBalances UserInterface::get_user_inventory(
    Chain chain, std::string_view wallet_address, std::span<const TokenContractPtr> tokens) {
  const Value wallet = address_value(wallet_address);
  std::vector<MulticallInfo> calls;
  calls.reserve(tokens.size());
  for (const TokenContractPtr& token : tokens) {
    // The label is the only link from an answer back to its token, so the tokens of one batch need
    // distinct labels.
    calls.push_back(
        {token->address().checksum(), std::string(kBalanceOf), wallet, token->info().label()});
  }
  RawBalances balances;
  for (const auto& [label, value] : Blockchain::multicall_read(chain, calls)) {
    if (const auto raw = raw_value(value)) {
      // A failed call is left out instead of stored as 0, which lets the caller tell an unread
      // balance from an empty one.
      balances.insert_or_assign(label, *raw);
    }
  }
  return balances;
}

InventoryMap UserInterface::get_total_supply(std::span<const TokenContractPtr> tokens,
                                             Chain chain) {
  std::vector<MulticallInfo> calls;
  calls.reserve(tokens.size());
  for (const TokenContractPtr& token : tokens) {
    calls.push_back({token->address().checksum(), std::string(kTotalSupply), std::nullopt,
                     token->info().label()});
  }
  InventoryMap supply;
  for (const auto& [label, value] : Blockchain::multicall_read(chain, calls)) {
    // Answers carry only a label, so the token is searched for again to get its decoding; the
    // first token with that label is taken.
    for (const TokenContractPtr& token : tokens) {
      if (token->info().label() == label) {
        // Unlike get_user_inventory, a call without a usable value is not dropped here but passed
        // on as 0.
        supply.set(token->info_ptr(),
                   token->info().decode_amount(raw_value(value).value_or(eth::uint256(0))));
        break;
      }
    }
  }
  return supply;
}

UserInterface::GardenDeposits UserInterface::get_garden_deposits(Chain chain,
                                                                 std::string_view garden_address,
                                                                 std::string_view wallet_address) {
  GardenDeposits deposits;
  const auto pools = garden_pools_of(chain.abbreviation());
  if (pools.empty()) {
    return deposits;
  }
  const Value wallet = address_value(wallet_address);
  const auto garden_abi = contract_abi("LP_STAKING");
  for (const GardenPool& pool : pools) {
    eth::uint256 staked = 0;
    try {
      // The first field of the userInfo answer is taken as the staked raw amount; the other fields
      // are ignored.
      const Value info = Blockchain::read(chain, garden_address, garden_abi->text, "userInfo",
                                          {Value(eth::uint256(pool.id())), wallet});
      staked = info[0].as_uint();
    } catch (const support::ValueError& error) {
      // A pool the garden refuses to report (a revert, an answer of another shape) costs its
      // own entry only; a node that cannot be reached still fails the whole read.
      support::out_line(fmt::format("WARNING: garden pool {}.{} ({}) unreadable, skipped: {}",
                                    pool.enumeration(), pool.name(), pool.id(), error.what()));
      continue;
    }
    if (staked > 0) {
      // The fixed divisor treats pool tokens as having 18 decimals: a raw stake of
      // 2500000000000000000 gives 2.5.
      deposits.emplace_back(pool.contract_address(), to_double(staked) / 1e18);
    }
  }
  return deposits;
}

UserInterface::LpBalances UserInterface::get_lp_balances(
    std::span<const std::shared_ptr<const TokenPair>> pairs, std::string_view wallet_address,
    Chain chain) {
  const Value wallet = address_value(wallet_address);
  std::vector<MulticallInfo> calls;
  for (const auto& pair : pairs) {
    const std::string address = pair->address().checksum();
    // Each pool adds three calls, told apart by suffix: label "A-B" gives "A-B_supply",
    // "A-B_reserves" and plain "A-B" for the wallet's balance. The look-ups below must build the
    // same names.
    calls.push_back({address, std::string(kTotalSupply), std::nullopt, pair->label() + "_supply"});
    calls.push_back(
        {address, std::string(kGetReserves), std::nullopt, pair->label() + "_reserves"});
    calls.push_back({address, std::string(kBalanceOf), wallet, pair->label()});
  }
  const MulticallValues values = Blockchain::multicall_read(chain, calls);
  // Returns a reference into `values`, which outlives every use below. A call without a value
  // throws, so one unreadable pool ends the whole request and no partial list is returned.
  const auto required = [&](const std::string& name) -> const Value& {
    const auto& value = values.at(name);
    if (!value) {
      throw support::ValueError(fmt::format("No value for {} in the pool batch", name));
    }
    return *value;
  };
  LpBalances balances;
  for (const auto& pair : pairs) {
    const Value& reserves = required(pair->label() + "_reserves");
    const double supply = to_double(required(pair->label() + "_supply").as_uint());
    if (supply == 0) {  // no share to speak of: refuse rather than give NaN quantities
      throw support::ValueError(fmt::format("Pool {} has no supply", pair->label()));
    }
    // Balance and supply are both raw amounts of the same pool token, so its decimals cancel out.
    // A balance of 5 in a supply of 200 is a share of 0.025; reserves of 1000 and 4000 then give
    // 25 and 100.
    const double share = to_double(required(pair->label()).as_uint()) / supply;
    // The reserves are matched by position, so the pair's first token has to be the one whose
    // reserve the pool reports first; otherwise amounts would be decoded with the wrong token's
    // denominator.
    const double first = pair->first()->decode_amount(reserves[0].as_uint()).to_double();
    const double second = pair->second()->decode_amount(reserves[1].as_uint()).to_double();
    balances.emplace_back(pair, std::pair{first * share, second * share});
  }
  return balances;
}

double UserInterface::get_gas(Chain chain, std::string_view wallet_address) {
  return Blockchain::get_gas(chain, eth::Address::parse(wallet_address));
}

// The shift is done on a uint256 because built-in integers are too narrow for it. These are whole
// units that still get encoded: with 18 decimals the raw amount stays just under 2^188, which fits
// in a uint256.
eth::uint256 UserInterface::get_default_allowance() { return (eth::uint256(1) << 128) - 1; }

}  // namespace qel
