/*
 * Sends the client's requests over one ServerSession and turns the replies into typed results.
 * Both fetch methods take the same path: the reply must parse to a JSON object, an error text in
 * it is returned as a ServiceRefusal, and only then are the wanted fields read. A refusal is
 * therefore an ordinary return value, while a missing or malformed reply is thrown. The post
 * methods report their outcome as a bool. The base address is checked separately by
 * service_base_url, before a service object is built from it.
 */
#include "bot/client/wendrake_service.hpp"

#include <fmt/core.h>

#include "bot/client/version.hpp"
#include "common/services/server_session.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel::client {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kKeyPath = "wendrake/key/";
constexpr std::string_view kConfigPath = "wendrake/config/";
constexpr std::string_view kLogsPath = "wendrake/logs/";
constexpr std::string_view kQuestResultsPath = "oracle/quest/";

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() + 3 && url.substr(0, scheme.size()) == scheme &&
         url.substr(scheme.size(), 3) == "://";
}

std::string what_was_asked(std::string_view path) {
  return "the service's reply to " + std::string(path);
}

// The reply's body as a JSON object; ValueError otherwise, naming the request.
Json reply_object(const std::optional<support::http::Reply>& reply, std::string_view path,
                  const std::string& base_url) {
  if (!reply) {
    throw support::ConnectionError(fmt::format("No reply from {} to {} after two tries",
                                               support::http::redact_url(base_url), path));
  }
  Json body;
  try {
    body = support::parse_json(reply->body);
  } catch (const support::JsonTextError& error) {
    throw support::ValueError(fmt::format("{} (status {}) is not JSON: {}", what_was_asked(path),
                                          reply->status, error.reason()));
  }
  // The status is quoted in errors but not tested: an object sent with a failure status still
  // passes, so that its error text can reach refusal_in.
  if (!body.is_object()) {
    throw support::ValueError(
        fmt::format("{} (status {}) is not a JSON object", what_was_asked(path), reply->status));
  }
  return body;
}

// The "error" text of a reply, when it holds one that is not empty (a JSON null, false or ""
// holds none, as Python's truth test reads it).
std::optional<ServiceRefusal> refusal_in(const Json& body) {
  const auto found = body.find("error");
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (found->is_string()) {
    if (found->get_ref<const std::string&>().empty()) return std::nullopt;
    return ServiceRefusal{found->get<std::string>()};
  }
  if (found->is_boolean() && !found->get<bool>()) return std::nullopt;
  // A value of another kind still refuses, with its JSON text as the reason: an "error" of 17
  // gives the text "17".
  return ServiceRefusal{support::py::dumps(*found)};
}

// A flag of the service: a JSON flag, or a text that names one (the service may write them
// as text); anything else is refused rather than guessed.
bool service_flag(const Json& body, std::string_view key) {
  const auto found = body.find(key);
  // An absent or null flag reads as off, so a configuration without "pause" lets the pass work.
  if (found == body.end() || found->is_null()) return false;
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_string()) {
    const auto& text = found->get_ref<const std::string&>();
    if (text == "True" || text == "true" || text == "1") return true;
    if (text == "False" || text == "false" || text == "0") return false;
  }
  // Reached by texts outside the two lists and by other JSON kinds. The number 1 is refused
  // although the text "1" is accepted.
  throw support::ValueError(
      fmt::format("The service's \"{}\" is not a flag: {}", key, support::py::dumps(*found)));
}

std::string checked_version(std::string version) {
  if (!is_version_identifier(version)) {
    throw support::ValueError("The client's version must be 40 lowercase hexadecimal digits");
  }
  return version;
}

}  // namespace

std::string service_base_url(const support::Settings& settings, bool local) {
  const std::string_view key = local ? "service.local_url" : "service.base_url";
  std::string url = settings.text(key);
  const bool scheme_ok = local
                             ? (starts_with_scheme(url, "http") || starts_with_scheme(url, "https"))
                             : starts_with_scheme(url, "https");
  if (!scheme_ok || url.back() != '/') {
    throw support::SettingError(fmt::format(
        "The setting {} in {} must be an {} address ending in \"/\" (it is {})", key,
        settings.source(), local ? "http or https" : "https", support::http::redact_url(url)));
  }
  return url;
}

// Members are initialised in the order the class declares them, so session_ must stay last: it is
// built from base_url_ and user_ after the arguments were moved into them. An unfit version throws
// before a session is made.
WendrakeService::WendrakeService(std::string base_url, std::string user, support::Secret password,
                                 std::string version)
    : base_url_(std::move(base_url)),
      user_(std::move(user)),
      version_(checked_version(std::move(version))),
      session_(std::make_unique<ServerSession>(base_url_, user_, std::move(password))) {}

WendrakeService::WendrakeService(std::string base_url, std::string user, support::Secret password,
                                 std::string version, std::chrono::milliseconds timeout)
    : base_url_(std::move(base_url)),
      user_(std::move(user)),
      version_(checked_version(std::move(version))),
      session_(std::make_unique<ServerSession>(base_url_, user_, std::move(password), timeout)) {}

// Defined here, where ServerSession is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
WendrakeService::~WendrakeService() = default;

bool WendrakeService::sign_in() { return session_->create(); }

std::variant<support::Secret, ServiceRefusal> WendrakeService::fetch_wallet_key() {
  auto reply = session_->get(kKeyPath);
  std::optional<support::WipeOnExit> wipe_body;
  // The body carries the sealing key as text. wipe_body is declared after reply and so is
  // destroyed before it, on return and on a throw alike, while the body still exists.
  if (reply) wipe_body.emplace(reply->body);
  Json body = reply_object(reply, kKeyPath, base_url_);
  if (auto refusal = refusal_in(body)) return *std::move(refusal);
  const auto key = body.find("key");
  if (key == body.end() || !key->is_string()) {
    throw support::ValueError(
        fmt::format("{} holds neither an \"error\" nor a \"key\" text", what_was_asked(kKeyPath)));
  }
  // Taken by reference so that the wipe below overwrites the parsed tree's own text and not a
  // copy. The Secret must be made before that wipe.
  auto& text = key->get_ref<std::string&>();
  support::Secret sealing_key(text);
  support::secure_wipe(text.data(), text.size());
  return sealing_key;
}

std::variant<ServiceConfiguration, ServiceRefusal> WendrakeService::fetch_configuration() {
  const std::string path = std::string(kConfigPath) + version_ + "/";
  Json body = reply_object(session_->get(path), path, base_url_);
  if (auto refusal = refusal_in(body)) return *std::move(refusal);
  // Read before the return statement, because body is moved into the result there and could no
  // longer be searched.
  const bool paused = service_flag(body, "pause");
  return ServiceConfiguration{std::move(body), paused};
}

bool WendrakeService::post_error(std::string_view kind, std::string_view trace_text) {
  return session_
      ->post(kLogsPath, {{"level", "exception"},
                         {"type", std::string(kind)},
                         {"msg", std::string(trace_text)},
                         {"user", user_}})
      .has_value();
}

bool WendrakeService::post_quest_results(std::span<const quests::QuestResult> results) {
  Json list = Json::array();
  for (const auto& result : results) list.push_back(result.to_dict());
  // The list is sent as JSON text inside a single field. With no results the request is still
  // made, with an empty list.
  const std::string rewards = support::py::dumps(Json{{"list", std::move(list)}});
  const auto reply = session_->post(kQuestResultsPath, {{"rewards", rewards}});
  // A missing reply gives false without its status being read.
  return reply && reply->status == 200;
}

}  // namespace qel::client
