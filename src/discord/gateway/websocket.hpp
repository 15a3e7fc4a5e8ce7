#pragma once
/// A websocket client over TLS with bounded waits: the gateway's transport.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qel::discord::gateway {

/// How a connection is made.
struct WebSocketOptions {
  /// Connecting (name look-up, TCP, TLS and websocket handshakes together) and each send.
  std::chrono::milliseconds timeout{15'000};
  /// A PEM file of certificates trusted besides the system's own.
  std::optional<std::filesystem::path> ca_file;
  /// The longest message accepted; a longer one ends the connection.
  std::size_t max_message = std::size_t{8} << 20;
};

/// One frame from the peer: a text message, or the end of the connection.
struct Incoming {
  bool closed = false;
  std::string text;  ///< the message; for an end, the close reason or what broke
  /// The peer's close code; 1006 when the connection broke without one.
  std::uint16_t close_code = 0;
};

/// A "wss://host[:port]/path?query" connection. The certificate must be valid for the host.
/// One thread at a time uses it. Error texts name only the scheme, host and port.
class WebSocket {
 public:
  WebSocket();
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  /// Opens the connection; ValueError for an address that is no wss address, TimeoutError when
  /// the handshakes take too long, ConnectionError when they fail.
  void connect(const std::string& url, const WebSocketOptions& options);
  [[nodiscard]] bool is_open() const noexcept;

  /// Waits up to `wait` for the next frame; none when nothing came in time (the read goes on
  /// and the next call picks it up). After an end every call returns that end again.
  [[nodiscard]] std::optional<Incoming> read_for(std::chrono::milliseconds wait);
  /// Sends a text message; ConnectionError when the connection is gone or the send fails or
  /// takes longer than the time-out.
  void send(std::string_view text);
  /// Sends a close frame with the code and waits briefly for the peer's; then the connection is
  /// gone. Nothing when it already is.
  void close(std::uint16_t code) noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qel::discord::gateway
