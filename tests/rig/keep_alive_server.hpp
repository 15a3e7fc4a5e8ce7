#pragma once
/// A bare HTTP/1.1 server on 127.0.0.1 that keeps its connections open, for tests of
/// connection reuse: it counts the connections it accepted, keeps every request, and can
/// read a request in full and then close its connection without an answer, as a peer that
/// dies or drops an idle connection at the wrong moment does.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

class KeepAliveServer {
 public:
  /// One request as it arrived.
  struct Request {
    std::string method;
    std::string target;  ///< path and query
    std::string body;
    std::size_t connection = 0;     ///< which accepted connection, from 1
    std::size_t on_connection = 0;  ///< how many requests that connection had before
  };
  /// The JSON text a request is answered with (status 200).
  using Answer = std::function<std::string(const Request& request)>;
  /// True for a request that is read and then left without an answer.
  using DropRule = std::function<bool(const Request& request)>;

  explicit KeepAliveServer(Answer answer);
  ~KeepAliveServer();
  KeepAliveServer(const KeepAliveServer&) = delete;
  KeepAliveServer& operator=(const KeepAliveServer&) = delete;

  /// "http://127.0.0.1:<port>/".
  [[nodiscard]] std::string url() const;
  /// Connections accepted so far.
  [[nodiscard]] std::size_t connections() const;
  /// Every request received so far, dropped ones included, in order of arrival.
  [[nodiscard]] std::vector<Request> requests() const;
  /// The bodies of requests(), in that order.
  [[nodiscard]] std::vector<std::string> bodies() const;
  /// The next request that arrives is read in full, kept, and left without an answer: its
  /// connection is closed.
  void drop_next_request();
  /// From now on every request the rule picks is dropped so (no rule: none).
  void drop_when(DropRule rule);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A rule that drops every POST that arrives on a connection which served a request before.
[[nodiscard]] KeepAliveServer::DropRule posts_on_reused_connections();

}  // namespace test
