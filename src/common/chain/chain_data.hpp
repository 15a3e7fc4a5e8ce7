#pragma once
/// The context in which one wallet acts on one chain, and the gas prices it offers.

#include <optional>
#include <string_view>
#include <variant>

#include "common/chain/chain.hpp"
#include "eth/address.hpp"
#include "support/log.hpp"
#include "support/secret.hpp"

namespace qel {

/// Fee-market gas prices in gwei. The bot framework starts a wallet's contexts with an empty
/// map (both unset) and fills it, or replaces it with a number, before transactions.
struct FeeMarketGasPrice {
  static constexpr std::string_view kMaxFeeKey = "maxFeePerGas";
  static constexpr std::string_view kMaxPriorityFeeKey = "maxPriorityFeePerGas";

  std::optional<double> max_fee_per_gas;
  std::optional<double> max_priority_fee_per_gas;

  friend bool operator==(const FeeMarketGasPrice&, const FeeMarketGasPrice&) = default;
};

/// A gas price in gwei: a number for legacy transactions, or fee-market prices.
using GasPrice = std::variant<double, FeeMarketGasPrice>;

/// True when the price can be offered: a number, or a map with both fee entries.
[[nodiscard]] bool is_complete(const GasPrice& price) noexcept;

/// The context in which one wallet acts on one chain. Reads need only the chain; a
/// transaction needs every field (see `can_transact`). The private key is held as a secret
/// that never prints.
struct ChainData {
  explicit ChainData(Chain chain, std::optional<eth::Address> user_address = std::nullopt,
                     support::Secret private_key = {}, GasPrice gas_price = 0.0,
                     std::optional<support::Logger> logger = std::nullopt,
                     double tx_timeout = 60.0);

  /// True when the context has a wallet address and key, a complete gas price and a logger.
  [[nodiscard]] bool can_transact() const noexcept;

  Chain chain;
  /// The wallet's address; none for a read-only context.
  std::optional<eth::Address> user_address;
  /// The wallet's private key as hexadecimal text; empty for a read-only context.
  support::Secret private_key;
  GasPrice gas_price;
  /// Where the gateway writes its transaction lines.
  std::optional<support::Logger> logger;
  /// How long the gateway waits for a transaction's receipt, in seconds.
  double tx_timeout;
};

}  // namespace qel
