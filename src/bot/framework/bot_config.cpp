/*
 * Gives typed access to the bot configuration tree and can check it before use. Sections are
 * opened as small views over the tree, and values are checked when a getter reads them, many with
 * a default for a missing entry. RootConfig is the entry point: a bot's settings can stand at the
 * root and again under a wallet, and the merged form lays the wallet's over the root's. validate
 * calls many of the same getters and drops their results, so that an unfit value is reported early
 * rather than in the middle of a run.
 */
#include "bot/framework/bot_config.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <utility>

#include "common/services/utils.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kWallets = "wallets";
constexpr std::size_t kMaxNesting = 256;

// Iterative, so that a hostile tree cannot exhaust the stack.
void check_nesting(const Json& root) {
  // The root has depth 1. Plain values are skipped before the depth test, so a map or list at
  // depth 256 passes and one at 257 is refused, even if empty. The stack holds pointers into the
  // tree, which must not change during the walk.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    // The pair is copied, not referenced, because pop_back destroys the element.
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth > kMaxNesting) {
      throw support::ValueError(
          fmt::format("Bot configuration nests deeper than {} levels", kMaxNesting));
    }
    for (const auto& member : *value) pending.emplace_back(&member, depth + 1);
  }
}

}  // namespace

bool is_address_text(std::string_view text) noexcept {
  // 42 is the two characters of "0x" plus 40 digits. Digits of either case pass, but a prefix "0X"
  // does not.
  if (text.size() != 42 || !text.starts_with("0x")) return false;
  for (const char c : text.substr(2)) {
    // The cast is needed because isxdigit is undefined for negative values, which a plain char can
    // hold.
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

std::optional<double> GasConfig::chain_entry(std::string_view key, Chain chain) const {
  const NodeConfig map(*this, key);
  // The abbreviation is tried before the full name, and a null counts as absent. With null under
  // the abbreviation and 50 under the name, the result is 50.
  for (const auto name : {chain.abbreviation(), chain.name()}) {
    const auto& entries = map.to_dict();
    const auto found = entries.find(name);
    if (found != entries.end() && !found->is_null()) return to_fraction(*found, map.key_path(name));
  }
  return std::nullopt;
}

double GasConfig::get_max_gwei(Chain chain) const {
  return chain_entry("max_gwei", chain).value_or(1000000.0);
}

double GasConfig::get_adjustment(Chain chain) const {
  // The chain's own entry wins, then the gas section's common "amount_over_market", then 0. The
  // test is for presence, so an entry of 0 is used and does not fall through.
  if (const auto adjustment = chain_entry("adjustments", chain)) return *adjustment;
  return fraction_or("amount_over_market", 0.0);
}

std::int64_t GasConfig::get_harmony_gas_price() const { return whole_or("Harmony", 110); }

double BotConfig::get_transaction_delay() const { return fraction_or("transaction_delay", 0.0); }

std::optional<std::string> BotConfig::get_webhook_url() const {
  return optional_text("discord_webhook_url");
}

std::vector<std::string> BotConfig::get_realm_names() const { return texts_or_empty("realms"); }

SellConfig BotConfig::get_sell_config() const { return SellConfig(*this, "selling"); }

RootConfig RootConfig::from_dict(Json map) { return RootConfig(std::move(map)); }

std::vector<std::string> RootConfig::get_wallet_addresses() const {
  const NodeConfig wallets(*this, kWallets);
  std::vector<std::string> addresses;
  // Counted from 1 in the map's order, so the error can point to an entry without showing its key.
  std::size_t position = 0;
  for (const auto& [address, section] : wallets.to_dict().items()) {
    ++position;
    // The key itself is not shown: a pasted private key must not reach a log.
    if (!is_address_text(address)) {
      throw support::ValueError(fmt::format(
          "Configuration key \"{}\": entry {} is not a wallet address (0x and 40 hexadecimal digits)",
          wallets.key_path(), position));
    }
    addresses.push_back(address);
  }
  return addresses;
}

BotConfig RootConfig::get_wallet_bot_config(std::string_view wallet_address,
                                            std::string_view bot_name) const {
  // Steps down from "wallets" to the address and then to the bot's name.
  return BotConfig(NodeConfig(NodeConfig(*this, kWallets), wallet_address), bot_name);
}

BotConfig RootConfig::get_base_bot_config(std::string_view bot_name) const {
  return BotConfig(*this, bot_name);
}

BotConfig RootConfig::get_merged_bot_config(std::string_view wallet_address,
                                            std::string_view bot_name) const {
  // Merging starts from a new object, so the configuration tree itself stays unchanged. The
  // wallet's part must come second to win: a delay of 5 in the base and 2 in the wallet gives 2.
  Json merged = Json::object();
  Utils::recursive_merge(merged, get_base_bot_config(bot_name).to_dict());
  Utils::recursive_merge(merged, get_wallet_bot_config(wallet_address, bot_name).to_dict());
  return BotConfig(std::move(merged), std::string(bot_name));
}

GasConfig RootConfig::get_gas_config() const { return GasConfig(*this, "gas"); }

double RootConfig::get_chain_tx_timeout_seconds() const {
  return fraction_or("chain_tx_timeout", 60.0);
}

double RootConfig::get_sleep_seconds() const { return fraction_or("sleep", 60.0); }

void RootConfig::validate(std::string_view bot_name) const {
  // Depth is checked first, so an overly deep tree is refused before its sections are read or
  // merged.
  check_nesting(to_dict());  // to_dict() refuses a root that is not a map
  (void)get_sleep_seconds();
  (void)get_chain_tx_timeout_seconds();
  const auto gas = get_gas_config();
  (void)gas.get_harmony_gas_price();
  // Every chain is tried, so an unfit gas value is reported even for a chain this bot does not
  // use.
  for (const Chain chain : Chain::all()) {
    (void)gas.get_max_gwei(chain);
    (void)gas.get_adjustment(chain);
  }
  // Reads only the delay and the webhook address; realm names and the selling section are left to
  // their own getters.
  const auto check_section = [](const BotConfig& section) {
    (void)section.get_transaction_delay();
    (void)section.get_webhook_url();
  };
  check_section(get_base_bot_config(bot_name));
  (void)get_wallet_addresses();
  // One walk over the wallets: looking each one up again would cost O(n^2). A merged value is
  // the wallet's own where it has one, else the base's, so checking both parts checks it.
  const NodeConfig wallets(*this, kWallets);
  // get_wallet_addresses has already refused keys that are not addresses. That must come first,
  // because key_path(address) makes the key part of the section's path.
  for (const auto& [address, section] : wallets.to_dict().items()) {
    const NodeConfig wallet(section, wallets.key_path(address));
    (void)wallet.to_dict();
    // The bot's section is checked on its own, without a merge, for each wallet in turn.
    check_section(BotConfig(NodeConfig(wallet, bot_name).to_dict(), std::string(bot_name)));
  }
}

}  // namespace qel
