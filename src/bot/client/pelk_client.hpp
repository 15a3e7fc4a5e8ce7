#pragma once
/// What the console client's quest bot does in the bot framework's hooks: wallet keys from the
/// sealed account file, the configuration from the service, unexpected errors and quest
/// results posted to the service.

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bot/client/account_file.hpp"
#include "bot/client/private_file.hpp"
#include "bot/client/wendrake_service.hpp"
#include "bot/quests/quest_result.hpp"
#include "support/console.hpp"
#include "support/fernet.hpp"
#include "support/log.hpp"
#include "support/secret.hpp"

namespace qel::client {

/// What the client starts with.
struct ClientSetup {
  std::filesystem::path account_file;
  std::string user;
  support::Secret password;
  std::string version;
  std::string base_url;
  /// Deleted when the service says the password is wrong, so the next start asks again.
  std::filesystem::path saved_login_file;
  /// The settings' web-service time-out when none is given.
  std::optional<std::chrono::milliseconds> timeout;
};

/// The console client's side of its quest bot. Construction signs in and fetches the wallet
/// key; the operations are what the bot's replaced hooks do. Where the client cannot go on it
/// shows why and throws ProgramExit, which the program's entry turns into its exit status.
class PelkClient {
 public:
  /// Signs in and fetches the key that seals the wallet keys. When the service answers with
  /// an error text, the saved-login file is deleted first if the text names "Password"; the
  /// text is logged and ProgramExit(kServiceRefusedStatus) thrown. A service that cannot be
  /// reached, refuses the sign-in or gives no usable key ends the same way with a line
  /// saying so.
  PelkClient(ClientSetup setup, support::Logger logger, support::Console* console = nullptr);
  ~PelkClient();
  PelkClient(const PelkClient&) = delete;
  PelkClient& operator=(const PelkClient&) = delete;

  [[nodiscard]] const std::string& user() const noexcept { return service_->user(); }
  [[nodiscard]] WendrakeService& service() noexcept { return *service_; }

  /// The wallets of the account file with their keys, sealing and rewriting it as needed
  /// (load_account_file). Its errors are raised for the wallet loader, except input that ends
  /// at the key prompt: that shows why and throws ProgramExit(kStoppedStatus).
  [[nodiscard]] AccountKeys load_wallets(const WriteFunction& write = {});

  /// The configuration tree from the service, logging "Reloaded bot configuration from url: "
  /// and the service's address. A "pause" raises support::RuntimePaused; an error text is
  /// logged and throws ProgramExit(kServiceRefusedStatus); an unreadable reply raises its
  /// error for the loop to process.
  [[nodiscard]] nlohmann::ordered_json load_configuration();

  /// The text the framework logs for an error: "User '<name>'", and " traceback:", a line
  /// break and the trace text when there is one.
  [[nodiscard]] std::string logged_error_text(std::optional<std::string_view> trace_text) const;

  /// Posts an error that the framework did not count as handled to the service's log, with
  /// the trace text as it was given (no user prefix). A failed post is written to standard
  /// error and otherwise dropped: reporting must not stop the loop.
  void report_error(const std::exception& error, std::optional<std::string_view> trace_text);

  /// Posts one completed quest's results (after the rows went to the CSV). A refusal, no
  /// reply or an error of the post logs the warning "Failed post quest rewards"; nothing is
  /// retried. True when the service took them.
  bool post_quest_results(std::span<const quests::QuestResult> results);

 private:
  [[noreturn]] void stop(int status, const std::string& reason) const;
  [[nodiscard]] support::Console& console() const;

  std::unique_ptr<WendrakeService> service_;
  std::filesystem::path account_file_;
  std::filesystem::path saved_login_file_;
  support::Logger logger_;
  support::Console* console_;
  std::unique_ptr<support::fernet::Cipher> wallet_cipher_;
};

}  // namespace qel::client
