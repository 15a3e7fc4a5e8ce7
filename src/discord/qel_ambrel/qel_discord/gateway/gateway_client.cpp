/*
 * Keeps a bot connected to the Discord gateway, over as many connections as that takes. run calls
 * session in a loop; session connects, waits for the hello, identifies or resumes, and then serves
 * timers, heartbeats and incoming frames in one loop until it returns how to go on: stop, resume
 * or identify. A resume needs session_id_, resume_url_ and sequence_, which handle and dispatch
 * fill from the frames and run clears before a new session. Connection errors travel up to run,
 * which waits and tries again, while errors thrown by handlers are reported and the session goes
 * on.
 */
#include "qel_ambrel/qel_discord/gateway/gateway_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <utility>

#include "qel_ambrel/qel_discord/gateway/websocket.hpp"
#include "support/log.hpp"

namespace qel::discord::gateway {
namespace {

using Duration = support::Clock::Duration;

// The longest real wait for gateway data between looks at the clock: timers and heartbeats go
// by the process clock, which a test moves by hand.
constexpr std::chrono::milliseconds kSlice{250};
// Closing with a code of our own (not 1000 or 1001) keeps the session resumable.
constexpr std::uint16_t kReconnectClose = 4000;
constexpr std::uint16_t kNormalClose = 1000;

// The wait doubles with each failure in a row: 1, 2, 4, 8, 16, then 30 seconds, as 32 is capped.
// The inner limit keeps the shift small however long an outage lasts. Failures must be at least 1,
// since a negative shift is undefined.
Duration backoff(int failures) {
  const auto seconds = std::min(30, 1 << std::min(failures - 1, 5));
  return std::chrono::seconds(seconds);
}

// One generator per thread, seeded once, so clients on different threads share no generator state.
double jitter() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

std::string host_of(const std::string& url) {
  constexpr std::string_view scheme = "wss://";
  if (!url.starts_with(scheme)) return {};
  const std::string rest = url.substr(scheme.size());
  const std::string authority = rest.substr(0, rest.find_first_of("/?"));
  if (authority.find('@') != std::string::npos) return {};
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.rfind(':'));
}

/// The address READY offers for resuming, when it belongs to the configured gateway's site:
/// the same host, or a sibling under its parent domain. Resuming sends the token, so an
/// address elsewhere is not used.
std::string trusted_resume_url(const std::string& offered, const std::string& configured) {
  const std::string host = host_of(offered);
  const std::string own = host_of(configured);
  if (host.empty() || own.empty()) return {};
  const auto dot = own.find('.');
  // With the configured host "a.b.c", an offered "x.b.c" ends in ".b.c" and passes, while "x.d.c"
  // does not. A host with a single dot gets no siblings, since its parent would be a whole
  // top-level domain. Neither does a host of digits and dots, where a shared ending says nothing
  // about the owner.
  const bool sibling = dot != std::string::npos && own.find('.', dot + 1) != std::string::npos &&
                       own.find_first_not_of("0123456789.") != std::string::npos &&
                       host.ends_with(own.substr(dot));
  if (host != own && !sibling) return {};
  std::string url = offered;
  const auto query = configured.find('?');
  if (url.find('?') == std::string::npos) {
    if (url.find('/', std::string("wss://").size()) == std::string::npos) url += "/";
    if (query != std::string::npos) url += configured.substr(query);
  }
  return url;
}

// Gives an empty text when the data is no object or lacks the key. A value that is not a string
// comes back as its JSON text, so an id sent as the number 42 reads "42".
std::string json_text(const nlohmann::json& data, const char* key) {
  if (!data.is_object() || !data.contains(key)) return {};
  const auto& value = data[key];
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

GatewayClient::GatewayClient(GatewayConfig config, GatewayHandlers handlers, support::Clock& clock)
    : config_(std::move(config)),
      handlers_(std::move(handlers)),
      clock_(clock),
      timers_(clock),
      socket_(std::make_unique<WebSocket>()) {}

// Defined here because destroying the unique_ptr needs the complete WebSocket type.
GatewayClient::~GatewayClient() = default;

void GatewayClient::run() {
  bool resume = false;
  int failures = 0;
  while (!stop_.stop_requested()) {
    // A failed attempt leaves resume set, so the next one tries to resume again, but only while a
    // session id is known. Without a usable resume address the configured one serves.
    resume = resume && !session_id_.empty();
    const std::string url = resume && !resume_url_.empty() ? resume_url_ : config_.url;
    SessionEnd end;
    try {
      end = session(url, resume, failures);
    } catch (const support::ConnectionError& error) {
      // The error may have come from a connection that is still open, such as one that began with
      // something other than a hello.
      socket_->close(kNormalClose);
      // Before the gateway has answered once, failures in a row point at the settings and end
      // the bot; after that they are outages, which an unattended bot waits out.
      if (++failures >= config_.max_connect_failures && !answered_once_) {
        throw support::ConnectionError(fmt::format(
            "Discord gateway not reached after {} attempts: {}", failures, error.what()));
      }
      support::err_line(fmt::format("Discord gateway: {}; trying again", error.what()));
      stop_.sleep_for(backoff(failures), clock_);
      continue;
    }
    if (end == SessionEnd::stop) return;
    resume = end == SessionEnd::resume;
    // The sequence number belongs to the old session and must not be reported in the heartbeats of
    // a new one.
    if (!resume) {
      session_id_.clear();
      resume_url_.clear();
      sequence_.reset();
    }
  }
}

// Due tasks run in the session loop, so one that falls due between connections waits for the next
// session.
void GatewayClient::schedule(support::Clock::Duration delay, TimerQueue::Task task) {
  timers_.schedule(delay, std::move(task));
}

void GatewayClient::update_presence(Presence presence) {
  // Kept even when the socket is closed, because the next identify carries it.
  presence_ = std::move(presence);
  if (socket_->is_open()) socket_->send(presence_text(*presence_));
}

// Serves one connection from connecting to its end. The counter belongs to run and is set back
// here, as only this method sees the hello arrive.
GatewayClient::SessionEnd GatewayClient::session(const std::string& url, bool resume,
                                                 int& failures) {
  WebSocketOptions options;
  options.timeout = config_.timeout;
  options.ca_file = config_.ca_file;
  socket_->connect(url, options);

  // The hello is awaited in real time rather than by clock_, in slices of at most 250 ms so that a
  // stop request is noticed soon.
  const auto hello_deadline = std::chrono::steady_clock::now() + config_.timeout;
  std::optional<Incoming> first;
  while (!first) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        hello_deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero() || stop_.stop_requested()) break;
    first = socket_->read_for(std::min(left, kSlice));
  }
  // Looked at before the missing hello, so that stopping during the wait is not taken for a
  // timeout.
  if (stop_.stop_requested()) {
    socket_->close(kNormalClose);
    return SessionEnd::stop;
  }
  if (!first) throw support::TimeoutError("Discord gateway sent no hello in time");
  if (first->closed) return on_close(*first);
  const Payload hello = parse_payload(first->text);
  // The tests stand in this order because each guards the next access to the data. An interval of
  // 0 is refused, since a heartbeat would then be due on every pass of the loop.
  if (hello.op != static_cast<int>(Op::hello) || !hello.data.contains("heartbeat_interval") ||
      !hello.data["heartbeat_interval"].is_number() ||
      !(hello.data["heartbeat_interval"].get<double>() > 0)) {
    throw support::ConnectionError("Discord gateway did not start with a hello");
  }
  // Set back by the hello and not by the connection, so a server that opens with something else
  // still counts as a failure.
  failures = 0;
  answered_once_ = true;
  heartbeat_interval_ = std::chrono::duration_cast<Duration>(
      std::chrono::duration<double, std::milli>(hello.data["heartbeat_interval"].get<double>()));
  if (resume) {
    send_secret(resume_text(config_.token, session_id_, sequence_));
  } else {
    send_secret(identify_text(config_.token, config_.intents, presence_));
  }
  // A heartbeat left open on the previous connection must not count against this one.
  awaiting_ack_ = false;
  // The first heartbeat falls at a random point of the interval, which spreads out clients that
  // reconnect together. With 40 s and a jitter of 0.25 it is due after 10 s.
  next_heartbeat_ =
      clock_.monotonic() + std::chrono::duration_cast<Duration>(heartbeat_interval_ * jitter());

  const auto on_error = [this](const std::exception& error) { report(error); };
  while (true) {
    if (stop_.stop_requested()) {
      socket_->close(kNormalClose);
      return SessionEnd::stop;
    }
    timers_.run_due(on_error);
    // If the socket is no longer open, for example after a task has used it, a read without
    // waiting picks up the pending close, whose code decides how to go on.
    if (!socket_->is_open()) {
      const auto end = socket_->read_for(std::chrono::milliseconds::zero());
      if (end && end->closed) return on_close(*end);
    }
    if (clock_.monotonic() >= next_heartbeat_) {
      // A connection can be dead while its socket still looks open; a heartbeat without an answer
      // when the next one is due is the sign of it.
      if (awaiting_ack_) {
        support::err_line("Discord gateway did not acknowledge the heartbeat; reconnecting");
        socket_->close(kReconnectClose);
        return SessionEnd::resume;
      }
      send_heartbeat();
      next_heartbeat_ = clock_.monotonic() + heartbeat_interval_;
    }
    // Waits for the nearer of heartbeat and timer. With the heartbeat 10 s away and a timer due in
    // 100 ms the wait is 100 ms; without the timer it is one slice of 250 ms. An overdue timer or
    // heartbeat would make it negative, hence the lower limit.
    Duration wait = next_heartbeat_ - clock_.monotonic();
    if (const auto timer = timers_.until_next()) wait = std::min(wait, *timer);
    wait = std::clamp<Duration>(wait, Duration::zero(), kSlice);
    const auto frame =
        socket_->read_for(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    if (!frame) continue;
    if (frame->closed) return on_close(*frame);
    // A frame whose content is refused with a ValueError is reported and skipped; the connection
    // stays up.
    try {
      if (const auto end = handle(parse_payload(frame->text))) return *end;
    } catch (const support::ValueError& error) {
      report(error);
    }
  }
}

// A code that rules out another try becomes an exception; the others are logged and mapped to
// resume or identify for run.
GatewayClient::SessionEnd GatewayClient::on_close(const Incoming& end) {
  const CloseAction action = close_action(end.close_code);
  if (action == CloseAction::give_up) {
    throw GatewayClosed(end.close_code,
                        fmt::format("Discord gateway closed the session with code {} ({}); the bot "
                                    "cannot go on",
                                    end.close_code, close_meaning(end.close_code)));
  }
  support::err_line(
      fmt::format("Discord gateway connection ended (code {}); reconnecting", end.close_code));
  return action == CloseAction::resume ? SessionEnd::resume : SessionEnd::identify;
}

// An empty result means that the session goes on; a value ends it and tells run what comes next.
// Unknown opcodes are ignored.
std::optional<GatewayClient::SessionEnd> GatewayClient::handle(const Payload& payload) {
  switch (static_cast<Op>(payload.op)) {
    case Op::dispatch:
      // Stored before the handlers run, so that an event whose handler fails still counts as
      // received. A payload without a number keeps the last one.
      if (payload.sequence) sequence_ = payload.sequence;
      dispatch(payload);
      return std::nullopt;
    case Op::heartbeat:
      send_heartbeat();
      return std::nullopt;
    case Op::heartbeat_ack:
      awaiting_ack_ = false;
      return std::nullopt;
    case Op::reconnect:
      socket_->close(kReconnectClose);
      return SessionEnd::resume;
    case Op::invalid_session:
      socket_->close(kReconnectClose);
      // Only a literal true allows the session to be resumed; other data leads to a new one.
      if (payload.data.is_boolean() && payload.data.get<bool>()) return SessionEnd::resume;
      // A new session may start only after a short pause.
      stop_.sleep_for(std::chrono::seconds(1), clock_);
      return SessionEnd::identify;
    default:
      return std::nullopt;
  }
}

void GatewayClient::dispatch(const Payload& payload) {
  try {
    if (payload.type == "READY") {
      // Saved before on_ready is called, so the session can be resumed even if that handler
      // throws.
      session_id_ = json_text(payload.data, "session_id");
      // A refused address is stored as an empty text, which makes run resume at the configured
      // one.
      resume_url_ = trusted_resume_url(json_text(payload.data, "resume_gateway_url"), config_.url);
      ReadyInfo ready;
      if (payload.data.contains("user")) {
        ready.user_id = json_text(payload.data["user"], "id");
        ready.user_name = json_text(payload.data["user"], "username");
      }
      if (payload.data.contains("application")) {
        ready.application_id = json_text(payload.data["application"], "id");
      }
      if (handlers_.on_ready) handlers_.on_ready(ready);
    } else if (payload.type != "RESUMED" && handlers_.on_event) {
      handlers_.on_event(payload.type, payload.data);
    }
  } catch (const std::exception& error) {
    report(error);
  }
}

void GatewayClient::send_heartbeat() {
  socket_->send(heartbeat_text(sequence_));
  awaiting_ack_ = true;
}

void GatewayClient::send_secret(std::string text) {
  // Set up before the send, so that it also takes effect when sending throws. The text is taken by
  // value, so the caller must move it in or pass a temporary to leave no second copy.
  const support::WipeOnExit wipe(text);
  socket_->send(text);
}

void GatewayClient::report(const std::exception& error) const { support::err_trace(error); }

}  // namespace qel::discord::gateway
