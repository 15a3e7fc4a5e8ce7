/*
 * Runs a WebSocket server over TLS on a loopback port, with the socket work after set-up done by
 * one thread that runs the io_context. A connection passes through accept, TLS handshake and HTTP
 * upgrade into a read loop, and gets its index and record only once the upgrade succeeded. Calls
 * from a test post items to that thread, where an outbox per connection lets one write run at a
 * time. What tests read back is kept in records, guarded by a mutex and announced through a
 * condition variable.
 */
#include "rig/websocket/websocket_stub.hpp"

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// The same stream as the gateway client's: Beast's tcp_stream and ssl_stream wrappers more than
// doubled this file's compile.
using Stream = websocket::stream<ssl::stream<tcp::socket>>;

struct CloseRequest {
  std::uint16_t code;
  std::string reason;
};
/// Ends TCP at once, without TLS close_notify; a close frame with the code goes first when
/// there is one.
struct DropRequest {
  std::optional<std::uint16_t> code;
};
/// Bytes written as they are, below the websocket layer.
struct RawBytes {
  std::string bytes;
};
using Outgoing = std::variant<std::string, CloseRequest, DropRequest, RawBytes>;

/// A server's close frame (unmasked) with the code and no reason.
std::string close_frame(std::uint16_t code) {
  // 0x88 marks a final close frame and 2 is the payload length, followed by the code with its high
  // byte first: 1000 becomes 0x03 0xE8.
  return {static_cast<char>(0x88), 2, static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

/// A server's text frame header (unmasked) announcing `length` bytes of payload.
std::string text_frame_header(std::uint64_t length) {
  // 0x81 marks a final text frame, and 127 says that the length follows in eight bytes, highest
  // first. This long form is used for short lengths too: 65536 becomes 00 00 00 00 00 01 00 00.
  std::string header{static_cast<char>(0x81), static_cast<char>(127)};
  for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>(length >> shift);
  return header;
}

/// What the tests read about one connection.
struct Record {
  std::string target;
  std::vector<std::string> received;
  // Set when a read fails or when the server has finished its own close or drop, whichever comes
  // first.
  bool closed = false;
  // Filled only when a read ends with the websocket layer's closed error, so it stays empty after
  // a bare end of TCP.
  std::optional<std::uint16_t> client_close_code;
};

}  // namespace

struct WebSocketStub::Impl {
  // The pending handlers hold a shared pointer to their connection, which keeps the stream and its
  // buffers alive until they have run.
  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket socket, ssl::context& context) : ws(std::move(socket), context) {}
    Stream ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    // The running write reads straight from the first item. A deque keeps references to its
    // elements valid when more are pushed at the back, so items can be queued meanwhile.
    std::deque<Outgoing> outbox;
    bool writing = false;
    bool open = false;
    std::size_t index = 0;
  };

  Impl() : context(ssl::context::tls_server), acceptor(io) {
    context.use_certificate_chain(asio::buffer(certificate.certificate_pem()));
    context.use_private_key(asio::buffer(certificate.key_pem()), ssl::context::pem);
    // Port 0 lets the system pick a free port, which is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    // The first accept has to be pending before the thread starts, because run() returns as soon
    // as it has no work.
    accept();
    thread = std::thread([this] { io.run(); });
  }

  ~Impl() {
    // The handler now running still finishes, and join waits for it, so a test's callback must not
    // block for good. After the join nothing else touches the connections.
    io.stop();
    thread.join();
    beast::error_code ignored;
    for (auto& connection : live) beast::get_lowest_layer(connection->ws).close(ignored);
    live.clear();
  }

  // One accept is pending at a time, and each accepted connection asks for the next. An error ends
  // the chain.
  void accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) return;
      auto connection = std::make_shared<Connection>(std::move(socket), context);
      handshake(connection);
      accept();
    });
  }

  void handshake(const std::shared_ptr<Connection>& connection) {
    connection->ws.next_layer().async_handshake(
        ssl::stream_base::server, [this, connection](beast::error_code error) {
          // Returning lets go of the connection, which closes its socket. It has no record yet, so
          // tests don't see a failed handshake as a connection.
          if (error) return;
          // The upgrade request is read here as plain HTTP, so that its target is at hand for the
          // record.
          http::async_read(connection->ws.next_layer(), connection->buffer, connection->request,
                           [this, connection](beast::error_code read_error, std::size_t) {
                             if (read_error) return;
                             upgrade(connection);
                           });
        });
  }

  void upgrade(const std::shared_ptr<Connection>& connection) {
    connection->ws.async_accept(connection->request, [this, connection](beast::error_code error) {
      if (error) return;
      connection->open = true;
      // The read loop takes the whole buffer as message text, so it must be empty before the first
      // frame.
      connection->buffer.consume(connection->buffer.size());
      ConnectHandler handler;
      {
        const std::lock_guard lock(mutex);
        // The index is the place in the records, from 0. Size and push happen under one lock, and
        // records are never removed, so an index stays valid.
        connection->index = records.size();
        records.push_back(Record{std::string(connection->request.target()), {}, false, {}});
        // The handler is copied under the lock and called without it, so it may use the stub's
        // methods that lock. It runs on the server's thread, where a slow one holds up all
        // connections.
        handler = connect_handler;
      }
      // A test may send as soon as it sees the record: the item is posted to this thread and so
      // runs after this line.
      live.push_back(connection);
      changed.notify_all();
      if (handler) handler(connection->index);
      read(connection);
    });
  }

  void read(const std::shared_ptr<Connection>& connection) {
    connection->ws.async_read(
        connection->buffer, [this, connection](beast::error_code error, std::size_t) {
          // Any read error ends the loop, the client's regular close included.
          if (error) {
            connection->open = false;
            const std::lock_guard lock(mutex);
            Record& record = records[connection->index];
            record.closed = true;
            if (error == websocket::error::closed)
              record.client_close_code = connection->ws.reason().code;
            changed.notify_all();
            return;
          }
          std::string text = beast::buffers_to_string(connection->buffer.data());
          connection->buffer.consume(connection->buffer.size());
          MessageHandler handler;
          {
            const std::lock_guard lock(mutex);
            records[connection->index].received.push_back(text);
            handler = message_handler;
          }
          changed.notify_all();
          if (handler) handler(connection->index, text);
          // The next read starts after the handler returned, so messages of one connection are
          // recorded and handled in order.
          read(connection);
        });
  }

  void queue(std::size_t index, Outgoing item) {
    // The outboxes and the live list have no lock, so the work is moved to the server's thread. An
    // item for an unknown or ended connection is dropped silently.
    asio::post(io, [this, index, item = std::move(item)]() mutable {
      for (auto& connection : live) {
        if (connection->index != index || !connection->open) continue;
        connection->outbox.push_back(std::move(item));
        // With a write already running, its completion picks the new item up; a second write at
        // the same time isn't allowed on the stream.
        if (!connection->writing) write(connection);
        return;
      }
    });
  }

  /// The completion of a write of the outbox's first item: the next item follows.
  auto next_write(const std::shared_ptr<Connection>& connection) {
    return [this, connection](beast::error_code error, std::size_t) {
      // The item is removed only now because the write used its memory until here.
      connection->outbox.pop_front();
      if (error) {
        connection->writing = false;
        return;
      }
      write(connection);
    };
  }

  void write(const std::shared_ptr<Connection>& connection) {
    // The connection may have ended while items were waiting; they are then left unsent.
    if (connection->outbox.empty() || !connection->open) {
      connection->writing = false;
      return;
    }
    connection->writing = true;
    Outgoing& next = connection->outbox.front();
    if (auto* close = std::get_if<CloseRequest>(&next)) {
      websocket::close_reason reason(close->code);
      reason.reason = close->reason;
      // Completes after the closing handshake or an error, and both count as the end. A close
      // isn't followed by a next write, so items queued behind it are discarded.
      connection->ws.async_close(reason,
                                 [this, connection](beast::error_code) { finish(connection); });
      return;
    }
    if (auto* drop = std::get_if<DropRequest>(&next)) {
      // Written below the websocket layer, which would wait for the client's answering frame.
      auto frame = std::make_shared<std::string>(drop->code ? close_frame(*drop->code) : "");
      // The handler owns the frame's bytes until the write is done. Without a code the frame is
      // empty, and the connection ends with no close frame.
      asio::async_write(connection->ws.next_layer(), asio::buffer(*frame),
                        [this, connection, frame](beast::error_code, std::size_t) {
                          // The FIN goes out behind the frame, and the socket stays open and
                          // read until the client ends it: closed here, it would answer the
                          // client's next frame (a heartbeat in flight) with a reset, which
                          // drops the frame when Nagle held it back, or fails the client's
                          // send before it has read the frame.
                          auto& socket = beast::get_lowest_layer(connection->ws);
                          beast::error_code ignored;
                          socket.shutdown(tcp::socket::shutdown_send, ignored);
                          finish(connection);
                        });
      return;
    }
    if (auto* raw = std::get_if<RawBytes>(&next)) {
      // The bytes still pass through TLS, but no websocket header is added to them.
      asio::async_write(connection->ws.next_layer(), asio::buffer(raw->bytes),
                        next_write(connection));
      return;
    }
    connection->ws.text(true);
    connection->ws.async_write(asio::buffer(std::get<std::string>(next)), next_write(connection));
  }

  /// The server is done with the connection.
  void finish(const std::shared_ptr<Connection>& connection) {
    // From here on queue() turns new items away, though a pending read may still go on.
    connection->open = false;
    connection->outbox.clear();
    connection->writing = false;
    const std::lock_guard lock(mutex);
    records[connection->index].closed = true;
    changed.notify_all();
  }

  template <class Predicate>
  bool wait(std::chrono::milliseconds timeout, Predicate predicate) const {
    // The predicate runs with the mutex held, so it must look at the records directly and not call
    // methods that lock. On a timeout the result is the predicate's last value.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, predicate);
  }

  TestCertificate certificate;
  // Declared before the acceptor and the connections, which use it and are therefore destroyed
  // first.
  asio::io_context io;
  ssl::context context;
  tcp::acceptor acceptor;
  int port = 0;
  std::vector<std::shared_ptr<Connection>> live;  // touched on the server's thread only

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<Record> records;
  ConnectHandler connect_handler;
  MessageHandler message_handler;

  std::thread thread;  // last: starts after everything it uses
};

WebSocketStub::WebSocketStub() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
WebSocketStub::~WebSocketStub() = default;

std::string WebSocketStub::url(std::string_view path) const {
  return fmt::format("wss://127.0.0.1:{}{}", impl_->port, path);
}

int WebSocketStub::port() const noexcept { return impl_->port; }

const std::filesystem::path& WebSocketStub::certificate_file() const noexcept {
  return impl_->certificate.certificate_file();
}

void WebSocketStub::on_connect(ConnectHandler handler) {
  const std::lock_guard lock(impl_->mutex);
  impl_->connect_handler = std::move(handler);
}

void WebSocketStub::on_message(MessageHandler handler) {
  const std::lock_guard lock(impl_->mutex);
  impl_->message_handler = std::move(handler);
}

void WebSocketStub::send(std::size_t connection, std::string text) {
  // Returns at once; the text is written later, in the order of the calls made from one thread.
  impl_->queue(connection, std::move(text));
}

void WebSocketStub::close(std::size_t connection, std::uint16_t code, std::string reason) {
  impl_->queue(connection, CloseRequest{code, std::move(reason)});
}

void WebSocketStub::close_without_tls_end(std::size_t connection, std::uint16_t code) {
  impl_->queue(connection, DropRequest{code});
}

void WebSocketStub::drop(std::size_t connection) { impl_->queue(connection, DropRequest{}); }

void WebSocketStub::announce_frame(std::size_t connection, std::uint64_t length) {
  impl_->queue(connection, RawBytes{text_frame_header(length)});
}

std::size_t WebSocketStub::connections() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->records.size();
}

bool WebSocketStub::wait_for_connections(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] { return impl_->records.size() >= count; });
}

std::string WebSocketStub::target(std::size_t connection) const {
  const std::lock_guard lock(impl_->mutex);
  return connection < impl_->records.size() ? impl_->records[connection].target : "";
}

std::vector<std::string> WebSocketStub::received(std::size_t connection) const {
  // The result is a copy made under the lock, since the server's thread may add messages at any
  // moment.
  const std::lock_guard lock(impl_->mutex);
  if (connection >= impl_->records.size()) return {};
  return impl_->records[connection].received;
}

bool WebSocketStub::wait_for_received(std::size_t connection, std::size_t count,
                                      std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] {
    // The bounds check lets a test wait for a connection that doesn't exist yet.
    return connection < impl_->records.size() &&
           impl_->records[connection].received.size() >= count;
  });
}

bool WebSocketStub::closed(std::size_t connection) const {
  const std::lock_guard lock(impl_->mutex);
  // An unknown connection gives false too, so false alone doesn't prove that one is open.
  return connection < impl_->records.size() && impl_->records[connection].closed;
}

bool WebSocketStub::wait_until_closed(std::size_t connection,
                                      std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] {
    return connection < impl_->records.size() && impl_->records[connection].closed;
  });
}

std::optional<std::uint16_t> WebSocketStub::client_close_code(std::size_t connection) const {
  const std::lock_guard lock(impl_->mutex);
  // Empty can mean an unknown connection, one still open, or one that ended without a close frame
  // from the client.
  if (connection >= impl_->records.size()) return std::nullopt;
  return impl_->records[connection].client_close_code;
}

}  // namespace test
