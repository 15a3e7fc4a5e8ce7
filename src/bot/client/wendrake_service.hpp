#pragma once
/// The product's web service as the console client uses it: sign-in, the wallet key, the bot
/// configuration, the error log and quest results.

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bot/quests/quest_result.hpp"
#include "support/secret.hpp"
#include "support/settings.hpp"

namespace qel {
class ServerSession;
}

namespace qel::client {

/// An error text that the service answered with in place of what was asked.
struct ServiceRefusal {
  std::string text;

  /// The text blames the password: the saved login must be forgotten.
  [[nodiscard]] bool names_password() const noexcept {
    return text.find("Password") != std::string::npos;
  }
};

/// One configuration reply: the whole reply is the tree's root.
struct ServiceConfiguration {
  nlohmann::ordered_json tree;
  /// The service's "pause" flag: the pass does no work.
  bool paused = false;
};

/// The service's base address: the setting `service.base_url` (HTTPS), or with `local` the
/// setting `service.local_url` (the development service). Either must end in "/"; a missing
/// or unfit setting is a SettingError naming it.
[[nodiscard]] std::string service_base_url(const support::Settings& settings, bool local);

/// The client's requests, each over one signed-in session that tries twice and signs in
/// afresh after a failed try. Paths are appended to the base address.
class WendrakeService {
 public:
  /// The request time-out is the settings' web-service time-out. The version must be 40
  /// lowercase hex digits (it is put into a request path); a ValueError otherwise.
  WendrakeService(std::string base_url, std::string user, support::Secret password,
                  std::string version);
  WendrakeService(std::string base_url, std::string user, support::Secret password,
                  std::string version, std::chrono::milliseconds timeout);
  ~WendrakeService();
  WendrakeService(const WendrakeService&) = delete;
  WendrakeService& operator=(const WendrakeService&) = delete;

  [[nodiscard]] const std::string& base_url() const noexcept { return base_url_; }
  [[nodiscard]] const std::string& user() const noexcept { return user_; }
  [[nodiscard]] const std::string& version() const noexcept { return version_; }

  /// Opens the session by the sign-in form; false when the service refused it. Errors
  /// reaching the service are raised.
  bool sign_in();

  /// GET "wendrake/key/": the key that seals the wallet keys ("key"), or the service's
  /// "error". No reply after both tries is a ConnectionError; a reply that is not a JSON
  /// object holding either text is a ValueError.
  [[nodiscard]] std::variant<support::Secret, ServiceRefusal> fetch_wallet_key();

  /// GET "wendrake/config/<version>/": the configuration, or the service's "error" (which
  /// wins over "pause"). No reply is a ConnectionError; a reply that is not a JSON object, or
  /// a "pause" that is not a flag, is a ValueError.
  [[nodiscard]] std::variant<ServiceConfiguration, ServiceRefusal> fetch_configuration();

  /// POST "wendrake/logs/" with "level" "exception", "type" the error's kind, "msg" the trace
  /// text and "user". True when the service answered at all; what it answered is not read.
  bool post_error(std::string_view kind, std::string_view trace_text);

  /// POST "oracle/quest/" with the one field "rewards": the JSON text {"list": [...]} of the
  /// results' text-keyed forms, in order. True only for a reply with status 200.
  [[nodiscard]] bool post_quest_results(std::span<const quests::QuestResult> results);

 private:
  std::string base_url_;
  std::string user_;
  std::string version_;
  std::unique_ptr<ServerSession> session_;
};

}  // namespace qel::client
