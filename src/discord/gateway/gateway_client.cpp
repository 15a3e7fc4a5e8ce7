/*
 * Keeps a Discord gateway session going over a WebSocket and reconnects until it is stopped or has
 * to give up. run makes one connection per round through session, which waits for the hello,
 * identifies or resumes, then alternates timers, heartbeats and short reads. Frames pass through
 * handle to dispatch, which stores the session id, resume address and sequence number and calls
 * the handlers. How a session ended decides whether the next round resumes with that state or
 * clears it. Handlers and timer tasks run inside this loop, so a slow one delays heartbeats;
 * waiting reads a copy kept under a mutex.
 */
#include "discord/gateway/gateway_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <random>
#include <utility>

#include "discord/gateway/websocket.hpp"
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
// Discord asks for about 41 s. Beyond these bounds a hello is no gateway's: far shorter would
// make us flood it, far longer would overflow the time arithmetic.
constexpr double kShortestHeartbeatMs = 1'000;
constexpr double kLongestHeartbeatMs = 600'000;
// A session that was ready this long worked: the back-off starts over after it.
constexpr std::chrono::seconds kStableSession{60};

// A random share from 0 up to but not including 1. Each thread has its own generator, so no lock
// is needed.
double jitter() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

/// "host:port" of a wss address in lower case, the port written out (443 when none is
/// given); empty for anything else.
std::string origin_of(const std::string& url) {
  constexpr std::string_view scheme = "wss://";
  if (!url.starts_with(scheme)) return {};
  const std::string rest = url.substr(scheme.size());
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  // An address with user information is refused: what stands before the "@" is not the host and
  // must not take part in the comparison.
  if (authority.empty() || authority.find('@') != std::string::npos) return {};
  std::transform(authority.begin(), authority.end(), authority.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // An IPv6 host in brackets contains colons itself, so its port is looked for after the "]".
  // Without a bracket, a missing colon gives npos, which the size test below takes as no port; a
  // missing "]" gives npos + 1, which wraps to 0.
  const auto host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
  if (host_end == 0) return {};  // a "[" without its "]"
  if (host_end >= authority.size()) return authority + ":443";
  if (authority[host_end] != ':') return {};
  const std::string port = authority.substr(host_end + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return {};
  // Leading zeros are dropped so that ports written differently compare equal: "0443" becomes
  // "443", and all zeros become "0".
  const auto digits = port.find_first_not_of('0');
  const std::string number = digits == std::string::npos ? "0" : port.substr(digits);
  if (number.size() > 5) return {};
  return authority.substr(0, host_end) + ":" + number;
}

/// The address READY offers for resuming, when scheme, host and port are the configured
/// gateway's. Resuming sends the token, so an address elsewhere is not used.
std::string trusted_resume_url(const std::string& offered, const std::string& configured) {
  const std::string origin = origin_of(offered);
  // The empty test is needed as well as the comparison, since two unusable addresses would both
  // give an empty origin and look equal.
  if (origin.empty() || origin != origin_of(configured)) return {};
  std::string url = offered;
  const auto query = configured.find('?');
  // The offered address usually lacks the query that sets version and encoding, so the configured
  // one is appended. A bare host first gets a "/": with the query "?v=10" it ends in "/?v=10".
  if (url.find('?') == std::string::npos) {
    if (url.find('/', std::string("wss://").size()) == std::string::npos) url += "/";
    if (query != std::string::npos) url += configured.substr(query);
  }
  return url;
}

// A missing key or data that is not an object gives an empty text; a number such as 42 comes out
// as "42".
std::string json_text(const nlohmann::json& data, const char* key) {
  if (!data.is_object() || !data.contains(key)) return {};
  const auto& value = data[key];
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// The socket object exists from the start, still unconnected, so update_presence can ask whether
// it is open before run is called.
GatewayClient::GatewayClient(GatewayConfig config, GatewayHandlers handlers, support::Clock& clock)
    : config_(std::move(config)),
      handlers_(std::move(handlers)),
      clock_(clock),
      timers_(clock),
      socket_(std::make_unique<WebSocket>()) {}

GatewayClient::~GatewayClient() = default;

void GatewayClient::run() {
  bool resume = false;
  int failures = 0;
  while (!stop_.stop_requested()) {
    // A resume needs a session id, which exists only once a READY has been handled; without one
    // the round identifies afresh.
    resume = resume && !session_id_.empty();
    const std::string url = resume && !resume_url_.empty() ? resume_url_ : config_.url;
    // Cleared each round, so the ready time of an earlier session cannot reset the back-off for a
    // connection that failed.
    ready_at_.reset();
    try {
      const SessionEnd end = session(url, resume, failures);
      if (end == SessionEnd::stop) return;
      resume = end == SessionEnd::resume;
      if (!resume) {
        // A new identify starts a new session, and the old sequence number must not turn up in its
        // heartbeats.
        session_id_.clear();
        resume_url_.clear();
        sequence_.reset();
      }
    } catch (const support::ConnectionError& error) {
      // The resume choice is left as it was, so a resume that met an outage is tried again as a
      // resume.
      socket_->close(kNormalClose);
      // Before the gateway has answered once, failures in a row point at the settings and end
      // the bot; after that they are outages, which an unattended bot waits out.
      if (++failures >= config_.max_connect_failures && !answered_once_) {
        throw support::ConnectionError(fmt::format(
            "Discord gateway not reached after {} attempts: {}", failures, error.what()));
      }
      support::err_line(fmt::format("Discord gateway: {}; trying again", error.what()));
    }
    publish_idle();
    // Whatever ended the connection, the next one waits its turn: only a session that stayed
    // up proves the gateway well, and a peer that keeps cutting us off gets ever fewer tries.
    if (ready_at_ && clock_.monotonic() - *ready_at_ >= kStableSession) backoff_.reset();
    // The wait ends early on a stop request, and the false result then leaves the loop.
    if (!stop_.sleep_for(backoff_.next(), clock_)) return;
  }
}

GatewayClient::LoopWait GatewayClient::waiting() const {
  const std::lock_guard lock(published_mutex_);
  return published_;
}

void GatewayClient::publish_waiting() {
  LoopWait now;
  now.in_session = true;
  now.next_heartbeat = next_heartbeat_;
  now.awaiting_ack = awaiting_ack_;
  // The queue reports the time left, but the published value is a point on the clock, so the
  // current time is added. The copy is complete before the lock is taken, which keeps the lock
  // short.
  if (const auto timer = timers_.until_next()) now.next_timer = clock_.monotonic() + *timer;
  const std::lock_guard lock(published_mutex_);
  published_ = now;
}

void GatewayClient::publish_idle() {
  const std::lock_guard lock(published_mutex_);
  published_ = LoopWait{};
}

void GatewayClient::schedule(support::Clock::Duration delay, TimerQueue::Task task) {
  timers_.schedule(delay, std::move(task));
}

void GatewayClient::update_presence(Presence presence) {
  // Stored before the socket is checked, so a presence set while disconnected goes out with the
  // next identify.
  presence_ = std::move(presence);
  if (socket_->is_open()) socket_->send(presence_text(*presence_));
}

GatewayClient::SessionEnd GatewayClient::session(const std::string& url, bool resume,
                                                 int& failures) {
  WebSocketOptions options;
  options.timeout = config_.timeout;
  options.ca_file = config_.ca_file;
  socket_->connect(url, options);

  // Real time on purpose: the peer's answer does not depend on the process clock, which may be
  // standing still in a test.
  const auto hello_deadline = std::chrono::steady_clock::now() + config_.timeout;
  std::optional<Incoming> first;
  while (!first) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        hello_deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero() || stop_.stop_requested()) break;
    // Read in slices of at most 250 ms so that a stop request is noticed long before the time-out.
    first = socket_->read_for(std::min(left, kSlice));
  }
  // Checked before the missing hello, because a stop also leaves the loop empty-handed and would
  // be reported as a time-out.
  if (stop_.stop_requested()) {
    socket_->close(kNormalClose);
    return SessionEnd::stop;
  }
  if (!first) throw support::TimeoutError("Discord gateway sent no hello in time");
  if (first->closed) return on_close(*first);
  heartbeat_interval_ = hello_interval(first->text);
  // Reset after a valid hello and not after the mere connection, so a peer that accepts and then
  // stays silent still counts as failing.
  failures = 0;
  answered_once_ = true;
  if (resume) {
    send_secret(resume_text(config_.token, session_id_, sequence_));
  } else {
    send_secret(identify_text(config_.token, config_.intents, presence_));
  }
  // An acknowledgement still owed on the previous connection will not arrive on this one and would
  // force a reconnect at the first heartbeat.
  awaiting_ack_ = false;
  // The first heartbeat comes after a random part of the interval, which spreads out clients that
  // reconnect together: 41 s and a share of 0.5 give 20.5 s.
  next_heartbeat_ =
      clock_.monotonic() + std::chrono::duration_cast<Duration>(heartbeat_interval_ * jitter());

  const auto on_error = [this](const std::exception& error) { report(error); };
  while (true) {
    if (stop_.stop_requested()) {
      socket_->close(kNormalClose);
      return SessionEnd::stop;
    }
    timers_.run_due(on_error);
    // A timer task may have found the connection gone while sending; a read without waiting
    // fetches the close code, which decides between resuming and identifying.
    if (!socket_->is_open()) {
      const auto end = socket_->read_for(std::chrono::milliseconds::zero());
      if (end && end->closed) return on_close(*end);
    }
    if (clock_.monotonic() >= next_heartbeat_) {
      // No acknowledgement for a full interval means the link is dead even if the socket looks
      // open.
      if (awaiting_ack_) {
        support::err_line("Discord gateway did not acknowledge the heartbeat; reconnecting");
        socket_->close(kReconnectClose);
        return SessionEnd::resume;
      }
      send_heartbeat();
      next_heartbeat_ = clock_.monotonic() + heartbeat_interval_;
    }
    Duration wait = next_heartbeat_ - clock_.monotonic();
    if (const auto timer = timers_.until_next()) wait = std::min(wait, *timer);
    // A heartbeat 30 s away and a timer due in 100 ms give 100 ms; without the timer the slice of
    // 250 ms applies. An overdue timer would give a negative wait, which becomes zero.
    wait = std::clamp<Duration>(wait, Duration::zero(), kSlice);
    publish_waiting();
    const auto frame =
        socket_->read_for(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    if (!frame) continue;
    if (frame->closed) return on_close(*frame);
    // A ValueError from a broken frame is reported and the session goes on; connection errors pass
    // through to run.
    try {
      if (const auto end = handle(parse_payload(frame->text))) return *end;
    } catch (const support::ValueError& error) {
      report(error);
    }
  }
}

Duration GatewayClient::hello_interval(const std::string& text) {
  Payload hello;
  try {
    hello = parse_payload(text);
  } catch (const support::ValueError&) {
    throw support::ConnectionError("Discord gateway did not start with a hello");
  }
  const auto& data = hello.data;
  if (hello.op != static_cast<int>(Op::hello) || !data.is_object() ||
      !data.contains("heartbeat_interval") || !data["heartbeat_interval"].is_number()) {
    throw support::ConnectionError("Discord gateway did not start with a hello");
  }
  const double interval = data["heartbeat_interval"].get<double>();
  // Written as a negation so that a NaN, for which both comparisons are false, is refused too.
  if (!(interval >= kShortestHeartbeatMs && interval <= kLongestHeartbeatMs)) {
    throw support::ConnectionError(
        fmt::format("Discord gateway's hello asks for a heartbeat every {} ms, outside {} to {} ms",
                    interval, kShortestHeartbeatMs, kLongestHeartbeatMs));
  }
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(interval));
}

// Sorts a close code into three outcomes: resume, identify anew, or raise GatewayClosed where a
// new try would not help.
GatewayClient::SessionEnd GatewayClient::on_close(const Incoming& end) {
  const CloseAction action = close_action(end.close_code);
  if (action == CloseAction::give_up) {
    throw GatewayClosed(
        end.close_code,
        fmt::format("Discord gateway closed the session with code {} ({}); the bot cannot go on",
                    end.close_code, close_meaning(end.close_code)));
  }
  support::err_line(
      fmt::format("Discord gateway connection ended (code {}); reconnecting", end.close_code));
  return action == CloseAction::resume ? SessionEnd::resume : SessionEnd::identify;
}

std::optional<GatewayClient::SessionEnd> GatewayClient::handle(const Payload& payload) {
  switch (static_cast<Op>(payload.op)) {
    case Op::dispatch:
      // Recorded before the handlers run, so an event whose handler fails still counts as received
      // and is not asked for again on a resume.
      if (payload.sequence) sequence_ = payload.sequence;
      dispatch(payload);
      return std::nullopt;
    case Op::heartbeat:
      // Answers a request from the gateway at once; the regular schedule is not moved.
      send_heartbeat();
      return std::nullopt;
    case Op::heartbeat_ack:
      awaiting_ack_ = false;
      return std::nullopt;
    case Op::reconnect:
      socket_->close(kReconnectClose);
      return SessionEnd::resume;
    case Op::invalid_session:
      // The back-off before the next connection is the pause Discord asks for here.
      socket_->close(kReconnectClose);
      // Data of true means the session can still be resumed; false or anything else means a new
      // identify.
      if (payload.data.is_boolean() && payload.data.get<bool>()) return SessionEnd::resume;
      return SessionEnd::identify;
    default:
      return std::nullopt;
  }
}

// Whatever a handler throws is reported and swallowed here, so a failing handler does not end the
// session.
void GatewayClient::dispatch(const Payload& payload) {
  try {
    if (payload.type == "READY" || payload.type == "RESUMED") {
      // The first READY or RESUMED of the connection starts the time that run compares with the
      // stable-session limit.
      if (!ready_at_) ready_at_ = clock_.monotonic();
    }
    if (payload.type == "READY") {
      session_id_ = json_text(payload.data, "session_id");
      // An address that is not accepted is stored as empty, which makes run use the configured
      // one. This state is saved before on_ready is called, so a handler that throws does not cost
      // the ability to resume.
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
  // Wipes this function's own copy of the text on leaving, also when send throws, so the token
  // does not linger in it.
  const support::WipeOnExit wipe(text);
  socket_->send(text);
}

void GatewayClient::report(const std::exception& error) const { support::err_trace(error); }

}  // namespace qel::discord::gateway
