// Gas prices per chain, gas states per wallet and the gas gate.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bot/framework/bot_core.hpp"
#include "bot/framework/bot_utils.hpp"
#include "common/chain/blockchain.hpp"
#include "eth/rpc.hpp"
#include "realms/realms.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

// 25000000000 wei give 25.0 gwei.
double wei_to_gwei(const eth::uint256& wei) { return static_cast<double>(wei) / 1e9; }

// Dereferencing is fine here because format_float returns none only for a missing value, and a
// value is always passed.
std::string number_text(double value) { return *BotUtils::format_float(value, 6); }

}  // namespace

// Runs once per pass, after the tree is loaded and before the wallets. Clearing the prices keeps
// last pass's values from being used. Harmony gets its price here because update_gas_for_chain
// returns early for it.
void Bot::_load_gas_settings() {
  const auto gas = root_config.get_gas_config();
  for (const Chain chain : Chain::all()) gas_prices[chain] = std::nullopt;
  gas_prices[Chain::Harmony] = static_cast<double>(gas.get_harmony_gas_price());
  for (const Chain chain : Chain::all()) gas_adjustments[chain] = gas.get_adjustment(chain);
}

void Bot::update_gas_for_chain(ChainData& chain_data, bool force, bool log) {
  const Chain chain = chain_data.chain;
  if (chain == Chain::Harmony) return;  // a fixed price from the configuration
  try {
    // A reference into the map, so the assignment below updates the price that
    // is_gas_too_expensive reads, including in the log call a few lines further on.
    std::optional<double>& price = gas_prices[chain];
    // Without force, a chain whose price is unknown or 0 is not asked again. The wallet loop
    // forces the first read for each wallet; later unforced calls only refresh a price that is
    // known.
    if (force || (price && *price != 0.0)) {
      auto client = Blockchain::get_web3_client(chain);
      const auto block = client.get_block(eth::BlockId::pending());
      if (!block.base_fee_per_gas) {
        throw support::ValueError(
            fmt::format("The pending block of {} has no base fee", chain.name()));
      }
      const double base_fee = wei_to_gwei(*block.base_fee_per_gas);
      const double adjustment = gas_adjustments[chain];
      // A base fee of 25.0 gwei with an adjustment of 2.0 gives a price of 27.0. The ceiling is
      // compared with this sum, not with the bare base fee.
      price = base_fee + adjustment;
      if (log) {
        logger.info("{} Gas: {} ({}, {}){}", chain.name(), number_text(*price),
                    number_text(base_fee), number_text(adjustment),
                    is_gas_too_expensive(chain) ? " MAX_GWEI EXCEEDED!" : "");
      }
    }
    // An unknown price leaves the context without one, so nothing can be sent with it.
    chain_data.gas_price = price ? GasPrice(*price) : GasPrice(FeeMarketGasPrice{});
    chain_data.tx_timeout = root_config.get_chain_tx_timeout_seconds();
  } catch (const std::exception& error) {
    _report(error);
  }
}

bool Bot::is_gas_too_expensive(Chain chain) const {
  const auto found = gas_prices.find(chain);
  // A price that could not be read this pass holds transactions back like a dear one.
  if (found == gas_prices.end() || !found->second) return true;
  // A price equal to the ceiling still passes: with a ceiling of 100.0, 100.0 is accepted and
  // 100.5 is not.
  return *found->second > root_config.get_gas_config().get_max_gwei(chain);
}

GasState Bot::get_gas_state(std::string_view wallet_address, Chain chain) const {
  const WalletEntry* entry = wallets.find(wallet_address);
  if (entry == nullptr) {
    throw support::KeyError(fmt::format("Wallet {} is not loaded", wallet_address));
  }
  // make_wallet_entry stores a state for each chain, so at() finds one for an entry built there;
  // it would throw for a missing chain rather than invent a state.
  return entry->gas_state.at(chain);
}

bool Bot::got_gas(std::string_view wallet_address, Chain chain) const {
  // The price is tested first, so with a dear or unknown price the answer is false even for a
  // wallet that is not loaded. Only with an acceptable price does such a wallet raise the
  // KeyError.
  return !is_gas_too_expensive(chain) && get_gas_state(wallet_address, chain) != GasState::EMPTY;
}

// transaction_delay is one member shared by the wallets in turn, so this must run before each
// wallet's work or the previous wallet's delay would still apply.
void Bot::_init_per_wallet_loop(const std::string& wallet_address) {
  const auto section = get_bot_config(wallet_address);
  transaction_delay = section.get_transaction_delay();
  _check_gas(wallet_address, get_chain_data_dict(wallet_address), section.get_webhook_url());
}

// Compares each realm's fresh balance with the state remembered in the wallet's entry, which
// got_gas reads later in the pass. _load_wallets keeps the entries of wallets it already has, so
// the states last from pass to pass.
void Bot::_check_gas(const std::string& wallet_address,
                     const std::map<Chain, ChainData>& chain_data_dict,
                     const std::optional<std::string>& webhook_url) {
  WalletEntry* entry = wallets.find(wallet_address);
  if (entry == nullptr) {
    throw support::KeyError(fmt::format("Wallet {} is not loaded", wallet_address));
  }
  for (const auto& member : Realms::members()) {
    const Chain chain = member.realm.chain();
    const ChainData& context = chain_data_dict.at(chain);
    const std::string address = context.user_address ? context.user_address->checksum() : "";
    const std::string_view token = chain.gas_token_name();
    const double balance = member.realm.get_gas_balance(address);
    const std::string balance_text = support::py::repr(balance);
    logger.info("{} Gas Balance: {}", token, balance_text);

    GasState& state = entry->gas_state[chain];
    const GasState now = gas_state_of(balance);
    // A message goes out on each change into LOW or EMPTY, never again while it lasts.
    if (now == state || now == GasState::OK) {
      state = now;
      continue;
    }
    // Stored before the message goes out, so a failed send is not repeated on the next pass.
    state = now;
    const std::string msg =
        now == GasState::EMPTY
            ? fmt::format("ERROR: NO GAS, {} balance {} ({}), pausing {} transactions", token,
                          balance_text, address.substr(0, 12), chain.name())
            : fmt::format("WARNING: Low gas, {} balance {} ({})", token, balance_text,
                          address.substr(0, 12));
    logger.warning("{}", msg);
    send_msg(msg, webhook_url);
  }
}

}  // namespace qel
