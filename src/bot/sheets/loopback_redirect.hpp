#pragma once
/// The local end of an installed application's sign-in: a one-shot HTTP listener on a free
/// loopback port that the browser comes back to with the authorisation server's answer.

#include <chrono>
#include <string>

#include "support/http.hpp"

namespace qel::google {

/// Listens on 127.0.0.1 from construction to destruction. A visit to its address without a
/// query is sent on (302) to the authorisation page, so the line printed for the user holds
/// no query; the first visit whose query carries "code" or "error" is the answer. Other
/// visits get a 404 and the wait goes on.
class LoopbackRedirect {
 public:
  /// Throws ConnectionError when no port can be had.
  LoopbackRedirect();
  ~LoopbackRedirect();
  LoopbackRedirect(const LoopbackRedirect&) = delete;
  LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

  [[nodiscard]] int port() const noexcept { return port_; }
  /// "http://127.0.0.1:<port>/": the redirect address of the sign-in and the one to open.
  [[nodiscard]] std::string url() const;

  /// Serves visits until the answer comes; its query parameters, decoded. A TimeoutError
  /// when none came in time.
  [[nodiscard]] support::http::Pairs wait_for_answer(const std::string& authorization_url,
                                                     std::chrono::milliseconds timeout);

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace qel::google
