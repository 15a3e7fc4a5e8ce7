#include "rig/http_stub.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test {

namespace {

using Route = std::pair<std::string, std::string>;

[[nodiscard]] bool iequals(std::string_view a, std::string_view b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The server's workers wait out the keep-alive time-out of an idle connection without looking
// at the stop, so a stop took that long (a second by default) after every test whose client
// kept its connection. Shutting down each connection accepted on the port ends those waits at
// once: a worker then reads the end of its connection and closes it. Runs while the stub's
// listening socket still holds the port, so no other socket of the process has it as its own.
void shut_down_connections_on(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port) {
      continue;
    }
    sockaddr_in peer{};
    length = sizeof peer;
    // The listening socket has no peer.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) shutdown(fd, SHUT_RDWR);
  }
}

[[nodiscard]] std::optional<std::string> find(const Pairs& pairs, std::string_view name,
                                              bool ignore_case = false) {
  for (const auto& [key, value] : pairs) {
    if (ignore_case ? iequals(key, name) : key == name) return value;
  }
  return std::nullopt;
}

// "a=1&b=x+y" into decoded pairs, order kept.
[[nodiscard]] Pairs parse_form(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    const auto amp = std::min(text.find('&'), text.size());
    const auto item = text.substr(0, amp);
    text.remove_prefix(std::min(amp + 1, text.size()));
    if (item.empty()) continue;
    const auto eq = std::min(item.find('='), item.size());
    const auto value = eq < item.size() ? item.substr(eq + 1) : std::string_view();
    pairs.emplace_back(httplib::detail::decode_url(std::string(item.substr(0, eq)), true),
                       httplib::detail::decode_url(std::string(value), true));
  }
  return pairs;
}

// httplib adds the socket's addresses as pseudo-headers; they were not sent by the client.
[[nodiscard]] bool is_pseudo_header(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

[[nodiscard]] RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  if (const auto mark = request.target.find('?'); mark != std::string::npos) {
    recorded.query = parse_form(std::string_view(request.target).substr(mark + 1));
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_pseudo_header(name)) recorded.headers.emplace_back(name, value);
  }
  recorded.client_port = request.remote_port;
  recorded.body = request.body;
  const auto type = request.get_header_value("Content-Type");
  if (type.starts_with("application/x-www-form-urlencoded"))
    recorded.form = parse_form(request.body);
  return recorded;
}

}  // namespace

StubReply StubReply::text(std::string body, int status) {
  StubReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

StubReply StubReply::json(std::string body, int status) {
  auto reply = text(std::move(body), status);
  reply.content_type = "application/json";
  return reply;
}

StubReply StubReply::html(std::string body, int status) {
  auto reply = text(std::move(body), status);
  reply.content_type = "text/html; charset=utf-8";
  return reply;
}

StubReply StubReply::redirect(std::string location, int status) {
  auto reply = text("", status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

StubReply StubReply::stalled() {
  StubReply reply;
  reply.delay = forever;
  return reply;
}

StubReply StubReply::endless_body(std::string chunk) {
  auto reply = text(std::move(chunk));
  reply.endless = true;
  return reply;
}

StubReply& StubReply::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

StubReply& StubReply::with_cookie(std::string_view name, std::string_view value,
                                  std::string_view attributes) {
  auto cookie = fmt::format("{}={}", name, value);
  if (!attributes.empty()) cookie += fmt::format("; {}", attributes);
  return with_header("Set-Cookie", std::move(cookie));
}

StubReply& StubReply::with_delay(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  return find(headers, name, true);
}

std::optional<std::string> RecordedRequest::param(std::string_view name) const {
  return find(query, name);
}

std::optional<std::string> RecordedRequest::field(std::string_view name) const {
  return find(form, name);
}

std::optional<std::string> RecordedRequest::cookie(std::string_view name) const {
  const auto line = header("Cookie");
  if (!line) return std::nullopt;
  std::string_view rest(*line);
  while (!rest.empty()) {
    const auto end = std::min(rest.find(';'), rest.size());
    auto item = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (item.starts_with(' ')) item.remove_prefix(1);
    const auto eq = item.find('=');
    if (eq != std::string_view::npos && item.substr(0, eq) == name) {
      return std::string(item.substr(eq + 1));
    }
  }
  return std::nullopt;
}

struct HttpStub::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // a request arrived, or the stub is stopping
  bool stopping = false;
  std::map<Route, Handler> handlers;
  Handler fallback;
  std::map<Route, std::deque<StubReply>> queues;
  std::vector<RecordedRequest> log;

  // Records the request and picks its reply under the lock; the handler runs outside it so
  // that it may read the stub itself.
  StubReply answer(const RecordedRequest& request) {
    Handler handler;
    {
      const std::lock_guard lock(mutex);
      log.push_back(request);
      changed.notify_all();
      // HEAD is answered by the GET route, without the body.
      const Route route{request.method == "HEAD" ? "GET" : request.method, request.path};
      if (auto queue = queues.find(route); queue != queues.end() && !queue->second.empty()) {
        auto reply = std::move(queue->second.front());
        queue->second.pop_front();
        return reply;
      }
      const auto found = handlers.find(route);
      handler = found != handlers.end() ? found->second : fallback;
    }
    if (!handler) {
      return StubReply::text(
          fmt::format("no reply scripted for {} {}", request.method, request.path), 404);
    }
    try {
      return handler(request);
    } catch (const std::exception& error) {
      return StubReply::text(fmt::format("stub handler failed: {}", error.what()), 500);
    }
  }

  // False when the stub began stopping during the wait.
  bool hold(std::chrono::milliseconds delay) const {
    std::unique_lock lock(mutex);
    if (delay == StubReply::forever) {
      changed.wait(lock, [this] { return stopping; });
    } else {
      changed.wait_for(lock, delay, [this] { return stopping; });
    }
    return !stopping;
  }

  void serve(const httplib::Request& request, httplib::Response& response) {
    const auto reply = answer(record(request));
    // cpp-httplib compresses a text reply for a client that accepts it, with brotli at its
    // slowest quality: seconds of CPU for a reply of megabytes, more on a loaded machine. A
    // stub answers as scripted. The request is the server's own object, passed on as const.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    if (reply.delay.count() > 0 && !hold(reply.delay)) {
      response.status = 503;
      return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.headers.emplace(name, value);
    if (reply.endless && !reply.body.empty()) {
      constexpr std::size_t kMostBytes = std::size_t{1} << 30;
      response.set_chunked_content_provider(
          reply.content_type,
          [this, chunk = reply.body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= kMostBytes || stopped()) {
              sink.done();
              return true;
            }
            return sink.write(chunk.data(), chunk.size());  // false once the client is gone
          });
      return;
    }
    response.set_content(reply.body, reply.content_type.c_str());
  }

  bool stopped() const {
    const std::lock_guard lock(mutex);
    return stopping;
  }

  Route route(std::string_view method, std::string_view path) const {
    return {std::string(method), std::string(path)};
  }
};

HttpStub::HttpStub(const StubConnections& connections) : impl_(std::make_unique<Impl>()) {
  auto& server = impl_->server;
  const auto serve = [impl = impl_.get()](const httplib::Request& request,
                                          httplib::Response& response) {
    impl->serve(request, response);
  };
  // Every path of every method comes to the one dispatcher (HEAD is served by the GET route).
  server.Get(".*", serve);
  server.Post(".*", serve);
  server.Put(".*", serve);
  server.Patch(".*", serve);
  server.Delete(".*", serve);
  server.Options(".*", serve);
  server.set_tcp_nodelay(true);  // small replies go out at once, not after a delayed ACK
  // Idle kept-alive connections hold up the stop until they time out.
  server.set_keep_alive_timeout(connections.keep_alive.count());
  server.set_keep_alive_max_count(connections.requests);
  // Each open connection holds a worker until it closes.
  if (connections.workers > 0) {
    server.new_task_queue = [workers = connections.workers] {
      return new httplib::ThreadPool(workers);
    };
  }
  impl_->port = server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("HTTP stub could not bind a loopback port");
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() only acts on a running server, so the destructor needs the loop to have started.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpStub::~HttpStub() { stop(); }

void HttpStub::stop() {
  if (!impl_->thread.joinable()) return;
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  shut_down_connections_on(impl_->port);
  impl_->server.stop();
  // The server's loop joins its workers before it returns: every handler has ended.
  impl_->thread.join();
}

std::string HttpStub::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", impl_->port, path);
}

int HttpStub::port() const noexcept { return impl_->port; }

HttpStub& HttpStub::on(std::string_view method, std::string_view path, Handler handler) {
  const std::lock_guard lock(impl_->mutex);
  impl_->handlers[impl_->route(method, path)] = std::move(handler);
  return *this;
}

HttpStub& HttpStub::on(std::string_view method, std::string_view path, StubReply reply) {
  return on(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

HttpStub& HttpStub::enqueue(std::string_view method, std::string_view path, StubReply reply) {
  const std::lock_guard lock(impl_->mutex);
  impl_->queues[impl_->route(method, path)].push_back(std::move(reply));
  return *this;
}

HttpStub& HttpStub::fallback(Handler handler) {
  const std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(handler);
  return *this;
}

HttpStub& HttpStub::stall(std::string_view method, std::string_view path) {
  return on(method, path, StubReply::stalled());
}

std::vector<RecordedRequest> HttpStub::requests() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::vector<RecordedRequest> HttpStub::requests(std::string_view method,
                                                std::string_view path) const {
  const std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> found;
  for (const auto& request : impl_->log) {
    if (request.method == method && request.path == path) found.push_back(request);
  }
  return found;
}

bool HttpStub::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

void HttpStub::clear_requests() {
  const std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

RefusingPort::RefusingPort() {
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket_ < 0) throw std::runtime_error("no socket for a refusing port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // Bound but never listening: the port stays ours and every connection is refused.
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(socket_);
    throw std::runtime_error("could not bind a refusing port");
  }
  port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { ::close(socket_); }

std::string RefusingPort::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", port_, path);
}

}  // namespace test
