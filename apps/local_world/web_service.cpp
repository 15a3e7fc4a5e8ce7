/*
 * Serves the web service's pages from a local HTTP stub and keeps what the client posts for later
 * reading. Requests reach route() through the stub's fallback: signing in, signing out and the
 * home page need no session, while the pages after them need the session cookie, and posts the
 * CSRF token as well. A client therefore fetches the form for the token, posts it back with the
 * login, and carries both cookies from then on. One mutex guards the state that the request
 * handler shares with the setters and getters.
 */
#include "web_service.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "support/fernet.hpp"
#include "support/pytext.hpp"

namespace world {
namespace {

using Json = nlohmann::ordered_json;

// A random token for cookies: a fresh Fernet key is 44 characters of random URL-safe text.
std::string random_token() {
  // Taking off the "=" padding leaves 43 characters and no "=" inside the cookie's value.
  std::string text(support::fernet::generate_key().reveal());
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// A path not known here is counted under its method and path, such as "GET /other/", so an
// unexpected request shows up in the counts by itself.
std::string kind_of(const test::RecordedRequest& request) {
  const std::string& path = request.path;
  if (path == "/accounts/login/") return request.method == "GET" ? "sign-in form" : "sign-in";
  if (path == "/accounts/logout/") return "sign-out";
  if (path == "/") return "home page";
  if (path == "/wendrake/key/") return "wallet key";
  if (path.rfind("/wendrake/config/", 0) == 0) return "configuration";
  if (path == "/wendrake/logs/") return "error log";
  if (path == "/oracle/quest/") return "quest results";
  return request.method + " " + path;
}

}  // namespace

WebService::WebService(std::string user, support::Secret password, support::Secret wallet_key,
                       Json configuration, const test::StubConnections& connections)
    : user_(std::move(user)),
      password_(std::move(password)),
      wallet_key_(std::move(wallet_key)),
      csrf_token_(random_token()),
      configuration_(std::move(configuration)),
      stub_(connections) {
  // The handler holds `this`, which stays valid because the mutex member keeps the object from
  // being copied or moved. The stub is the last member declared, so it is built after the state
  // the handler uses and destroyed before it.
  stub_.fallback([this](const test::RecordedRequest& request) { return route(request); });
}

void WebService::set_quest_results_status(int status) {
  const std::lock_guard lock(mutex_);
  quest_results_status_ = status;
}
void WebService::set_pause(bool pause) {
  const std::lock_guard lock(mutex_);
  pause_ = pause;
}
void WebService::set_error(std::string text) {
  const std::lock_guard lock(mutex_);
  error_ = std::move(text);
}

void WebService::add_unknown_wallets(std::size_t count) {
  const std::lock_guard lock(mutex_);
  Json wallets = Json::object();
  // Appended without the map's look-up, which is linear per key: the addresses are distinct.
  auto& members = wallets.get_ref<Json::object_t&>();
  members.reserve(count + configuration_["wallets"].size());
  for (std::size_t i = 0; i < count; ++i) {
    // The addresses count up from 1: the first is "0x", 39 zeros and a 1.
    members.emplace_back(fmt::format("0x{:040x}", i + 1), Json{{"QuestBot", Json::object()}});
  }
  for (auto& [address, entry] : configuration_["wallets"].items()) {
    members.emplace_back(address, entry);
  }
  // Replaced only after the configured wallets have been copied behind the new ones, as this
  // assignment drops the object they were read from.
  configuration_["wallets"] = std::move(wallets);
}

// Takes the mutex itself, so a caller must not already hold it: std::mutex is not recursive.
bool WebService::signed_in(const test::RecordedRequest& request) const {
  const auto session = request.cookie("sessionid");
  const std::lock_guard lock(mutex_);
  return session && sessions_.count(*session) > 0;
}

// The cookie and the form field must both equal the token; a missing one is an empty optional and
// compares unequal. The token does not change after construction, so no lock is needed.
bool WebService::csrf_ok(const test::RecordedRequest& request) const {
  return request.cookie("csrftoken") == csrf_token_ &&
         request.field("csrfmiddlewaretoken") == csrf_token_;
}

test::StubReply WebService::sign_in(const test::RecordedRequest& request) {
  const auto password = request.field("password");
  // A wrong name, a wrong or missing password and a failed token check all end in the same 403
  // page.
  const bool accepted = request.field("login") == user_ && password &&
                        password_.equals(*password) && csrf_ok(request);
  if (!accepted) return test::StubReply::html("<p>The user name or password is wrong.</p>", 403);
  const std::string session = random_token();
  {
    const std::lock_guard lock(mutex_);
    // Each accepted sign-in adds a session; earlier ones stay valid until they are signed out.
    sessions_.insert(session);
    ++sign_ins_;
  }
  return test::StubReply::redirect("/").with_cookie("sessionid", session);
}

test::StubReply WebService::route(const test::RecordedRequest& request) {
  const std::string& path = request.path;
  if (path == "/accounts/login/") {
    if (request.method == "POST") return sign_in(request);
    return test::StubReply::html(
               "<form method=\"post\"><input name=\"login\"><input name=\"password\" "
               "type=\"password\"></form>")
        .with_cookie("csrftoken", csrf_token_);
  }
  if (path == "/accounts/logout/") {
    if (const auto session = request.cookie("sessionid")) {
      const std::lock_guard lock(mutex_);
      sessions_.erase(*session);
    }
    return test::StubReply::redirect("/");
  }
  if (path == "/" && request.method == "GET") return test::StubReply::html("<p>Welcome</p>");
  // Placed ahead of the page look-up, so without a session even an unknown path gives 401 and not
  // 404.
  if (!signed_in(request)) return test::StubReply::text("not signed in", 401);

  if (path == "/wendrake/key/" && request.method == "GET") {
    return test::StubReply::json(
        support::py::dumps(Json{{"key", std::string(wallet_key_.reveal())}}));
  }
  if (path.rfind("/wendrake/config/", 0) == 0 && request.method == "GET") {
    const std::lock_guard lock(mutex_);
    // The reply is a copy, so "error" and "pause" do not enter the stored configuration, and a
    // setter's change shows from the next request on.
    Json reply = configuration_;
    reply["error"] = error_;
    reply["pause"] = pause_;
    ++configurations_;
    return test::StubReply::json(support::py::dumps(reply));
  }
  if (request.method != "POST") return test::StubReply::text("no such page", 404);
  if (!csrf_ok(request)) return test::StubReply::text("CSRF verification failed", 403);
  if (path == "/wendrake/logs/") {
    const std::lock_guard lock(mutex_);
    errors_.push_back({request.field("level").value_or(""), request.field("type").value_or(""),
                       request.field("user").value_or(""), request.field("msg").value_or("")});
    return test::StubReply::json("{}");
  }
  if (path == "/oracle/quest/") {
    const auto rewards = request.field("rewards");
    // A missing field gives a null value and broken JSON a discarded one; neither is an object, so
    // both end in the 400 below.
    const Json posted = rewards ? Json::parse(*rewards, nullptr, false) : Json();
    if (!posted.is_object() || !posted.contains("list") || !posted["list"].is_array()) {
      return test::StubReply::text("rewards must be {\"list\": [...]}", 400);
    }
    const std::lock_guard lock(mutex_);
    // The list is kept whatever status is set, so quest_results() also holds posts that the client
    // was told had failed.
    quest_results_.push_back(posted["list"]);
    return test::StubReply::json("{}", quest_results_status_);
  }
  return test::StubReply::text("no such page", 404);
}

std::vector<Json> WebService::quest_results() const {
  const std::lock_guard lock(mutex_);
  return quest_results_;
}

std::vector<PostedError> WebService::errors() const {
  const std::lock_guard lock(mutex_);
  return errors_;
}

std::size_t WebService::sign_ins() const {
  const std::lock_guard lock(mutex_);
  return sign_ins_;
}

std::size_t WebService::configurations_served() const {
  const std::lock_guard lock(mutex_);
  return configurations_;
}

// Counted from the stub's own record at each call, with the kinds in the order they first
// appeared.
std::vector<std::pair<std::string, std::size_t>> WebService::requests_by_kind() const {
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const auto& request : stub_.requests()) {
    const std::string kind = kind_of(request);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& entry) { return entry.first == kind; });
    if (found == counts.end()) {
      counts.emplace_back(kind, 1);
    } else {
      ++found->second;
    }
  }
  return counts;
}

}  // namespace world
