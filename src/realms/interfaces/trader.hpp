#pragma once
/// The realm's DEX: price quotes along token paths (singly or in one batch), pair look-ups
/// through the pair factory, and swaps that report what they received.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/rpc_types.hpp"

namespace qel {

/// The outcome of one swap or vendor sale.
struct TradeReceipt {
  TradeReceipt(std::optional<Token> from_token, double from_amount, std::optional<Token> to_token,
               double to_amount, double gas_used, double gas_price, Chain chain) noexcept
      : from_token(from_token),
        from_amount(from_amount),
        to_token(to_token),
        to_amount(to_amount),
        gas_used(gas_used),
        gas_price(gas_price),
        chain(chain) {}

  std::optional<Token> from_token;  ///< none when the catalog lacks the sold contract's label
  double from_amount;               ///< whole tokens sold (items: units)
  std::optional<Token> to_token;
  double to_amount;  ///< whole tokens received; 0.0 when the receipt shows no transfer of them
  double gas_used;   ///< the receipt's gas used / 10^9
  double gas_price;  ///< gwei, as the transaction offered it
  Chain chain;

  /// The fee in whole coins of the chain's gas token.
  [[nodiscard]] double gas_fee() const noexcept { return gas_price * gas_used; }
};

/// A path of token contracts, first the one sold.
using TokenPath = std::vector<TokenContractPtr>;
/// A batch's quotes: (first token's contract address, quoted quantity) in first-seen order.
using Quotes = std::vector<std::pair<std::string, double>>;

/// Class-level operations on a two-token-pool router and its pair factory.
class TraderInterface {
 public:
  TraderInterface() = delete;

  /// What `quantity` of the path's first token fetches of its last, read directly (archival
  /// node when a block is given); 0.0 on any error.
  [[nodiscard]] static double appraise(std::string_view router_address, Chain chain,
                                       double quantity, std::span<const TokenContractPtr> path,
                                       std::optional<eth::BlockId> block = std::nullopt);
  /// One Multicall3 batch of quotes with failures allowed; a failed or empty quote gives 0.0
  /// and a failure of the whole batch propagates. Each quote is the output of the path's
  /// first hop (callers pass two-token paths); a repeated first token keeps one entry with
  /// the later quote.
  [[nodiscard]] static Quotes appraise_list(std::string_view router_address, Chain chain,
                                            std::span<const double> quantities,
                                            std::span<const TokenPath> paths);
  /// The factory's pair for the two tokens (the zero address when none); errors propagate.
  [[nodiscard]] static std::string get_pair_address(const ChainData& chain_data,
                                                    std::string_view factory_address,
                                                    std::string_view token_a,
                                                    std::string_view token_b);
  /// (token0, token1) of a pool token, or none when either read fails.
  [[nodiscard]] static std::optional<std::pair<std::string, std::string>> get_tokens_from_lp_pair(
      const ChainData& chain_data, std::string_view pair_address);
  /// Swaps `sell_quantity` of `sell` for at least `min_buy_quantity` of `buy` through the
  /// middle hops; the router refuses the swap once a minute has passed. None on a chain
  /// without a wrapped gas token, when no receipt came in time, or when the swap was mined but
  /// reverted (logged as failed). A RuntimeError when the router's allowance cannot be
  /// ensured; reverts at gas estimation propagate.
  static std::optional<TradeReceipt> trade(std::string_view router_address,
                                           const ChainData& chain_data, const TokenContract& sell,
                                           double sell_quantity, const TokenContract& buy,
                                           double min_buy_quantity,
                                           std::span<const TokenContractPtr> middle_hops = {});
};

/// The raw amount a receipt's logs show `token`'s contract transferring, from the first of
/// its logs; none when no log comes from that contract.
[[nodiscard]] std::optional<eth::uint256> received_raw_amount(const eth::Receipt& receipt,
                                                              const TokenContract& token);

/// The receipt of a swap or sale: the received quantity from the first log of `received`'s
/// contract (0.0 and no gas when there is none) and the context's gas price.
[[nodiscard]] TradeReceipt make_trade_receipt(const eth::Receipt& receipt,
                                              const ChainData& chain_data,
                                              const TokenContract& sold, double sold_quantity,
                                              const TokenContract& received);

/// Writes a failed step's line to the context's logger (standard error without one).
void report_failure(const ChainData& chain_data, std::string_view line);

/// The context's gas price in gwei: the number, or the fee map's maximum fee (0.0 unset).
[[nodiscard]] double gas_price_gwei(const GasPrice& price) noexcept;

}  // namespace qel
