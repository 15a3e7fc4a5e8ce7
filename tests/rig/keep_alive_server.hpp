#pragma once
/// A bare HTTP/1.1 server on 127.0.0.1 that keeps its connections open, for tests of
/// connection reuse: it counts the connections it accepted, keeps every request body, and can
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
  /// The JSON text a request body is answered with (status 200).
  using Answer = std::function<std::string(const std::string& body)>;

  explicit KeepAliveServer(Answer answer);
  ~KeepAliveServer();
  KeepAliveServer(const KeepAliveServer&) = delete;
  KeepAliveServer& operator=(const KeepAliveServer&) = delete;

  /// "http://127.0.0.1:<port>/".
  [[nodiscard]] std::string url() const;
  /// Connections accepted so far.
  [[nodiscard]] std::size_t connections() const;
  /// Every request body received so far, dropped ones included, in order of arrival.
  [[nodiscard]] std::vector<std::string> bodies() const;
  /// The next request that arrives is read in full, kept, and left without an answer: its
  /// connection is closed.
  void drop_next_request();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test
