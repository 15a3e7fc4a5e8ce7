/*
 * Holds the parts of the bot that the loop, gas and wallet code share: construction, lookups by
 * wallet and chain, wallet labels, webhook messages, waits and error logging. The lookups read the
 * configuration tree and the loaded wallets, and answer with an empty map or a null pointer for a
 * wallet that is not loaded. Errors caught elsewhere come through _report to the virtual
 * process_exception, so a subclass changes their handling in one place. The waits go through one
 * stop signal, which lets a stop request end them early.
 */
#include "bot/framework/bot_core.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "common/chain/blockchain.hpp"
#include "common/services/webhook_sender.hpp"

namespace qel {

std::atomic<bool> Bot::debug_{false};

// The logger takes the member through this->bot_name because the parameter of the same name has
// already been moved from. This relies on bot_name being declared before logger in the class.
Bot::Bot(std::string bot_name, std::filesystem::path account_config_filename,
         std::filesystem::path bot_config_filename, std::optional<std::string> bot_config_sheet_id)
    : bot_name(std::move(bot_name)),
      logger(this->bot_name),
      account_config_filename(std::move(account_config_filename)),
      bot_config_filename(std::move(bot_config_filename)),
      bot_config_sheet_id(std::move(bot_config_sheet_id)) {
  // Gives each chain an entry from the start. With no price yet, is_gas_too_expensive answers true
  // until a pass has loaded or read one.
  for (const Chain chain : Chain::all()) {
    gas_prices[chain] = std::nullopt;
    gas_adjustments[chain] = 0.0;
  }
}

std::vector<std::string> Bot::get_wallet_addresses() const {
  return root_config.get_wallet_addresses();
}

// The merge is built anew on each call, so a caller that needs several values should keep the
// result, and changes to it do not reach root_config.
BotConfig Bot::get_bot_config(std::string_view wallet_address) const {
  return root_config.get_merged_bot_config(wallet_address, bot_name);
}

const std::map<Chain, ChainData>& Bot::get_chain_data_dict(std::string_view wallet_address) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::map<Chain, ChainData> none;
  const WalletEntry* entry = wallets.find(wallet_address);
  return entry == nullptr ? none : entry->chain_data;
}

ChainData* Bot::get_chain_data(std::string_view wallet_address, Chain chain) {
  WalletEntry* entry = wallets.find(wallet_address);
  if (entry == nullptr) return nullptr;
  const auto found = entry->chain_data.find(chain);
  return found == entry->chain_data.end() ? nullptr : &found->second;
}

const ChainData* Bot::get_chain_data(std::string_view wallet_address, Chain chain) const {
  return const_cast<Bot*>(this)->get_chain_data(wallet_address, chain);
}

std::string Bot::to_wallet_name(const ChainData& chain_data) {
  // A context without a user address gives a label that ends after the hyphen.
  const std::string address = chain_data.user_address ? chain_data.user_address->checksum() : "";
  return build_wallet_name(chain_data.chain.abbreviation(), address);
}

std::string Bot::build_wallet_name(std::string_view wallet_prefix,
                                   std::string_view wallet_address) {
  // A prefix "CV" and an address starting "0x1234567890ab" give "CV-0x1234567890". A shorter
  // address is taken whole, since substr from 0 does not throw.
  return fmt::format("{}-{}", wallet_prefix, wallet_address.substr(0, 12));
}

void Bot::send_msg(std::string_view msg, const std::optional<std::string>& webhook_url) const {
  if (!webhook_url || webhook_url->empty()) return;
  try {
    DiscordInterface::send_msg_to_channel(*webhook_url, msg);
  } catch (const std::exception& error) {
    logger.warning("Failed to send a webhook message: {}", error.what());
  }
}

// The result is dropped: after a stop request the caller simply carries on to its next stop point,
// which ends the pass.
void Bot::do_transaction_delay() { (void)_wait(transaction_delay); }

bool Bot::_wait(double seconds) { return stop_.sleep_for(std::chrono::duration<double>(seconds)); }

bool Bot::process_exception(const std::exception& exception, std::string_view traceback_text,
                            int indent) {
  const bool handled = support::is_value_error(exception);
  if (handled) {
    // A negative indent is raised to 0 first; converted to an unsigned size it would ask for a
    // huge string.
    logger.info("{}Error: {}", std::string(static_cast<std::size_t>(std::max(indent, 0)), '\t'),
                exception.what());
  }
  // The trace text already holds the error's trace; it is logged once.
  if (!traceback_text.empty()) logger.log(support::LogLevel::error, traceback_text);
  return handled;
}

// Called from catch blocks, so a std::exception thrown by an override of process_exception must
// not escape from here and end the loop.
void Bot::_report(const std::exception& error) {
  try {
    (void)process_exception(error, support::trace_text(error));
  } catch (const std::exception& failure) {
    logger.warning("Failed to process an error: {}", failure.what());
  }
}

void Bot::set_debug(bool value) {
  debug_.store(value);
  Blockchain::set_debug(value);
}

// The loop catches this like other errors: the pass ends before its first wallet and the error
// interval applies.
void Bot::_run_loop_setup() {
  throw support::RuntimeError(fmt::format("{}: _run_loop_setup is not implemented", bot_name));
}

void Bot::_run_per_wallet_loop(const std::string& /*wallet_address*/) {}

void Bot::_write_quest_rewards(CsvFileWriter& rewards_writer, const QuestRewardResults& results) {
  rewards_writer.write_data(results.to_csv_rows());
}

}  // namespace qel
