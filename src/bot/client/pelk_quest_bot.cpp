/*
 * Connects the framework's overridable hooks to PelkClient. Wallets and configuration flow in from
 * the client through the two load hooks, while errors and quest results flow out through
 * process_exception and _write_quest_rewards. In both outgoing hooks the framework's own handling
 * runs first, and the service is contacted afterwards.
 */
#include "bot/client/pelk_quest_bot.hpp"

#include <nlohmann/json.hpp>

#include "bot/client/wendrake_service.hpp"
#include "bot/quest_bot/quest_result_list.hpp"
#include "support/settings.hpp"

namespace qel::client {
namespace {

// Moves the user, password and addresses out of `setup` but copies account_file. No time-out is
// passed, so the service's default holds.
ClientSetup client_setup(PelkBotSetup& setup) {
  std::string base_url = setup.base_url ? std::move(*setup.base_url)
                                        : service_base_url(support::settings(), /*local=*/true);
  return ClientSetup{setup.account_file,
                     std::move(setup.user),
                     std::move(setup.password),
                     std::move(setup.version),
                     std::move(base_url),
                     std::move(setup.saved_login_file),
                     std::nullopt};
}

}  // namespace

// The base class is built first: it reads its paths from `setup` before client_setup moves parts
// out, and it supplies the `logger` that the client receives.
PelkQuestBot::PelkQuestBot(PelkBotSetup setup)
    : QuestBot(setup.account_file, /*bot_config_filename=*/{}, setup.rewards_file,
               setup.profits_file),
      client_(client_setup(setup), logger, nullptr) {}

nlohmann::ordered_json PelkQuestBot::_load_data_file() {
  const AccountKeys keys = client_.load_wallets();
  // The framework takes the wallets as JSON and wipes the key texts once it has loaded them.
  nlohmann::ordered_json wallets = nlohmann::ordered_json::object();
  for (const auto& wallet : keys.wallets) {
    wallets[wallet.address] = std::string(wallet.private_key.reveal());
  }
  return {{"wallets", std::move(wallets)}};
}

void PelkQuestBot::_load_config() { _set_root_config(client_.load_configuration()); }

bool PelkQuestBot::process_exception(const std::exception& exception,
                                     std::string_view traceback_text, int indent) {
  // An empty trace becomes "none", so the logged text gets no dangling " traceback:" heading.
  const std::optional<std::string_view> trace =
      traceback_text.empty() ? std::nullopt : std::optional<std::string_view>(traceback_text);
  // The logged text carries the user name; the service gets the bare trace.
  if (!Bot::process_exception(exception, client_.logged_error_text(trace), indent)) {
    client_.report_error(exception, trace);
  }
  return true;
}

void PelkQuestBot::_write_quest_rewards(CsvFileWriter& rewards_writer,
                                        const QuestRewardResults& results) {
  QuestBot::_write_quest_rewards(rewards_writer, results);
  // The pointer form of the cast gives null for another kind of results, which are then written to
  // the CSV but not posted.
  if (const auto* list = dynamic_cast<const QuestResultList*>(&results)) {
    (void)client_.post_quest_results(list->results());
  }
}

}  // namespace qel::client
