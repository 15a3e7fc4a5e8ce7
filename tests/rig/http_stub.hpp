#pragma once
/// A scripted HTTP server on 127.0.0.1 for tests: replies per method and path, every request kept.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// What the stub answers. Build with the factories and chain the `with_*` setters:
/// `StubReply::json(R"({"ok": true})").with_cookie("csrftoken", "abc")`.
struct StubReply {
  /// A delay that lasts until the stub stops: the request never gets an answer.
  static constexpr std::chrono::milliseconds forever = std::chrono::milliseconds::max();

  int status = 200;
  std::string body;
  std::string content_type = "text/plain";
  Pairs headers;                       ///< extra headers; "Set-Cookie" may appear several times
  std::chrono::milliseconds delay{0};  ///< held this long before answering; cut short on stop
  bool endless = false;  ///< the body never ends: `body` is sent again and again (see endless())

  static StubReply text(std::string body, int status = 200);
  static StubReply json(std::string body, int status = 200);
  static StubReply html(std::string body, int status = 200);
  static StubReply redirect(std::string location, int status = 302);
  /// Never answers (until the stub stops).
  static StubReply stalled();
  /// A 200 whose body never ends: the chunk is sent again and again until the client goes
  /// away or the stub stops (and at most 1 GiB, so that a run is bounded).
  static StubReply endless_body(std::string chunk = std::string(64 * 1024, 'x'));

  StubReply& with_header(std::string name, std::string value);
  StubReply& with_cookie(std::string_view name, std::string_view value,
                         std::string_view attributes = "Path=/");
  StubReply& with_delay(std::chrono::milliseconds wait);
};

/// One request as the stub received it.
struct RecordedRequest {
  std::string method;
  std::string path;    ///< decoded, without the query string
  std::string target;  ///< as sent: path and query string
  Pairs query;         ///< decoded query parameters in order
  Pairs headers;
  std::string body;
  Pairs form;           ///< decoded fields when the body is url-encoded form data
  int client_port = 0;  ///< the client's end of the connection: one port per connection

  /// First header of that name, case-insensitive.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  /// First query parameter of that name.
  [[nodiscard]] std::optional<std::string> param(std::string_view name) const;
  /// First form field of that name.
  [[nodiscard]] std::optional<std::string> field(std::string_view name) const;
  /// A cookie the client sent, from its "Cookie" header.
  [[nodiscard]] std::optional<std::string> cookie(std::string_view name) const;
};

/// How long a stub keeps an idle connection open and how many requests it serves on one.
/// The default is short, as a stub's stop waits for its idle connections to time out, and a
/// client in the test's own process keeps its connections.
struct StubConnections {
  std::chrono::seconds keep_alive{1};
  std::size_t requests = 5;
  /// Threads that serve connections, each one connection at a time; 0 is cpp-httplib's count.
  std::size_t workers = 0;
  /// What an RPC or API provider allows, for a client in another process whose connection
  /// reuse is measured: a minute's keep-alive, a thousand requests, and a worker for each of
  /// the many connections the client may keep open.
  [[nodiscard]] static StubConnections provider_like() noexcept {
    return {std::chrono::seconds(60), 1000, 32};
  }
};

/// An HTTP server on a free loopback port, running from construction to destruction.
///
/// Routes are a method and an exact path (HEAD requests take the GET route). A route answers first
/// from its queue (`enqueue`, each reply once), then from its handler (`on`); a route with neither
/// gets a 404 whose body names it. Every request is recorded before it is answered, stalled ones
/// included. Scripting and reading are safe from any thread while requests arrive.
class HttpStub {
 public:
  using Handler = std::function<StubReply(const RecordedRequest&)>;

  explicit HttpStub(const StubConnections& connections = {});
  ~HttpStub();
  HttpStub(const HttpStub&) = delete;
  HttpStub& operator=(const HttpStub&) = delete;

  /// "http://127.0.0.1:<port>" followed by the path.
  [[nodiscard]] std::string url(std::string_view path = "/") const;
  [[nodiscard]] int port() const noexcept;

  /// Answers the route with the handler from now on (replacing an earlier one).
  HttpStub& on(std::string_view method, std::string_view path, Handler handler);
  /// Answers the route with the same reply every time.
  HttpStub& on(std::string_view method, std::string_view path, StubReply reply);
  /// Adds a reply to the route's queue; queued replies come before the handler, once each.
  HttpStub& enqueue(std::string_view method, std::string_view path, StubReply reply);
  /// Answers every request that no route answers (in place of the 404).
  HttpStub& fallback(Handler handler);
  /// The route never answers; its requests wait until the stub stops.
  HttpStub& stall(std::string_view method, std::string_view path);

  /// Every request so far, in order of arrival.
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  /// The requests of one route, in order of arrival.
  [[nodiscard]] std::vector<RecordedRequest> requests(std::string_view method,
                                                      std::string_view path) const;
  /// Waits until at least `count` requests have arrived; false when the wait ran out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
  /// Forgets the recorded requests (the script stays).
  void clear_requests();
  /// Stops serving before the stub goes: held requests get a 503, and once it returns no
  /// handler runs any more, so what the handlers read may go. The recorded requests stay.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A loopback port that is held but not listening: connecting to it is refused at once.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  [[nodiscard]] int port() const noexcept { return port_; }
  [[nodiscard]] std::string url(std::string_view path = "/") const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace test
