/*
 * Quotes token amounts on a router, looks up liquidity pairs and swaps tokens for the context's
 * wallet. Quantities enter as decimal numbers, are turned into raw integers with each token's own
 * denominator, and are decoded again on the way out. Quotes treat failure as a value of zero,
 * while a swap lets contract errors through. A swap first secures the router's allowance, then
 * sends the transaction, and builds its trade receipt from the received token's log.
 */
#include "realms/interfaces/trader.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/direct_read.hpp"
#include "realms/interfaces/user.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;

constexpr long long kSwapDeadlineSeconds = 60;

// The second pair of brackets gives the return types, so the multicall can decode the reply
// without the router's ABI.
constexpr std::string_view kBatchQuote = "getAmountsOut(uint256,address[])(uint256[])";

// These three one-function ABIs are held as text because the calls need nothing else from the
// factory or the pair.
constexpr std::string_view kGetPairAbi =
    R"([{"type":"function","name":"getPair","stateMutability":"view",)"
    R"("inputs":[{"name":"","type":"address"},{"name":"","type":"address"}],)"
    R"("outputs":[{"name":"","type":"address"}]}])";
constexpr std::string_view kToken0Abi =
    R"([{"type":"function","name":"token0","stateMutability":"view","inputs":[],)"
    R"("outputs":[{"name":"","type":"address"}]}])";
constexpr std::string_view kToken1Abi =
    R"([{"type":"function","name":"token1","stateMutability":"view","inputs":[],)"
    R"("outputs":[{"name":"","type":"address"}]}])";

const std::string& router_abi() { return contract_abi("TRADER")->text; }

// Keeps the order of the path, since the router trades hop by hop from the first address to the
// last.
Value path_value(std::span<const TokenContractPtr> path) {
  std::vector<Value> addresses;
  addresses.reserve(path.size());
  for (const auto& token : path) addresses.emplace_back(token->address());
  return Value(std::move(addresses));
}

double decoded(const TokenContract& token, const eth::uint256& raw) {
  return token.info().decode_amount(raw).to_double();
}

/// The quantity times the token's denominator, rounded to the nearest integer (halves to
/// even). A result that is no unsigned 256-bit integer is a ValueError naming the token.
eth::uint256 rounded_raw_amount(const TokenContract& token, double quantity) {
  const auto denominator = token.info().denominator();
  // A missing or zero denominator leaves the quantity unscaled. With a denominator of 1000, 1.2345
  // becomes 1234.5 and rounds to the even 1234.
  const double scaled =
      std::nearbyint(denominator && *denominator != 0 ? quantity * *denominator : quantity);
  // The check must come before the conversion, which has no meaning for NaN, infinity or a
  // negative number. The upper bound itself, 2 to the power 256, is already one too large.
  if (!std::isfinite(scaled) || scaled < 0 || scaled >= std::ldexp(1.0, 256)) {
    throw support::ValueError(fmt::format("Cannot trade {} of {}", quantity, token.info().label()));
  }
  return eth::uint256(scaled);
}

// The match is by label, so a token the catalogue lacks gives none.
std::optional<Token> catalog_token(const TokenContract& token) {
  return Tokens::get_token_by_label(token.info().label());
}

}  // namespace

// The context's logger takes the line when there is one; otherwise it goes to standard error, so a
// failure is not lost.
void report_failure(const ChainData& chain_data, std::string_view line) {
  if (chain_data.logger) {
    chain_data.logger->error("{}", line);
  } else {
    support::err_line(line);
  }
}

// A plain number is returned as it is. A fee-market price counts with its maximum fee per gas, or
// as 0 when that is not set.
double gas_price_gwei(const GasPrice& price) noexcept {
  if (const auto* number = std::get_if<double>(&price)) return *number;
  return std::get<FeeMarketGasPrice>(price).max_fee_per_gas.value_or(0.0);
}

// Takes the first log emitted by the token's own contract, and later logs of that token are not
// added. None means that the token left no log in the receipt.
std::optional<eth::uint256> received_raw_amount(const eth::Receipt& receipt,
                                                const TokenContract& token) {
  for (const eth::Log& log : receipt.logs) {
    if (log.address == token.address()) return Blockchain::get_raw_amount(log);
  }
  return std::nullopt;
}

// The sold quantity is the one the caller asked to sell, whereas the received amount comes from
// the receipt's logs and stays 0 when the token has none.
TradeReceipt make_trade_receipt(const eth::Receipt& receipt, const ChainData& chain_data,
                                const TokenContract& sold, double sold_quantity,
                                const TokenContract& received) {
  double to_amount = 0.0;
  double gas_used = 0.0;
  if (const auto raw = received_raw_amount(receipt, received)) {
    to_amount = decoded(received, *raw);
    gas_used = static_cast<double>(receipt.gas_used) / 1e9;
  }
  return TradeReceipt(catalog_token(sold), sold_quantity, catalog_token(received), to_amount,
                      gas_used, gas_price_gwei(chain_data.gas_price), chain_data.chain);
}

// Quotes one path at the given block, or at the latest when none is given. An empty path, an empty
// reply and any exception all give 0, so a caller cannot tell a failed quote from a worthless one.
double TraderInterface::appraise(std::string_view router_address, Chain chain, double quantity,
                                 std::span<const TokenContractPtr> path,
                                 std::optional<eth::BlockId> block) {
  try {
    if (path.empty()) return 0.0;
    const eth::uint256 amount_in = path.front()->info().encode_amount(quantity);
    const ReadAt where{block.value_or(eth::BlockId::latest()), block.has_value()};
    const Value amounts = direct_read(chain, router_address, router_abi(), "getAmountsOut",
                                      {Value(amount_in), path_value(path)}, where);
    if (amounts.size() == 0) return 0.0;
    // The router returns one amount per token in the path, starting with the input, so the last
    // one is decoded with the last token.
    return decoded(*path.back(), amounts.items().back().as_uint());
  } catch (const std::exception&) {
    return 0.0;  // a quote that cannot be had is worth nothing
  }
}

// Quotes many paths in one multicall, keyed by the sold token's checksum address. Each quantity
// belongs to the path at the same index. The result has one entry per distinct sold token, in
// order of first appearance.
Quotes TraderInterface::appraise_list(std::string_view router_address, Chain chain,
                                      std::span<const double> quantities,
                                      std::span<const TokenPath> paths) {
  assert(quantities.size() == paths.size() && "one quantity per quote path");
  const std::string router = Blockchain::to_checksum_address(router_address);
  std::vector<MulticallInfo> calls;
  // The token that decodes each key's quote; a repeated key takes the later path.
  std::vector<std::pair<std::string, TokenContractPtr>> decoders;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const TokenPath& path = paths[i];
    assert(path.size() >= 2 && "a quote path names the sold token and the quote token");
    const std::string key = path.front()->address().checksum();
    calls.push_back(
        {router, std::string(kBatchQuote),
         Value(std::vector<Value>{Value(path.front()->info().encode_amount(quantities[i])),
                                  path_value(path)}),
         key});
    // A linear search in a vector keeps the order of first appearance, which a sorted map would
    // lose.
    const auto known = std::find_if(decoders.begin(), decoders.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (known == decoders.end()) {
      decoders.emplace_back(key, path[1]);
    } else {
      known->second = path[1];
    }
  }
  const MulticallValues values = Blockchain::multicall_read(chain, calls, false);
  Quotes quotes;
  for (const auto& [key, token] : decoders) {
    double quoted = 0.0;
    const auto& value = values.at(key);
    // Amount 0 is the input and amount 1 belongs to path[1], the token stored as decoder. A call
    // without a usable list leaves the quote at 0.
    if (value && value->is_list() && value->size() >= 2) {
      quoted = decoded(*token, (*value)[1].as_uint());
    }
    quotes.emplace_back(key, quoted);
  }
  return quotes;
}

std::string TraderInterface::get_pair_address(const ChainData& chain_data,
                                              std::string_view factory_address,
                                              std::string_view token_a, std::string_view token_b) {
  return Blockchain::read(
             chain_data, factory_address, kGetPairAbi, "getPair",
             {Value(eth::Address::parse(token_a)), Value(eth::Address::parse(token_b))})
      .as_address()
      .checksum();
}

// Both reads must succeed: if either throws, as for an address that is no pair, the result is none
// and not half a pair.
std::optional<std::pair<std::string, std::string>> TraderInterface::get_tokens_from_lp_pair(
    const ChainData& chain_data, std::string_view pair_address) {
  try {
    return std::pair{
        Blockchain::read(chain_data, pair_address, kToken0Abi, "token0").as_address().checksum(),
        Blockchain::read(chain_data, pair_address, kToken1Abi, "token1").as_address().checksum()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Sells an exact quantity for at least the minimum asked. None can mean no wrapped coin on the
// chain, a reverted swap or no receipt in time; only the revert is reported here. Contract errors
// and a failed allowance are not turned into none.
std::optional<TradeReceipt> TraderInterface::trade(std::string_view router_address,
                                                   const ChainData& chain_data,
                                                   const TokenContract& sell, double sell_quantity,
                                                   const TokenContract& buy,
                                                   double min_buy_quantity,
                                                   std::span<const TokenContractPtr> middle_hops) {
  const auto gas_token = chain_data.chain.gas_token();
  if (!gas_token) return std::nullopt;  // no router serves a chain without a wrapped coin
  // The router unwraps the chain's wrapped coin and pays out the native one.
  const std::string_view function = buy.info().label() == gas_token->label()
                                        ? "swapExactTokensForETH"
                                        : "swapExactTokensForTokens";
  assert(chain_data.user_address && "a swap is made for a wallet context");
  const eth::uint256 amount_in = rounded_raw_amount(sell, sell_quantity);
  // This is the price guard: the router reverts the swap when it would pay out less.
  const eth::uint256 amount_out_min = rounded_raw_amount(buy, min_buy_quantity);

  // The sold token comes first and the bought one last, with the hops between them in the caller's
  // order.
  std::vector<Value> path{Value(sell.address())};
  for (const auto& hop : middle_hops) path.emplace_back(hop->address());
  path.emplace_back(buy.address());

  // In seconds, as the router compares it with the block time: a minute to be mined.
  const auto now = static_cast<long long>(std::floor(support::current_clock().unix_time()));
  const eth::uint256 deadline = eth::uint256(now + kSwapDeadlineSeconds);

  const std::string& label = sell.info().label();
  // The router pulls the sold tokens from the wallet, so the allowance must be in place before the
  // swap is sent.
  UserInterface::require_allowance(
      chain_data, &sell, router_address, Quantity(sell_quantity),
      fmt::format("Failed to ensure {} trader selling allowance!", label));

  // The outer optional tells whether a receipt came, the inner one whether the swap succeeded.
  // Merging them would hide that difference from the code below.
  std::optional<std::optional<TradeReceipt>> result;
  try {
    result = Blockchain::write(
        chain_data, router_address, router_abi(), function,
        {Value(amount_in), Value(amount_out_min), Value(std::move(path)),
         Value(*chain_data.user_address), Value(deadline)},
        [&](const Contract&, const TxReceipt& receipt) -> std::optional<TradeReceipt> {
          // A mined transaction can still have failed. The empty value returned here fills only
          // the inner optional.
          if (!receipt.succeeded()) {
            report_failure(chain_data,
                           fmt::format("Swap of {} {} failed: the transaction was reverted",
                                       sell_quantity, label));
            return std::nullopt;
          }
          return make_trade_receipt(receipt, chain_data, sell, sell_quantity, buy);
        });
  } catch (const support::ContractLogicError& error) {
    // The hint is printed in addition to the error: the exception goes on to the caller whether or
    // not the text matches.
    if (std::string_view(error.what()).find("TRANSFER_FROM_FAILED") != std::string_view::npos) {
      support::out_line(fmt::format("Please Approve selling {} on the DEX", label));
    }
    throw;
  }
  if (!result) return std::nullopt;  // no receipt in time
  return *result;
}

}  // namespace qel
