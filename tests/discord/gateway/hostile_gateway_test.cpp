// The gateway session against a gateway that keeps ending our connections, names absurd
// heartbeat intervals or offers a resume address elsewhere. Time is the test clock's: the
// waits between connections are read from it, never sat out.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "discord/gateway/gateway_client.hpp"
#include "discord/gateway/wait_until.hpp"
#include "rig/websocket/websocket_stub.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using qel::discord::gateway::GatewayClient;
using qel::discord::gateway::GatewayConfig;
using qel::discord::gateway::GatewayHandlers;
using qel::discord::gateway::ReadyInfo;
using test::wait_until;
using Duration = support::Clock::Duration;

constexpr const char* kHostileToken = "hostile-token-never-shown";
constexpr double kUsualInterval = 41250;

std::string hello(double interval_ms) {
  return nlohmann::json{{"op", 10}, {"d", {{"heartbeat_interval", interval_ms}}}}.dump();
}

std::string ready(const std::string& resume_url) {
  return nlohmann::json{{"op", 0},
                        {"s", 1},
                        {"t", "READY"},
                        {"d",
                         {{"session_id", "s1"},
                          {"resume_gateway_url", resume_url},
                          {"user", {{"id", "900"}, {"username", "PelkBot"}}}}}}
      .dump();
}

int op_of(const std::string& text) {
  const auto payload = nlohmann::json::parse(text, nullptr, false);
  return payload.is_object() ? payload.value("op", -1) : -1;
}

GatewayConfig config_for(const test::WebSocketStub& gateway) {
  GatewayConfig config;
  config.url = gateway.url("/?v=10&encoding=json");
  config.token = support::Secret(std::string(kHostileToken));
  config.ca_file = gateway.certificate_file();
  config.timeout = 10s;
  return config;
}

/// Handlers that count the READY events.
GatewayHandlers hostile_counting_ready(std::atomic<int>& readies) {
  GatewayHandlers handlers;
  handlers.on_ready = [&readies](const ReadyInfo&) { ++readies; };
  return handlers;
}

/// How many connections fall within the window when the first is made at its start and each
/// later one after the next wait.
std::size_t connections_within(const std::vector<Duration>& waits, Duration window) {
  std::size_t count = 1;
  Duration at{};
  for (const auto wait : waits) {
    at += wait;
    if (at >= window) break;
    ++count;
  }
  return count;
}

/// The client on a thread of its own until stop() or its end; what ended it, if anything.
class Running {
 public:
  Running(GatewayConfig config, GatewayHandlers handlers, support::Clock& clock)
      : client(std::move(config), std::move(handlers), clock), thread([this] {
          try {
            client.run();
          } catch (const std::exception& error) {
            failure = error.what();
          }
          over = true;
        }) {}
  ~Running() { stop(); }
  void stop() {
    client.stop();
    if (thread.joinable()) thread.join();
  }

  GatewayClient client;
  std::string failure;  // read after stop()
  std::atomic<bool> over{false};

 private:
  std::thread thread;
};

// What a hostile gateway does on each connection: at connect, and to each payload we send.
struct Hostility {
  std::string name;
  std::function<void(test::WebSocketStub&, std::size_t)> on_connect;
  std::function<void(test::WebSocketStub&, std::size_t, int op)> on_payload;
};

void send_hello(test::WebSocketStub& gateway, std::size_t connection) {
  gateway.send(connection, hello(kUsualInterval));
}

/// Answers every identify and resume with the message.
std::function<void(test::WebSocketStub&, std::size_t, int)> answer_sessions(std::string message) {
  return [message](test::WebSocketStub& gateway, std::size_t connection, int op) {
    if (op == 2 || op == 6) gateway.send(connection, message);
  };
}

TEST(HostileGateway, EveryConnectionItEndsIsFollowedByAGrowingWait) {
  const std::vector<Hostility> cases = {
      {"close 4000 before hello",
       [](test::WebSocketStub& gateway, std::size_t connection) {
         gateway.close(connection, 4000);
       },
       {}},
      {"TCP dropped before hello",
       [](test::WebSocketStub& gateway, std::size_t connection) { gateway.drop(connection); },
       {}},
      // Only the frame's header comes: a client that waited for the 10 MB instead of refusing
      // the frame at its header would wait without end (its clock stands still).
      {"10 MB frame after hello",
       [](test::WebSocketStub& gateway, std::size_t connection) {
         send_hello(gateway, connection);
         gateway.announce_frame(connection, std::uint64_t{10} << 20);
       },
       {}},
      {"invalid session, resumable", send_hello, answer_sessions(R"({"op": 9, "d": true})")},
      {"invalid session, not resumable", send_hello, answer_sessions(R"({"op": 9, "d": false})")},
      {"reconnect request", send_hello, answer_sessions(R"({"op": 7, "d": null})")},
      {"ready, then closed at once", send_hello,
       [](test::WebSocketStub& gateway, std::size_t connection, int op) {
         if (op != 2 && op != 6) return;
         gateway.send(connection, ready(gateway.url("/")));
         gateway.close(connection, 4000);
       }},
  };
  constexpr std::size_t kConnections = 6;
  for (const auto& hostility : cases) {
    test::WebSocketStub gateway;
    gateway.on_connect([&](std::size_t connection) { hostility.on_connect(gateway, connection); });
    gateway.on_message([&](std::size_t connection, const std::string& text) {
      if (hostility.on_payload) hostility.on_payload(gateway, connection, op_of(text));
    });
    const support::CapturedOutput output;
    support::ManualClock clock;
    Running running(config_for(gateway), {}, clock);
    ASSERT_TRUE(wait_until([&] { return clock.sleeps().size() >= kConnections; }))
        << hostility.name << ": " << gateway.connections() << " connections";
    running.stop();

    const auto waits = clock.sleeps();
    EXPECT_TRUE(running.failure.empty()) << hostility.name << ": " << running.failure;
    EXPECT_GE(waits.front(), 1s) << hostility.name;
    for (std::size_t i = 1; i < kConnections; ++i) {
      EXPECT_GT(waits[i], waits[i - 1]) << hostility.name << ", wait " << i;
    }
    EXPECT_LE(connections_within(waits, 10s), 4U) << hostility.name;
    // One connection per wait, and no identify storm: at most one identify per connection.
    std::size_t identifies = 0;
    for (std::size_t connection = 0; connection < gateway.connections(); ++connection) {
      for (const auto& text : gateway.received(connection)) identifies += op_of(text) == 2;
    }
    EXPECT_LE(gateway.connections(), waits.size() + 1) << hostility.name;
    EXPECT_LE(identifies, gateway.connections()) << hostility.name;
    EXPECT_EQ(output.err().find(kHostileToken), std::string::npos);
  }
}

TEST(HostileGateway, ASessionThatStayedUpStartsTheWaitsOver) {
  test::WebSocketStub gateway;
  gateway.on_connect([&](std::size_t connection) { send_hello(gateway, connection); });
  // Every session, new or resumed, is made ready afresh, so that the test sees it ready.
  gateway.on_message([&](std::size_t connection, const std::string& text) {
    if (op_of(text) == 2 || op_of(text) == 6) gateway.send(connection, ready(gateway.url("/")));
  });
  const support::CapturedOutput output;
  support::ManualClock clock;
  std::atomic<int> readies{0};
  Running running(config_for(gateway), hostile_counting_ready(readies), clock);
  // Three short sessions in a row, each cut off as soon as it is ready.
  for (std::size_t connection = 0; connection < 3; ++connection) {
    ASSERT_TRUE(wait_until([&] { return readies == static_cast<int>(connection) + 1; }));
    gateway.close(connection, 4000);
    ASSERT_TRUE(wait_until([&] { return clock.sleeps().size() == connection + 1; }));
  }
  // The fourth stays up for two minutes (and heartbeats meanwhile) before it is cut off.
  ASSERT_TRUE(wait_until([&] { return readies == 4; }));
  clock.advance(2min);
  ASSERT_TRUE(gateway.wait_for_received(3, 2, 60s));  // the heartbeat after the advance
  gateway.close(3, 4000);
  ASSERT_TRUE(wait_until([&] { return clock.sleeps().size() == 4; }));
  running.stop();
  const auto waits = clock.sleeps();
  EXPECT_GT(waits[2], waits[1]);
  EXPECT_GT(waits[1], waits[0]);
  EXPECT_LT(waits[3], waits[1]) << "the row of failures ended with the session that stayed up";
}

TEST(HostileGateway, HeartbeatIntervalsOutOfBoundsAreRefused) {
  for (const double interval : {1e-9, 0.5, 999.0, 1e300, 1e7}) {
    test::WebSocketStub gateway;
    gateway.on_connect([&](std::size_t connection) { gateway.send(connection, hello(interval)); });
    const support::CapturedOutput output;
    support::ManualClock clock;
    auto config = config_for(gateway);
    config.max_connect_failures = 2;
    Running running(std::move(config), {}, clock);
    ASSERT_TRUE(wait_until([&] { return running.over.load(); })) << interval;
    running.stop();
    EXPECT_NE(running.failure.find("not reached after 2 attempts"), std::string::npos)
        << interval << ": " << running.failure;
    EXPECT_NE(running.failure.find("heartbeat every"), std::string::npos) << running.failure;
    EXPECT_EQ(gateway.connections(), 2U) << interval;
    for (std::size_t connection = 0; connection < gateway.connections(); ++connection) {
      EXPECT_TRUE(gateway.received(connection).empty()) << interval << ": we identified";
    }
    EXPECT_EQ(clock.sleeps().size(), 1U) << interval;
  }
}

TEST(HostileGateway, HeartbeatIntervalsWithinBoundsAreTaken) {
  for (const double interval : {1000.0, 41250.0, 600000.0}) {
    test::WebSocketStub gateway;
    gateway.on_connect([&](std::size_t connection) { gateway.send(connection, hello(interval)); });
    support::ManualClock clock;
    Running running(config_for(gateway), {}, clock);
    ASSERT_TRUE(gateway.wait_for_received(0, 1, 60s)) << interval;
    EXPECT_EQ(op_of(gateway.received(0).front()), 2) << interval;
    ASSERT_TRUE(wait_until([&] { return running.client.waiting().in_session; }));
    const auto first = running.client.waiting().next_heartbeat - clock.monotonic();
    const std::chrono::duration<double, std::milli> asked(interval);
    EXPECT_LE(first, asked) << interval;
  }
}

TEST(HostileGateway, AResumeAddressIsUsedOnlyWithTheConfiguredSchemeHostAndPort) {
  test::WebSocketStub trap;  // the same host, another port
  // the address READY offers (given the gateway's port), whether the resume goes there
  const std::vector<std::tuple<std::string, std::function<std::string(int)>, bool>> cases = {
      {"same origin", [](int port) { return "wss://127.0.0.1:" + std::to_string(port) + "/r"; },
       true},
      {"another port", [&](int) { return trap.url("/r"); }, false},
      {"another host name",
       [](int port) { return "wss://localhost:" + std::to_string(port) + "/r"; }, false},
      {"not TLS", [](int port) { return "ws://127.0.0.1:" + std::to_string(port) + "/r"; }, false},
      {"user info", [](int port) { return "wss://a@127.0.0.1:" + std::to_string(port) + "/r"; },
       false},
      {"no port, so 443", [](int) { return std::string("wss://127.0.0.1/r"); }, false},
  };
  for (const auto& [name, offered, used] : cases) {
    test::WebSocketStub gateway;
    const std::string offer = offered(gateway.port());
    gateway.on_connect([&](std::size_t connection) { send_hello(gateway, connection); });
    gateway.on_message([&](std::size_t connection, const std::string& text) {
      if (op_of(text) == 2) gateway.send(connection, ready(offer));
    });
    const support::CapturedOutput output;
    support::ManualClock clock;
    std::atomic<int> readies{0};
    Running running(config_for(gateway), hostile_counting_ready(readies), clock);
    ASSERT_TRUE(wait_until([&] { return readies == 1; })) << name;
    gateway.close(0, 4000);
    ASSERT_TRUE(gateway.wait_for_received(1, 1, 60s)) << name;
    running.stop();
    EXPECT_EQ(op_of(gateway.received(1).front()), 6) << name;  // resumed all the same
    EXPECT_EQ(gateway.target(1), used ? "/r?v=10&encoding=json" : "/?v=10&encoding=json") << name;
    EXPECT_EQ(trap.connections(), 0U) << name;
  }
}

}  // namespace
