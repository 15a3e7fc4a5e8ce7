/*
 * Runs asynchronous Asio operations on a private io_context and makes them look blocking: a call
 * starts an operation, then turns the loop until its handler sets a flag or a deadline passes.
 * connect parses the address and takes the stream through look-up, TCP, TLS and websocket
 * handshakes under one deadline. A read may outlive the read_for call that started it, so its
 * buffer and flags live in Impl, and it can also finish while send or close turns the loop. Once
 * the connection has ended, the stored end answers further reads until the next connect.
 */
#include "discord/gateway/websocket.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "support/errors.hpp"

namespace qel::discord::gateway {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Asio's own TLS stream over a plain socket: Beast's tcp_stream (timeouts of its own, which the
// deadline loop below makes unneeded) and ssl_stream (write coalescing, of no use at a few
// messages a minute) made this file's compile two thirds longer and its code twice the size.
using Stream = websocket::stream<ssl::stream<tcp::socket>>;
using Deadline = std::chrono::steady_clock::time_point;

// The websocket standard reserves this code for local reporting, so it does not belong in a close
// frame.
constexpr std::uint16_t kAbnormalClose = 1006;
// close can wait this long twice, for the closing handshake and then for a pending read, so it and
// the destructor may take about four seconds.
constexpr std::chrono::milliseconds kCloseWait{2'000};

struct Address {
  std::string host;  // without brackets
  std::string port;
  std::string target;
  std::string origin;  // what error texts show
};

Address parse_address(const std::string& url) {
  constexpr std::string_view scheme = "wss://";
  if (!url.starts_with(scheme)) {
    throw support::ValueError("Gateway address is not a wss:// address");
  }
  const std::string rest = url.substr(scheme.size());
  const auto path_at = rest.find_first_of("/?");
  const std::string authority = rest.substr(0, path_at);
  std::string target = path_at == std::string::npos ? "/" : rest.substr(path_at);
  if (target.front() == '?') target.insert(0, "/");
  // Without the '@' test, a user name before the host would end up in the host or port text, and
  // from there in error messages.
  if (authority.empty() || authority.find('@') != std::string::npos) {
    throw support::ValueError("Gateway address has no usable host");
  }
  Address address;
  std::string port_text;
  // An IPv6 address has colons of its own, so the brackets decide where it ends: "[::1]:8443"
  // gives host "::1" and port "8443".
  if (authority.front() == '[') {
    const auto end = authority.find(']');
    if (end == std::string::npos) throw support::ValueError("Gateway address has a broken host");
    address.host = authority.substr(1, end - 1);
    if (end + 1 < authority.size() && authority[end + 1] == ':')
      port_text = authority.substr(end + 2);
  } else {
    // With no colon, rfind gives npos and substr(0, npos) takes the whole authority as the host.
    const auto colon = authority.rfind(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) port_text = authority.substr(colon + 1);
  }
  address.port = port_text.empty() ? "443" : port_text;
  // The resolver also accepts service names such as "https", so this test is what limits the port
  // to digits.
  if (address.port.find_first_not_of("0123456789") != std::string::npos) {
    throw support::ValueError("Gateway address has a port that is not a number");
  }
  address.target = target;
  address.origin =
      fmt::format("wss://{}:{}", authority.front() == '[' ? "[" + address.host + "]" : address.host,
                  address.port);
  return address;
}

bool is_ip_address(const std::string& host) {
  beast::error_code error;
  (void)asio::ip::make_address(host, error);
  return !error;
}

}  // namespace

// Everything that belongs to one connection. The stream is declared after the io_context and TLS
// context it is built on, so it is destroyed before them.
struct WebSocket::Impl {
  asio::io_context io;
  std::unique_ptr<ssl::context> tls;
  std::unique_ptr<Stream> ws;
  // Keeps a partly received message between read_for calls that run out of time.
  beast::flat_buffer buffer;
  WebSocketOptions options;
  std::string origin;
  // True from the end of the websocket handshake until an end, a failed operation or close; send
  // requires it, and close does its handshake only when it is set.
  bool open = false;
  // Set from the start of a read until its result is collected, because Beast allows only one
  // outstanding read on a stream.
  bool reading = false;
  bool read_done = false;
  beast::error_code read_error;
  std::optional<Incoming> ended;

  /// Runs the loop until `done` or the deadline; false when the deadline came first.
  template <class Done>
  bool run_until(const Done& done, Deadline deadline) {
    // The condition is tested before the clock, so an operation that has already finished counts
    // as done even when the deadline has passed.
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      // An io_context that runs out of work stops, and run_one_for then returns at once; without
      // the restart, this loop would spin until the deadline.
      if (io.stopped()) io.restart();
      io.run_one_for(deadline - now);
    }
    return true;
  }

  /// Waits for one operation whose handler sets `finished` and `result`; a time-out breaks the
  /// connection so that the operation ends.
  void await(bool& finished, const beast::error_code& result, Deadline deadline,
             std::string_view step) {
    if (!run_until([&] { return finished; }, deadline)) {
      drop();
      // The handler writes to variables of the calling method, so the aborted operation gets time
      // to report before the exception unwinds them.
      run_until([&] { return finished; }, std::chrono::steady_clock::now() + kCloseWait);
      throw support::TimeoutError(fmt::format("Gateway {} timed out at {}", step, origin));
    }
    if (result) {
      drop();
      throw support::ConnectionError(
          fmt::format("Gateway {} failed at {}: {}", step, origin, result.message()));
    }
  }

  // Closes the TCP socket with no closing handshake. Pending socket operations then end with an
  // error, but their handlers run only when the loop is next turned. The stream object stays, so
  // its close reason can still be read.
  void drop() noexcept {
    open = false;
    if (ws) {
      beast::error_code ignored;
      beast::get_lowest_layer(*ws).close(ignored);
    }
  }

  void connect(const Address& address) {
    // All four steps share this deadline: with 15 seconds, a look-up that takes 5 leaves 10 for
    // the rest.
    const Deadline deadline = std::chrono::steady_clock::now() + options.timeout;
    tls = std::make_unique<ssl::context>(ssl::context::tls_client);
    tls->set_default_verify_paths();
    if (options.ca_file) tls->load_verify_file(options.ca_file->string());
    tls->set_verify_mode(ssl::verify_peer);
    ws = std::make_unique<Stream>(io, *tls);
    ws->read_message_max(options.max_message);
    // verify_peer checks the certificate chain; this callback also ties the certificate to the
    // host, and must be set before the TLS handshake.
    ws->next_layer().set_verify_callback(ssl::host_name_verification(address.host));
    // The server name tells a host with several certificates which one to present; the TLS
    // standard does not allow an IP address there.
    if (!is_ip_address(address.host)) {
      SSL_set_tlsext_host_name(ws->next_layer().native_handle(), address.host.c_str());
    }

    tcp::resolver resolver(io);
    bool finished = false;
    beast::error_code result;
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(address.host, address.port,
                           [&](beast::error_code error, tcp::resolver::results_type found) {
                             result = error;
                             endpoints = std::move(found);
                             finished = true;
                           });
    await(finished, result, deadline, "name look-up");

    // The flag is shared by the steps and must be cleared before each one, or await would return
    // before the operation had finished.
    finished = false;
    asio::async_connect(ws->next_layer().next_layer(), endpoints,
                        [&](beast::error_code error, const tcp::endpoint&) {
                          result = error;
                          finished = true;
                        });
    await(finished, result, deadline, "connection");

    finished = false;
    ws->next_layer().async_handshake(ssl::stream_base::client, [&](beast::error_code error) {
      result = error;
      finished = true;
    });
    await(finished, result, deadline, "TLS handshake");

    finished = false;
    const std::string host_field = address.host + ":" + address.port;
    ws->async_handshake(host_field, address.target, [&](beast::error_code error) {
      result = error;
      finished = true;
    });
    await(finished, result, deadline, "websocket handshake");
    ws->text(true);
    open = true;
  }

  // A close frame with code 4000 and reason "bye" gives exactly those; a connection reset without
  // a close frame gives 1006 and the error's text.
  Incoming end_from(const beast::error_code& error) {
    Incoming end;
    end.closed = true;
    // A peer that sends its close frame and then drops TCP without TLS close_notify ends the
    // read with a TLS error, but the close frame, and its code, came all the same.
    if (error == websocket::error::closed || ws->reason().code != websocket::close_code::none) {
      end.close_code = static_cast<std::uint16_t>(ws->reason().code);
      end.text.assign(ws->reason().reason.data(), ws->reason().reason.size());
    } else {
      end.close_code = kAbnormalClose;
      end.text = error.message();
    }
    return end;
  }
};

WebSocket::WebSocket() : impl_(std::make_unique<Impl>()) {}

// The handler of a pending read refers to Impl, so the connection is wound up before Impl is
// destroyed.
WebSocket::~WebSocket() { close(1000); }

void WebSocket::connect(const std::string& url, const WebSocketOptions& options) {
  // Parsing comes first so that a bad address throws while the existing connection is still
  // untouched.
  const Address address = parse_address(url);
  close(1000);
  // A fresh Impl clears the stored end, the buffer and the read flags of the previous connection.
  impl_ = std::make_unique<Impl>();
  impl_->options = options;
  impl_->origin = address.origin;
  try {
    impl_->connect(address);
  } catch (const boost::system::system_error& error) {  // an unreadable trust file
    impl_->drop();
    throw support::ConnectionError(
        fmt::format("Gateway TLS set-up failed for {}: {}", impl_->origin, error.what()));
  }
}

bool WebSocket::is_open() const noexcept { return impl_->open; }

std::optional<Incoming> WebSocket::read_for(std::chrono::milliseconds wait) {
  Impl& impl = *impl_;
  if (impl.ended) return impl.ended;
  if (!impl.ws) return impl.ended = Incoming{true, "not connected", kAbnormalClose};
  if (!impl.reading) {
    impl.reading = true;
    impl.read_done = false;
    // The handler captures Impl and no local variable, because it may run during a later read_for,
    // send or close.
    impl.ws->async_read(impl.buffer, [&impl](beast::error_code error, std::size_t) {
      impl.read_error = error;
      impl.read_done = true;
    });
  }
  if (!impl.run_until([&] { return impl.read_done; }, std::chrono::steady_clock::now() + wait)) {
    return std::nullopt;
  }
  impl.reading = false;
  if (impl.read_error) {
    impl.open = false;
    impl.ended = impl.end_from(impl.read_error);
    impl.drop();
    return impl.ended;
  }
  Incoming frame;
  frame.text = beast::buffers_to_string(impl.buffer.data());
  // async_read appends to the buffer, so the next message would be joined to this one if it were
  // not emptied.
  impl.buffer.consume(impl.buffer.size());
  return frame;
}

void WebSocket::send(std::string_view text) {
  Impl& impl = *impl_;
  if (!impl.open) throw support::ConnectionError("Gateway connection is closed");
  bool finished = false;
  beast::error_code result;
  // asio::buffer refers to the caller's text without copying it, which is why send waits for the
  // write to finish.
  impl.ws->async_write(asio::buffer(text.data(), text.size()),
                       [&](beast::error_code error, std::size_t) {
                         result = error;
                         finished = true;
                       });
  // If a message completes the pending read meanwhile, the next read_for returns it without
  // waiting. A failed or late send drops the connection.
  impl.await(finished, result, std::chrono::steady_clock::now() + impl.options.timeout, "send");
}

void WebSocket::close(std::uint16_t code) noexcept {
  Impl& impl = *impl_;
  // There is no stream before the first connect, and read_for then goes on reporting "not
  // connected".
  if (!impl.ws) return;
  if (impl.open) {
    impl.open = false;
    bool finished = false;
    impl.ws->async_close(websocket::close_reason(code),
                         [&](beast::error_code) { finished = true; });
    try {
      // The peer's answering close frame ends the pending read as well.
      if (!impl.run_until([&] { return finished; },
                          std::chrono::steady_clock::now() + kCloseWait)) {
        impl.drop();
      }
    } catch (...) {
      impl.drop();
    }
  }
  impl.drop();
  if (impl.reading) {
    try {
      // Closing the socket makes the pending read fail; its handler still has to run here, before
      // the caller replaces or destroys Impl.
      impl.run_until([&] { return impl.read_done; }, std::chrono::steady_clock::now() + kCloseWait);
    } catch (...) {
    }
  }
  impl.reading = false;
  // This replaces an end stored earlier, so after close read_for reports the code given here and
  // not the peer's.
  impl.ended = Incoming{true, "closed by us", code};
}

}  // namespace qel::discord::gateway
