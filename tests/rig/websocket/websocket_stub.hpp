#pragma once
/// A scripted TLS websocket server on 127.0.0.1 for tests, with a certificate made at run time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

/// A self-signed certificate for 127.0.0.1 and localhost (P-256 key, valid for a day), made
/// when constructed; its PEM file is what a client trusts. The files go when it ends.
class TestCertificate {
 public:
  TestCertificate();
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  [[nodiscard]] const std::string& certificate_pem() const noexcept { return certificate_pem_; }
  [[nodiscard]] const std::string& key_pem() const noexcept { return key_pem_; }
  /// The certificate as a PEM file, for a client's trust setting.
  [[nodiscard]] const std::filesystem::path& certificate_file() const noexcept { return file_; }

 private:
  std::string certificate_pem_;
  std::string key_pem_;
  std::filesystem::path file_;
};

/// A websocket server over TLS on a free loopback port, running from construction to
/// destruction. Connections are numbered from 0 in order of arrival. Handlers run on the
/// server's own thread and may call send() and close(); everything else is safe from any
/// thread. Every text frame a client sends is recorded before its handler runs.
class WebSocketStub {
 public:
  using ConnectHandler = std::function<void(std::size_t connection)>;
  using MessageHandler = std::function<void(std::size_t connection, const std::string& text)>;

  WebSocketStub();
  ~WebSocketStub();
  WebSocketStub(const WebSocketStub&) = delete;
  WebSocketStub& operator=(const WebSocketStub&) = delete;

  /// "wss://127.0.0.1:<port>" followed by the path (and query).
  [[nodiscard]] std::string url(std::string_view path = "/") const;
  [[nodiscard]] int port() const noexcept;
  /// The server's certificate file, for the client to trust.
  [[nodiscard]] const std::filesystem::path& certificate_file() const noexcept;

  /// Set before clients connect; called after a connection's websocket handshake.
  void on_connect(ConnectHandler handler);
  /// Set before clients connect; called for every text frame.
  void on_message(MessageHandler handler);

  /// Sends a text frame on the connection (nothing when it has closed).
  void send(std::size_t connection, std::string text);
  /// Closes the connection with the close code and reason.
  void close(std::size_t connection, std::uint16_t code, std::string reason = "");
  /// Sends a close frame with the code, then ends TCP without TLS close_notify and without
  /// waiting for the client's answering frame, as a careless or hostile peer does.
  void close_without_tls_end(std::size_t connection, std::uint16_t code);
  /// Ends TCP at once: no close frame, no TLS close_notify.
  void drop(std::size_t connection);
  /// Sends only the header of a text frame that announces `length` bytes, below the websocket
  /// layer, as a peer does that promises more than its client takes; the connection stays up.
  void announce_frame(std::size_t connection, std::uint64_t length);

  /// Connections accepted so far.
  [[nodiscard]] std::size_t connections() const;
  bool wait_for_connections(std::size_t count, std::chrono::milliseconds timeout) const;
  /// The request target (path and query) the connection's handshake asked for.
  [[nodiscard]] std::string target(std::size_t connection) const;
  /// The text frames the connection's client sent, in order.
  [[nodiscard]] std::vector<std::string> received(std::size_t connection) const;
  /// Waits until the connection's client has sent at least `count` frames.
  bool wait_for_received(std::size_t connection, std::size_t count,
                         std::chrono::milliseconds timeout) const;
  /// True once the connection has ended, whoever ended it.
  [[nodiscard]] bool closed(std::size_t connection) const;
  bool wait_until_closed(std::size_t connection, std::chrono::milliseconds timeout) const;
  /// The close code the client sent, when it closed the connection with one.
  [[nodiscard]] std::optional<std::uint16_t> client_close_code(std::size_t connection) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test
