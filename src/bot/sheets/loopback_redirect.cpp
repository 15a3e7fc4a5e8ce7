/*
 * Turns a browser's visit to a loopback port into decoded name and value pairs. The constructor
 * binds the port, `url` gives its address, and `wait_for_answer` then serves visits one at a time
 * until one carries an answer. In each round the request head is read, its first line is split and
 * a short reply goes out before the connection is closed. One deadline, fixed when the wait
 * begins, covers all the rounds.
 */
#include "bot/sheets/loopback_redirect.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "support/errors.hpp"
#include "support/pytext.hpp"
#include "support/secret.hpp"

namespace qel::google {
namespace {

using Clock = std::chrono::steady_clock;

// A browser's request line and headers fit easily; anything longer is not a browser.
constexpr std::size_t kMostHeadBytes = 16 * 1024;
// One visit may not hold the listener longer than this.
constexpr std::chrono::milliseconds kVisitTimeout{10'000};

// Owns one accepted descriptor, so every `continue`, return or throw in the serving loop closes
// it. It may hold -1 from a failed accept, which is not closed; copying is barred because two
// owners would close the same number twice.
class Connection {
 public:
  explicit Connection(int fd) noexcept : fd_(fd) {}
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// The lower bound matters: poll takes a negative time-out as "wait for ever", so a deadline
// already past must give 0. The upper bound keeps the value within an int.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// An interrupted poll starts again with the time then left, so signals do not stretch the wait. A
// time-out and a poll error both give false.
bool readable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// The request line and headers, or empty when the visitor sent no complete head in time.
std::string read_head(int fd, Clock::time_point deadline) {
  std::string head;
  char chunk[2048];
  // The size is checked before each read, so the head can pass the limit by less than one chunk:
  // 16383 bytes plus 2048 gives 18431 at most. When the loop ends early, the part read so far is
  // returned.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMostHeadBytes) {
    if (!readable(fd, deadline)) break;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    head.append(chunk, static_cast<std::size_t>(got));
  }
  // The stack buffer still holds bytes of the request, which may include the sign-in code.
  support::secure_wipe(chunk, sizeof chunk);
  return head;
}

// One send may take only part of the data, so the view shrinks by what was accepted. MSG_NOSIGNAL
// turns a closed connection into an error return; without it SIGPIPE could end the whole process.
void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the browser went away; nothing to tell it
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// `extra_headers` holds whole header lines, each with its own "\r\n", or nothing. The length is
// counted in bytes, as HTTP wants it.
void reply(int fd, std::string_view status, std::string_view extra_headers, std::string_view body) {
  send_all(fd, fmt::format("HTTP/1.1 {}\r\n{}Content-Type: text/plain; charset=utf-8\r\n"
                           "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                           status, extra_headers, body.size(), body));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form encoding: "+" is a space and "%2F" gives 2 * 16 + 15 = 47, a "/". A "%" without two
// hex digits after it, as in "a%2", is kept as it stands.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Splits before decoding, so an encoded "&" or "=" stays part of its value. "code=4%2Fab&state"
// gives ("code", "4/ab") and ("state", ""); only the first "=" of a field separates, and repeated
// names are all kept in order.
support::http::Pairs parse_query(std::string_view query) {
  support::http::Pairs pairs;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view field = query.substr(0, end);
    const auto equals = field.find('=');
    pairs.emplace_back(percent_decode(field.substr(0, equals)),
                       equals == std::string_view::npos ? std::string()
                                                        : percent_decode(field.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return pairs;
}

bool has_field(const support::http::Pairs& pairs, std::string_view name) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](const auto& pair) { return pair.first == name; });
}

}  // namespace

// The socket listens once this returns, so a browser that comes before `wait_for_answer` is called
// waits in the queue.
LoopbackRedirect::LoopbackRedirect() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw support::ConnectionError("Cannot open a socket for the sign-in");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  socklen_t length = sizeof address;
  // getsockname must follow bind, since it reads back the port the system chose. On failure the
  // socket is closed by hand, because the destructor does not run for an object whose constructor
  // throws.
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_, 8) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket_);
    throw support::ConnectionError("Cannot listen on a loopback port for the sign-in");
  }
  port_ = ntohs(address.sin_port);
}

LoopbackRedirect::~LoopbackRedirect() {
  if (socket_ >= 0) ::close(socket_);
}

// The numeric address matches the IPv4 socket, while "localhost" could resolve to IPv6. The final
// "/" is the one path that `wait_for_answer` accepts.
std::string LoopbackRedirect::url() const { return fmt::format("http://127.0.0.1:{}/", port_); }

support::http::Pairs LoopbackRedirect::wait_for_answer(const std::string& authorization_url,
                                                       std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!readable(socket_, deadline)) {
      throw support::TimeoutError(
          fmt::format("No answer to the sign-in came back within {} seconds",
                      support::py::repr(std::chrono::duration<double>(timeout).count())));
    }
    const Connection visit(::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC));
    if (visit.get() < 0) {
      // A visitor that gave up before it was taken is no reason to stop; anything else is.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      throw support::ConnectionError("Cannot take a visit on the sign-in's loopback port");
    }
    // Visits are served in turn, so a connection that stays silent would block the real answer; it
    // gets ten seconds, or less when the whole wait ends sooner.
    std::string head = read_head(visit.get(), std::min(deadline, Clock::now() + kVisitTimeout));
    const support::WipeOnExit wipe_head(head);  // the answer's code is a credential

    // The views below point into `head` and last only for this round. "GET /?code=abc HTTP/1.1"
    // has blanks at 3 and 14, so the target is the 10 characters from 4.
    const std::string_view line = std::string_view(head).substr(0, head.find("\r\n"));
    const auto first_blank = line.find(' ');
    const auto second_blank = line.find(' ', first_blank + 1);
    if (first_blank == std::string_view::npos || second_blank == std::string_view::npos) {
      reply(visit.get(), "400 Bad Request", "", "Bad request");
      continue;
    }
    const std::string_view method = line.substr(0, first_blank);
    const std::string_view target = line.substr(first_blank + 1, second_blank - first_blank - 1);
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Browsers also ask for things such as "/favicon.ico" on their own; these must not end the
    // wait.
    if (method != "GET" || path != "/") {
      reply(visit.get(), "404 Not Found", "", "Not found");
      continue;
    }
    if (query.empty()) {
      // The address goes into the header unchanged, so it must be encoded already and hold no line
      // break.
      reply(visit.get(), "302 Found", fmt::format("Location: {}\r\n", authorization_url), "");
      continue;
    }
    auto fields = parse_query(query);
    // Only the presence of a name counts here. Values and other fields, such as "state", are left
    // for the caller to check.
    if (!has_field(fields, "code") && !has_field(fields, "error")) {
      reply(visit.get(), "400 Bad Request", "", "No sign-in answer in this address");
      continue;
    }
    // The page is sent before returning, while the connection is still open. The pairs are strings
    // of their own, so they outlive the wiped head.
    reply(visit.get(), "200 OK", "",
          has_field(fields, "code")
              ? "The authentication flow has completed. You may close this window."
              : "The sign-in was not completed. You may close this window.");
    return fields;
  }
}

}  // namespace qel::google
