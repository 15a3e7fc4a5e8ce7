#pragma once
/// The console client's quest bot: the quest bot bound to the product's web service. Wallet
/// keys come from the sealed account file, the configuration from the service on every pass;
/// errors the framework does not count as handled and every completed quest's results are
/// posted to the service.

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bot/client/pelk_client.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "support/secret.hpp"

namespace qel::client {

/// What the console client's bot starts with.
struct PelkBotSetup {
  std::filesystem::path account_file;
  std::filesystem::path rewards_file;
  std::filesystem::path profits_file;
  std::string user;
  support::Secret password;
  std::string version;
  /// The service's base address; none: the local development service of the settings.
  std::optional<std::string> base_url;
  /// Deleted when the service says the password is wrong.
  std::filesystem::path saved_login_file;
};

class PelkQuestBot : public QuestBot {
 public:
  /// Signs in and fetches the wallet-key sealing key; where the service refuses, ProgramExit
  /// with the client's status (see PelkClient).
  explicit PelkQuestBot(PelkBotSetup setup);

  [[nodiscard]] PelkClient& client() noexcept { return client_; }

  /// Logs through the framework with the user name in front and posts what it does not count
  /// as handled; every error counts as handled then.
  bool process_exception(const std::exception& exception, std::string_view traceback_text,
                         int indent = 1) override;

 protected:
  /// The account file's wallets, unsealed (and sealed in the file where they were not).
  [[nodiscard]] nlohmann::ordered_json _load_data_file() override;
  /// The tree from the service; a pause skips the pass, an error text ends the program.
  void _load_config() override;
  /// The client never writes its configuration back.
  void _save_config() override {}
  /// The rows go to the wallet's CSV, then the results to the service.
  void _write_quest_rewards(CsvFileWriter& rewards_writer,
                            const QuestRewardResults& results) override;

 private:
  PelkClient client_;
};

}  // namespace qel::client
