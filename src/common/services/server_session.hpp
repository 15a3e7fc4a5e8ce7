#pragma once
/// A signed-in cookie session with the web service: form sign-in with its CSRF token, two tries
/// per request.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/http.hpp"
#include "support/secret.hpp"

namespace qel {

/// Talks to the web service under a base address ending in "/" (paths are appended as they
/// are). With a user name and a password it signs in through the service's sign-in form; each
/// request is tried twice, signing in afresh after a failed try. The password is sent only to
/// the base address's own scheme, host and port.
class ServerSession {
 public:
  /// Time-out per request: the settings' web-service time-out.
  explicit ServerSession(std::string host, std::optional<std::string> user = std::nullopt,
                         std::optional<support::Secret> pwd = std::nullopt);
  ServerSession(std::string host, std::optional<std::string> user,
                std::optional<support::Secret> pwd, std::chrono::milliseconds timeout);
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  [[nodiscard]] const std::string& host() const noexcept { return host_; }
  [[nodiscard]] bool is_open() const noexcept { return session_ != nullptr; }

  /// Opens the session and signs in when credentials are set; true when a session is open
  /// afterwards (at once when one already is). A refused sign-in, or a sign-in form that moved
  /// to another site, gives false. Errors while reaching the service are raised.
  bool create();
  /// Signs out and closes the session; nothing when none is open. The session is closed even
  /// when the sign-out request fails (its error is raised).
  void destroy();

  /// GET of host + path; any reply counts, none after two failed tries.
  std::optional<support::http::Reply> get(std::string_view path);
  /// Form POST of host + path with the session's CSRF token; any reply counts, none after two
  /// failed tries.
  std::optional<support::http::Reply> post(std::string_view path, support::http::Pairs fields);

 private:
  template <class Send>
  std::optional<support::http::Reply> with_retries(std::string_view path, Send&& send);
  [[nodiscard]] bool sign_in();

  std::string host_;
  std::optional<std::string> user_;
  std::optional<support::Secret> pwd_;
  bool login_required_ = false;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<support::http::Session> session_;
};

/// Signs in on construction and out on destruction, however the scope ends.
class ServerSessionScope {
 public:
  explicit ServerSessionScope(ServerSession& session) : session_(session) {
    signed_in_ = session_.create();
  }
  ~ServerSessionScope();
  ServerSessionScope(const ServerSessionScope&) = delete;
  ServerSessionScope& operator=(const ServerSessionScope&) = delete;

  /// What create() gave.
  [[nodiscard]] bool signed_in() const noexcept { return signed_in_; }
  [[nodiscard]] ServerSession& session() noexcept { return session_; }

 private:
  ServerSession& session_;
  bool signed_in_ = false;
};

}  // namespace qel
