#pragma once
/// A wallet's token accounts on any token, item or liquidity-pool contract: balances,
/// allowances, approvals, transfers, burns, item use, airdrops, garden deposits and batched
/// inventories and supplies.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/inventory.hpp"

namespace qel {

/// Class-level operations on token accounts; reaches the chains only through the gateway.
/// Quantities are in whole tokens and cross to and from raw amounts by each token's
/// denominator.
class UserInterface {
 public:
  UserInterface() = delete;

  using SdPoolId = qel::SdPoolId;
  using CvPoolId = qel::CvPoolId;

  /// Raw balances by token label; only calls that gave a value are present.
  using RawBalances = std::map<std::string, eth::uint256, std::less<>>;
  /// Staked amounts by liquidity-pool token address, in pool order.
  using GardenDeposits = std::vector<std::pair<std::string, double>>;
  /// A wallet's share of each pool: (quantity of the first token, of the second).
  using LpBalances =
      std::vector<std::pair<std::shared_ptr<const TokenPair>, std::pair<double, double>>>;

  /// The wallet's balance, decoded.
  [[nodiscard]] static Quantity get_balance(const TokenContract& token, Chain chain,
                                            std::string_view wallet_address);
  /// What `owner` lets `spender` take, decoded.
  [[nodiscard]] static Quantity get_allowance(Chain chain, std::string_view owner_address,
                                              const TokenContract& token,
                                              std::string_view spender_address);
  /// Approves `spender` for the encoded quantity; none when the receipt did not come in time.
  static std::optional<eth::Receipt> approve_item_spend(const ChainData& chain_data,
                                                        const TokenContract& token,
                                                        std::string_view spender_address,
                                                        const Quantity& quantity);
  /// True when the spender may take `quantity`: nothing is sent when the allowance already
  /// covers it; otherwise one approval of the default allowance, true when it was mined with
  /// status 1, false when it failed or its receipt did not come in time. A reverting gas
  /// estimate raises the gateway's ContractLogicError.
  static bool ensure_allowance(const ChainData& chain_data, const TokenContract& token,
                               std::string_view spender_address, const Quantity& quantity);
  /// As ensure_allowance for a step that cannot go on without the allowance: a RuntimeError
  /// "Failed to ensure <label> allowance for <spender>" (with the revert reason when the
  /// approval reverted) unless it stands.
  static void require_allowance(const ChainData& chain_data, const TokenContract& token,
                                std::string_view spender_address, const Quantity& quantity);
  /// The same with a building's own failure text, which is the whole message unless
  /// `with_reason` adds a revert's reason after ": ". A token the realm has no contract for
  /// (null) fails the same way, before anything is sent.
  static void require_allowance(const ChainData& chain_data, const TokenContract* token,
                                std::string_view spender_address, const Quantity& quantity,
                                const std::string& failure, bool with_reason = false);
  /// Transfers the encoded quantity to the recipient.
  static std::optional<eth::Receipt> transfer_item(const TokenContract& token,
                                                   const Quantity& quantity,
                                                   const ChainData& chain_data,
                                                   std::string_view recipient_address);
  /// Burns the encoded quantity of the wallet's tokens.
  static std::optional<eth::Receipt> burn_item(const TokenContract& token, const Quantity& quantity,
                                               const ChainData& chain_data);
  /// Uses one item on a hero through the item consumer; true when mined with status 1.
  static bool consume_item(std::string_view item_consumer_address, const TokenContract& item,
                           const eth::uint256& hero_id, const ChainData& chain_data);
  /// Sends the quantities to the recipients through the airdrop contract, after ensuring
  /// the contract's allowance for their sum; none when that allowance could not be ensured
  /// or the receipt did not come in time.
  static std::optional<eth::Receipt> air_drop_item(const ChainData& chain_data,
                                                   std::string_view air_drop_address,
                                                   const TokenContract& token,
                                                   const std::vector<std::string>& recipients,
                                                   const std::vector<Quantity>& quantities,
                                                   std::string_view note);
  /// One recipient and one quantity, sent as one-element lists.
  static std::optional<eth::Receipt> air_drop_item(const ChainData& chain_data,
                                                   std::string_view air_drop_address,
                                                   const TokenContract& token,
                                                   std::string_view recipient,
                                                   const Quantity& quantity, std::string_view note);

  /// The wallet's raw balances of every contract in one Multicall3 batch, keyed by label.
  [[nodiscard]] static RawBalances get_user_inventory(Chain chain, std::string_view wallet_address,
                                                      std::span<const TokenContractPtr> tokens);
  /// The decoded total supplies in one Multicall3 batch; an undecodable supply counts as 0.
  [[nodiscard]] static InventoryMap get_total_supply(std::span<const TokenContractPtr> tokens,
                                                     Chain chain);
  /// The wallet's stake in each garden pool of the chain's realm (one read per pool), in
  /// whole pool tokens; pools without stake are left out, chains without a garden give none.
  /// A pool whose read is refused (a revert, a reply that does not decode) is skipped with a
  /// warning naming it; other failures propagate.
  [[nodiscard]] static GardenDeposits get_garden_deposits(Chain chain,
                                                          std::string_view garden_address,
                                                          std::string_view wallet_address);
  /// The wallet's share of each pool's reserves, in one Multicall3 batch. A pool without
  /// supply (or whose reads give no value) is a ValueError naming it.
  [[nodiscard]] static LpBalances get_lp_balances(
      std::span<const std::shared_ptr<const TokenPair>> pairs, std::string_view wallet_address,
      Chain chain);
  /// The wallet's native coin in whole coins.
  [[nodiscard]] static double get_gas(Chain chain, std::string_view wallet_address);
  /// 2^128 - 1 whole units.
  [[nodiscard]] static eth::uint256 get_default_allowance();
};

}  // namespace qel
