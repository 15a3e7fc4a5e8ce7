#pragma once
/// HTTP(S) client: cookie sessions, form and JSON posts, bounded time-outs, redirect control.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.hpp"

namespace support::http {

/// Name/value pairs in the order given; names may repeat (headers, form fields, query params).
using Pairs = std::vector<std::pair<std::string, std::string>>;

/// What a request waits at most when nobody says otherwise: connect and reply together.
inline constexpr std::chrono::milliseconds default_timeout{30'000};

/// How many redirects one request follows before it fails.
inline constexpr int max_redirects = 10;

/// The longest reply body a request reads when it names no limit of its own.
inline constexpr std::size_t default_max_body = std::size_t{8} << 20;

/// The most header bytes one reply (its interim replies included) may send.
inline constexpr std::size_t max_header_bytes = std::size_t{256} << 10;

/// Where a redirect chain may go. Origin means scheme, host and port. Once a chain leaves the
/// request's origin it carries no credential: no cookie of the session (the jar is neither
/// read nor filled), no header of the caller but Content-Type and Accept, no body.
enum class Redirects {
  follow,       ///< follow http/https redirects, except one that would carry the request's
                ///< body (307, 308) to another origin: that one is returned. A request that
                ///< carries a secret fails instead of going to another origin at all.
  same_origin,  ///< follow only to the same scheme, host and port; otherwise return the redirect
  none,         ///< return the first reply; its `location()` names the target
};

/// Per-request choices; the defaults suit most calls. Chain the setters:
/// `RequestOptions().with_header("Referer", form).with_redirects(Redirects::same_origin)`.
struct RequestOptions {
  /// Overrides the session's time-out for this request (the whole redirect chain included).
  std::optional<std::chrono::milliseconds> timeout;
  /// Extra headers (e.g. "Referer"); a header named here replaces the client's own.
  Pairs headers;
  Redirects redirects = Redirects::follow;
  /// A reply body (after decompression) longer than this fails the request with a ValueError
  /// as soon as it is exceeded, so that a hostile peer cannot fill the memory. None means
  /// `default_max_body`.
  std::optional<std::size_t> max_body;
  /// The address or the body carries a key, token or password. A credential header (see
  /// is_credential_header) or user info in the address marks a request so by itself.
  bool carries_secret = false;
  /// The request only reads, so that sending it twice does no harm. libcurl sends a request
  /// again on its own when a kept-alive connection dies before any reply came; a request
  /// that changes something must not arrive twice, so it goes on a new connection, which
  /// libcurl never sends again. GET and HEAD read without saying so; every other request
  /// (a JSON-RPC or GraphQL read is a POST) changes something unless it says this.
  bool read_only = false;

  RequestOptions& with_timeout(std::chrono::milliseconds wait) {
    timeout = wait;
    return *this;
  }
  RequestOptions& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  RequestOptions& with_redirects(Redirects policy) {
    redirects = policy;
    return *this;
  }
  RequestOptions& with_max_body(std::size_t bytes) {
    max_body = bytes;
    return *this;
  }
  RequestOptions& with_secret() {
    carries_secret = true;
    return *this;
  }
  RequestOptions& as_read() {
    read_only = true;
    return *this;
  }
};

/// Whether a session keeps a cookie jar.
enum class Cookies {
  kept,  ///< a jar of the session's own, on connections the session keeps to itself
  none,  ///< no cookie is kept; the connections are drawn from, and go back to, the pool that
         ///< the whole process shares, so that they outlive the session
};

/// A request body with its media type.
struct Body {
  std::string data;
  std::string content_type;
};

/// The reply of the last request of a redirect chain. Any status is a reply.
struct Reply {
  int status = 0;
  std::string reason;  ///< the status line's reason phrase ("Not Found"), may be empty
  std::string body;
  Pairs headers;    ///< the final reply's headers in arrival order
  std::string url;  ///< the address that gave this reply (after redirects)

  /// The first header of that name (case-insensitive), or none.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  /// The absolute target of a redirect that was not followed; empty otherwise.
  [[nodiscard]] std::string location() const;
  /// True for 2xx statuses.
  [[nodiscard]] bool ok() const noexcept { return status >= 200 && status < 300; }
  /// Throws HttpError carrying the status for 4xx and 5xx replies.
  void raise_for_status() const;
  /// The body parsed as JSON within the limits; a ValueError naming the address otherwise.
  [[nodiscard]] nlohmann::ordered_json json(const JsonLimits& limits = {}) const;
};

/// A sequence of requests sharing a cookie jar and kept-alive connections (see Cookies).
/// Reads reuse a kept-alive connection; a request that changes something goes on a new one
/// (see RequestOptions::read_only).
///
/// One thread at a time may use a session; separate sessions run in parallel.
/// Failures to reach the peer throw ConnectionError, running out of time TimeoutError,
/// an unusable address ValueError. Error texts name the address as `redact_url` gives it.
class Session {
 public:
  /// Throws ValueError for a time-out that is not positive.
  explicit Session(std::chrono::milliseconds timeout = default_timeout,
                   Cookies cookies = Cookies::kept);
  ~Session();
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Reply get(const std::string& url, const RequestOptions& options = {});
  /// POST of url-encoded form fields.
  Reply post_form(const std::string& url, const Pairs& fields, const RequestOptions& options = {});
  /// POST of a JSON text as it is given.
  Reply post_json(const std::string& url, std::string json_text,
                  const RequestOptions& options = {});
  /// Any method ("PUT", "DELETE", "HEAD", ...; sent in upper case), with a body when it has
  /// data or a type.
  Reply request(std::string_view method, const std::string& url, const Body& body = {},
                const RequestOptions& options = {});

  /// The value of the jar's cookie of that name (any domain), or none (always, without a jar).
  [[nodiscard]] std::optional<std::string> cookie(std::string_view name) const;
  /// Forgets every cookie.
  void clear_cookies();

  [[nodiscard]] std::chrono::milliseconds timeout() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// One-shot requests on a session without cookies (connections from the shared pool).
/// Time-out: the options' or the default.
Reply get(const std::string& url, const RequestOptions& options = {});
Reply post_form(const std::string& url, const Pairs& fields, const RequestOptions& options = {});
Reply post_json(const std::string& url, std::string json_text, const RequestOptions& options = {});

/// What logs and error texts may show of an address: "scheme://host:port" in lower case (the
/// port when the address gives one). User info, path, query and fragment are dropped (keys sit
/// in any of them). Any "@" is taken to end user info, since a password
/// may hold "/", "?", "#" or ":"; a host that cannot be read is shown as "(host hidden)".
[[nodiscard]] std::string redact_url(std::string_view url);

/// True for request headers that carry credentials: Authorization, Proxy-Authorization,
/// Cookie, and any whose name holds "key", "token", "secret", "auth", "pass" or "session"
/// (X-Api-Key, X-Auth-Token, ...), in any case.
[[nodiscard]] bool is_credential_header(std::string_view name);

/// "scheme://host:port" of an absolute http(s) address, in lower case and with the scheme's
/// default port filled in; empty when the text is no such address. Safe for logs.
[[nodiscard]] std::string origin(const std::string& url);

/// True when both are absolute http(s) addresses of the same scheme, host and port.
[[nodiscard]] bool same_origin(const std::string& a, const std::string& b);

/// Form encoding (application/x-www-form-urlencoded): "a=1&b=x+y%26z".
[[nodiscard]] std::string form_encode(const Pairs& fields);

/// The address with the parameters appended as a query string (after "?" or "&").
[[nodiscard]] std::string with_query(std::string_view url, const Pairs& params);

}  // namespace support::http
