#include "rig/keep_alive_server.hpp"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace test {
namespace {

// The value of the Content-Length header of a request head, 0 when it has none.
std::size_t content_length(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::stoul(lower.substr(at + 17));
}

}  // namespace

struct KeepAliveServer::Impl {
  Answer answer;
  int listener = -1;
  int port = 0;
  std::thread acceptor;

  mutable std::mutex mutex;
  std::vector<int> sockets;
  std::vector<std::thread> readers;
  std::vector<std::string> bodies;
  std::size_t connections = 0;
  bool drop_next = false;
  bool stopping = false;

  void accept_loop() {
    for (;;) {
      const int socket = ::accept(listener, nullptr, nullptr);
      const std::lock_guard guard(mutex);
      if (stopping) {
        if (socket >= 0) ::close(socket);
        return;
      }
      if (socket < 0) continue;
      ++connections;
      sockets.push_back(socket);
      readers.emplace_back([this, socket] { serve(socket); });
    }
  }

  // One request from the buffer and the socket; none once the peer is gone.
  static std::optional<std::string> next_body(int socket, std::string& buffer) {
    char chunk[4096];
    std::size_t head_end = std::string::npos;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const auto got = ::recv(socket, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t length = content_length(std::string_view(buffer).substr(0, head_end + 2));
    const std::size_t body_start = head_end + 4;
    while (buffer.size() < body_start + length) {
      const auto got = ::recv(socket, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    std::string body = buffer.substr(body_start, length);
    buffer.erase(0, body_start + length);
    return body;
  }

  void serve(int socket) {
    std::string buffer;
    while (auto body = next_body(socket, buffer)) {
      bool drop = false;
      {
        const std::lock_guard guard(mutex);
        bodies.push_back(*body);
        drop = std::exchange(drop_next, false);
      }
      if (drop) break;
      const std::string reply = answer(*body);
      const std::string text = fmt::format(
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
          reply.size(), reply);
      if (::send(socket, text.data(), text.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(text.size())) {
        break;
      }
    }
    ::shutdown(socket, SHUT_RDWR);
  }
};

KeepAliveServer::KeepAliveServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (impl_->listener < 0) throw std::runtime_error("no socket for a keep-alive server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      ::listen(impl_->listener, 16) != 0) {
    ::close(impl_->listener);
    throw std::runtime_error("a keep-alive server could not listen on a loopback port");
  }
  impl_->port = ntohs(address.sin_port);
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

KeepAliveServer::~KeepAliveServer() {
  std::vector<std::thread> readers;
  {
    const std::lock_guard guard(impl_->mutex);
    impl_->stopping = true;
    // Wakes the blocked accept and every blocked read.
    ::shutdown(impl_->listener, SHUT_RDWR);
    for (const int socket : impl_->sockets) ::shutdown(socket, SHUT_RDWR);
  }
  impl_->acceptor.join();
  {
    const std::lock_guard guard(impl_->mutex);
    readers = std::move(impl_->readers);
  }
  for (auto& reader : readers) reader.join();
  for (const int socket : impl_->sockets) ::close(socket);
  ::close(impl_->listener);
}

std::string KeepAliveServer::url() const {
  return fmt::format("http://127.0.0.1:{}/", impl_->port);
}

std::size_t KeepAliveServer::connections() const {
  const std::lock_guard guard(impl_->mutex);
  return impl_->connections;
}

std::vector<std::string> KeepAliveServer::bodies() const {
  const std::lock_guard guard(impl_->mutex);
  return impl_->bodies;
}

void KeepAliveServer::drop_next_request() {
  const std::lock_guard guard(impl_->mutex);
  impl_->drop_next = true;
}

}  // namespace test
