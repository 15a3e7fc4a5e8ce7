/*
 * Accepts loopback connections on one thread and serves each on a reader thread of its own,
 * cutting requests out of the byte stream with plain POSIX calls. A reader records a request under
 * the mutex, decides there whether to drop it, and calls the answer function outside the lock, so
 * several connections may be in that function at once. A finished reader only shuts its socket
 * down. The destructor closes the descriptor after joining the threads, so its number can't be
 * reused while someone may still call shutdown on it.
 */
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
  // Header names ignore case in HTTP, so the search runs on a lowered copy.
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The line break in front keeps a longer header name that merely ends in content-length from
  // matching.
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // The searched text is 17 characters long, two for the line break and 15 for the name with its
  // colon. stoul skips the blank and stops at the line end, so " 42" followed by CRLF gives 42.
  return std::stoul(lower.substr(at + 17));
}

// Method and target of the request line "POST /path HTTP/1.1".
void read_request_line(std::string_view head, KeepAliveServer::Request& request) {
  const auto line = head.substr(0, head.find("\r\n"));
  const auto first = line.find(' ');
  const auto second = line.find(' ', first + 1);
  request.method = std::string(line.substr(0, first));
  if (first != std::string_view::npos) {
    // For "POST /path HTTP/1.1" the blanks are at 4 and 10, so 10 - 4 - 1 = 5 characters are
    // taken. Without a second blank the count is huge, and substr cuts it at the end of the line.
    request.target = std::string(line.substr(first + 1, second - first - 1));
  }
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
  std::vector<Request> requests;
  std::size_t connections = 0;
  bool drop_next = false;
  DropRule drop_rule;
  bool stopping = false;

  void accept_loop() {
    for (;;) {
      const int socket = ::accept(listener, nullptr, nullptr);
      // Under the lock a new socket is either listed before the destructor goes through the list,
      // or it meets the stopping flag and is closed here. So no reader starts that nobody would
      // wake.
      const std::lock_guard guard(mutex);
      if (stopping) {
        if (socket >= 0) ::close(socket);
        return;
      }
      if (socket < 0) continue;
      const std::size_t number = ++connections;
      sockets.push_back(socket);
      readers.emplace_back([this, socket, number] { serve(socket, number); });
    }
  }

  // One request from the buffer and the socket; none once the peer is gone.
  static std::optional<Request> next_request(int socket, std::string& buffer) {
    char chunk[4096];
    std::size_t head_end = std::string::npos;
    // The buffer is searched before the socket is read, because the last recv may have brought the
    // start of this request along.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const auto got = ::recv(socket, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // Two characters more than the head's end keep the line break of its last header.
    const auto head = std::string_view(buffer).substr(0, head_end + 2);
    Request request;
    read_request_line(head, request);
    const std::size_t length = content_length(head);
    const std::size_t body_start = head_end + 4;
    while (buffer.size() < body_start + length) {
      const auto got = ::recv(socket, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    request.body = buffer.substr(body_start, length);
    // Removes this request only; bytes of a following one stay for the next call.
    buffer.erase(0, body_start + length);
    return request;
  }

  void serve(int socket, std::size_t number) {
    std::string buffer;
    for (std::size_t served = 0;; ++served) {
      auto request = next_request(socket, buffer);
      if (!request) break;
      request->connection = number;
      request->on_connection = served;
      bool drop = false;
      {
        const std::lock_guard guard(mutex);
        requests.push_back(*request);
        // The exchange uses up the one-time flag, and the rule isn't asked when that flag was set.
        // The rule runs with the mutex held, so it must not call the server's own methods, which
        // lock it again.
        drop = std::exchange(drop_next, false) || (drop_rule && drop_rule(*request));
      }
      if (drop) break;
      const std::string reply = answer(*request);
      const std::string text = fmt::format(
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
          reply.size(), reply);
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
      // end the test process. A partial send ends the connection too.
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
  // The address holds port 0, so the system picks a free port, and getsockname writes the chosen
  // one back into it.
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
  // The acceptor is joined first since it alone adds readers; after that the list is final.
  impl_->acceptor.join();
  {
    const std::lock_guard guard(impl_->mutex);
    // The readers are moved out under the lock but joined without it, because a reader may still
    // need the mutex to record its last request.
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

std::vector<KeepAliveServer::Request> KeepAliveServer::requests() const {
  const std::lock_guard guard(impl_->mutex);
  return impl_->requests;
}

std::vector<std::string> KeepAliveServer::bodies() const {
  std::vector<std::string> bodies;
  // requests() locks and returns a copy, so taking the mutex here as well would deadlock.
  for (const auto& request : requests()) bodies.push_back(request.body);
  return bodies;
}

void KeepAliveServer::drop_next_request() {
  const std::lock_guard guard(impl_->mutex);
  impl_->drop_next = true;
}

void KeepAliveServer::drop_when(DropRule rule) {
  const std::lock_guard guard(impl_->mutex);
  impl_->drop_rule = std::move(rule);
}

KeepAliveServer::DropRule posts_on_reused_connections() {
  return [](const KeepAliveServer::Request& request) {
    // The count is of earlier requests: 0 for the first on a connection, which is answered, and 1
    // for the second.
    return request.method == "POST" && request.on_connection > 0;
  };
}

}  // namespace test
