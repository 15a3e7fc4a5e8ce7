// The quest bot's set-up: its quest cores, settings, rewards writers, the start and shutdown
// notices and the warnings sent once.

#include "bot/quest_bot/quest_bot.hpp"

#include <fmt/format.h>

#include "bot/client/client_files.hpp"
#include "bot/quests/v3.hpp"

namespace qel {

const std::array<const quests::QuestCore*, 2>& QuestBot::quest_cores() {
  // Built on the first call and shared by every bot; the array holds plain pointers to the cores
  // and does not own them.
  static const std::array<const quests::QuestCore*, 2> cores = {&quests::SdQuestInterfaceV3::get(),
                                                                &quests::CvQuestInterfaceV3::get()};
  return cores;
}

// The profits_filename parameter has been moved from by the time sell_feature is built, hence
// this-> to reach the member. That member must stay declared before sell_feature, since members
// are initialised in declaration order.
QuestBot::QuestBot(std::filesystem::path account_config_filename,
                   std::filesystem::path bot_config_filename,
                   std::optional<std::filesystem::path> rewards_filename,
                   std::optional<std::filesystem::path> profits_filename,
                   std::optional<std::string> bot_config_sheet_id)
    : Bot("QuestBot", std::move(account_config_filename), std::move(bot_config_filename),
          std::move(bot_config_sheet_id)),
      quest_selector(logger),
      rewards_filename(std::move(rewards_filename)),
      profits_filename(std::move(profits_filename)),
      sell_feature(this->profits_filename, this) {}

QuestBotConfig QuestBot::get_bot_config(std::string_view wallet_address) const {
  return QuestBotConfig(Bot::get_bot_config(wallet_address));
}

void QuestBot::_run_loop_setup() {
  if (!rewards_filename) return;
  for (const auto& wallet : get_wallet_addresses()) {
    // A wallet that already has a writer keeps it, so running the set-up again only adds writers
    // for new wallets.
    if (rewards_writer.contains(wallet)) continue;
    rewards_writer.emplace(
        wallet, std::make_unique<CsvFileWriter>(
                    client::wallet_file_name(*rewards_filename, wallet), /*delete_existing=*/false,
                    std::vector<CsvRow>{quests::QuestResult::column_headers()}));
  }
}

void QuestBot::announce_start(const std::optional<std::string>& webhook) {
  // The flag is set only after the message is sent, so if sending throws, the next call tries
  // again and no shutdown notice is due yet.
  if (atexit_registered) return;
  send_msg("Wendrake started!", webhook);
  // The notice at the end goes where this one went, whatever later settings say.
  shutdown_webhook_ = webhook;
  atexit_registered = true;
}

void QuestBot::send_shutdown_notice() {
  if (!atexit_registered || shutdown_sent_) return;
  // Marked before sending, so a second shutdown path cannot repeat the notice, even if the first
  // send throws.
  shutdown_sent_ = true;
  _on_shutdown(shutdown_webhook_);
}

void QuestBot::_on_shutdown(const std::optional<std::string>& webhook) {
  send_msg("Wendrake shutdown!", webhook);
}

void QuestBot::send_once(std::string_view text, const std::optional<std::string>& webhook) {
  // add both records the text and tells whether it was new; clear_warning lets the same text go
  // out again.
  if (warnings.add(text)) send_msg(text, webhook);
}

// Turns a missing context into a KeyError naming the wallet and chain, so callers can use the
// reference without a null check.
ChainData& QuestBot::chain_data_of(const WalletPass& pass, Chain chain) {
  ChainData* context = get_chain_data(pass.wallet, chain);
  if (context == nullptr) {
    throw support::KeyError(fmt::format("Wallet {} has no {} context", pass.wallet, chain.name()));
  }
  return *context;
}

}  // namespace qel
