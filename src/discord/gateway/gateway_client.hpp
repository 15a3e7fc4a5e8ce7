#pragma once
/// A bot's gateway session and event loop: hello, identify or resume, heartbeats with their
/// acknowledgement watch, dispatched events, reconnects and timers.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "discord/gateway/gateway_protocol.hpp"
#include "discord/gateway/reconnect_backoff.hpp"
#include "discord/gateway/timer_queue.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/secret.hpp"

namespace qel::discord::gateway {

class WebSocket;
struct Incoming;

/// The gateway ended the session for good (a bad token, refused intents); the message names
/// the close code and its meaning.
class GatewayClosed : public support::Error {
 public:
  GatewayClosed(std::uint16_t code, const std::string& message)
      : support::Error(message), code_(code) {}
  [[nodiscard]] std::string_view kind() const noexcept override { return "GatewayClosed"; }
  [[nodiscard]] std::uint16_t code() const noexcept { return code_; }

 private:
  std::uint16_t code_;
};

struct GatewayConfig {
  std::string url;  ///< wss:// address of the gateway, with its query ("?v=10&encoding=json")
  support::Secret token;
  std::uint32_t intents = intents::default_intents;
  std::optional<std::filesystem::path> ca_file;
  std::chrono::milliseconds timeout{15'000};  ///< connecting, the hello, each send
  /// Connection attempts in a row that may fail before run() gives up, as long as the gateway
  /// has not answered once; after its first hello, run() tries again without end. A hello
  /// whose heartbeat interval is out of bounds counts as a failed attempt.
  int max_connect_failures = 5;
};

/// What READY tells about our session.
struct ReadyInfo {
  std::string user_id;
  std::string user_name;
  std::string application_id;
};

/// Event handlers; they run on the loop's thread, and an error they raise is printed to
/// standard error without ending the loop.
struct GatewayHandlers {
  std::function<void(const ReadyInfo&)> on_ready;
  /// Every other dispatched event by its name ("MESSAGE_CREATE", "INTERACTION_CREATE").
  std::function<void(std::string_view type, const nlohmann::json& data)> on_event;
};

/// Runs one bot's session on the calling thread until stop() or a fatal close. Timers,
/// heartbeats and the back-off before every new connection go by the given clock, so tests
/// move time forward by hand.
class GatewayClient {
 public:
  /// What the loop waits for on the clock, as it last published before waiting for gateway
  /// data.
  struct LoopWait {
    bool in_session = false;  ///< past a hello, reading the gateway
    support::Clock::Monotonic next_heartbeat{};
    bool awaiting_ack = false;  ///< the last heartbeat is not acknowledged yet
    std::optional<support::Clock::Monotonic> next_timer;
  };

  GatewayClient(GatewayConfig config, GatewayHandlers handlers,
                support::Clock& clock = support::current_clock());
  ~GatewayClient();
  GatewayClient(const GatewayClient&) = delete;
  GatewayClient& operator=(const GatewayClient&) = delete;

  /// The event loop. Returns after stop(); throws GatewayClosed for a fatal close code and
  /// ConnectionError after too many failed connection attempts in a row at start-up.
  void run();
  /// Asks the loop to end; safe from any thread, takes effect within a quarter second.
  void stop() { stop_.request_stop(); }

  /// Runs the task on the loop's thread after `delay` (loop's thread only).
  void schedule(support::Clock::Duration delay, TimerQueue::Task task);
  /// Sets the presence now when connected, and in every later identify (loop's thread only).
  void update_presence(Presence presence);
  /// What the loop waits for; safe from any thread. A test that moves a manual clock does so
  /// once the loop is seen waiting for what the move should bring about.
  [[nodiscard]] LoopWait waiting() const;

 private:
  enum class SessionEnd { stop, resume, identify };

  SessionEnd session(const std::string& url, bool resume, int& failures);
  SessionEnd on_close(const Incoming& end);
  /// The heartbeat interval of the first message, which must be a hello with one in bounds.
  static support::Clock::Duration hello_interval(const std::string& text);
  void publish_waiting();
  void publish_idle();
  std::optional<SessionEnd> handle(const Payload& payload);
  void dispatch(const Payload& payload);
  void send_heartbeat();
  void send_secret(std::string text);
  void report(const std::exception& error) const;

  GatewayConfig config_;
  GatewayHandlers handlers_;
  support::Clock& clock_;
  TimerQueue timers_;
  std::unique_ptr<WebSocket> socket_;
  support::StopSignal stop_;
  ReconnectBackoff backoff_;
  std::optional<support::Clock::Monotonic> ready_at_;  // when this session became ready
  mutable std::mutex published_mutex_;
  LoopWait published_;

  std::optional<Presence> presence_;
  std::string session_id_;
  bool answered_once_ = false;  // a hello has come since run() began
  std::string resume_url_;
  std::optional<std::int64_t> sequence_;
  bool awaiting_ack_ = false;
  support::Clock::Duration heartbeat_interval_{};
  support::Clock::Monotonic next_heartbeat_{};
};

}  // namespace qel::discord::gateway
