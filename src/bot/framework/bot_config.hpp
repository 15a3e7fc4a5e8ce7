#pragma once
/// The bot's configuration tree: the root with its wallets, loop interval and transaction
/// time-out, the gas section, and the common bot section with the merge of a wallet's own
/// section over the base one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/framework/config_node.hpp"
#include "bot/selling/sell_config.hpp"

namespace qel {

/// The root's "gas" section.
class GasConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  /// The "max_gwei" entry under the chain's abbreviation, else under its name, else 1000000.0.
  [[nodiscard]] double get_max_gwei(Chain chain) const;
  /// The "adjustments" entry found the same way, else "amount_over_market" (default 0.0).
  [[nodiscard]] double get_adjustment(Chain chain) const;
  /// "Harmony" as a whole number (a fraction is cut toward zero), default 110.
  [[nodiscard]] std::int64_t get_harmony_gas_price() const;

 private:
  [[nodiscard]] std::optional<double> chain_entry(std::string_view key, Chain chain) const;
};

/// One bot's section, usually the merged one of a wallet.
class BotConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  /// "transaction_delay" in seconds, default 0.0.
  [[nodiscard]] double get_transaction_delay() const;
  /// "discord_webhook_url", or none (nothing is sent then).
  [[nodiscard]] std::optional<std::string> get_webhook_url() const;
  /// "realms": the realm codes to run ("CV", "SD"); empty by default.
  [[nodiscard]] std::vector<std::string> get_realm_names() const;
  /// The "selling" section.
  [[nodiscard]] SellConfig get_sell_config() const;
};

/// The whole tree.
class RootConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  [[nodiscard]] static RootConfig from_dict(Json map);

  /// The keys of "wallets", in order; a key that is not "0x" and 40 hexadecimal digits is a
  /// ValueError (it would go into file names and requests).
  [[nodiscard]] std::vector<std::string> get_wallet_addresses() const;
  /// The wallet's own section of the bot (empty when the wallet or the section is missing).
  [[nodiscard]] BotConfig get_wallet_bot_config(std::string_view wallet_address,
                                                std::string_view bot_name) const;
  /// The root's section of the bot.
  [[nodiscard]] BotConfig get_base_bot_config(std::string_view bot_name) const;
  /// A copy of the base section with the wallet's own section merged over it: maps merge
  /// key by key at every depth, any other value of the wallet (lists included) replaces the
  /// base's. The result shares nothing with the tree.
  [[nodiscard]] BotConfig get_merged_bot_config(std::string_view wallet_address,
                                                std::string_view bot_name) const;
  [[nodiscard]] GasConfig get_gas_config() const;
  /// "chain_tx_timeout" in seconds, default 60.0.
  [[nodiscard]] double get_chain_tx_timeout_seconds() const;
  /// "sleep": the loop interval in seconds, default 60.0.
  [[nodiscard]] double get_sleep_seconds() const;

  /// Reads everything the bot framework reads in a pass (the root as a map, the wallets,
  /// the gas section, the interval and time-out, each wallet's merged section of the bot and
  /// its delay and webhook), so that a loader can refuse a bad tree before it replaces the
  /// current one. Throws the ValueError of the first bad value; also refuses nesting deeper
  /// than 256 levels.
  void validate(std::string_view bot_name) const;
};

/// True for "0x" followed by 40 hexadecimal digits, in any case.
[[nodiscard]] bool is_address_text(std::string_view text) noexcept;

}  // namespace qel
