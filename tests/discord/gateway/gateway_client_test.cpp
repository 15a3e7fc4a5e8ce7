// The gateway session against a local TLS gateway: identify, ready, heartbeats and their
// acknowledgement watch, resuming, re-identifying and the closes that end a bot, however the
// peer ends TCP after its close frame.

#include "discord/gateway/gateway_client.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "discord/gateway/discord_stand_in.hpp"
#include "discord/gateway/wait_until.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using qel::discord::gateway::GatewayClient;
using qel::discord::gateway::GatewayClosed;
using qel::discord::gateway::GatewayConfig;
using qel::discord::gateway::GatewayHandlers;
using qel::discord::gateway::ReadyInfo;

// Runs a GatewayClient against a DiscordStandIn and checks both ends: what the client sent, and
// which handler calls, errors and closes followed. The client's loop blocks, so it runs on a
// second thread while the test thread pushes messages and waits, with a time limit, for their
// effect. Heartbeats and timers follow a ManualClock that the test moves by hand. The order
// matters: wait until the loop has reached a known state, then advance the clock, or the next due
// time is counted from the wrong moment.
constexpr const char* kToken = "bot-token-never-shown";
constexpr auto kHeartbeat = std::chrono::milliseconds(test::DiscordStandIn::kHeartbeatInterval);

/// Closes the connection with the code, with a clean TLS end or without one.
void close_with(test::DiscordStandIn& local, std::uint16_t code, bool tls_end) {
  if (tls_end) {
    local.gateway.close(0, code, "closed");
  } else {
    local.gateway.close_without_tls_end(0, code);
  }
}

/// Handlers that count the READY events.
GatewayHandlers counting_ready(std::atomic<int>& readies) {
  GatewayHandlers handlers;
  // Called on the client's loop thread while the test thread reads the counter, hence the atomic.
  handlers.on_ready = [&readies](const ReadyInfo&) { ++readies; };
  return handlers;
}

class GatewaySession : public testing::Test {
 protected:
  ~GatewaySession() override { finish(); }

  GatewayConfig config() const { return config_for(discord); }

  /// The session's settings for a stand-in of its own (tests that need a fresh one per case).
  static GatewayConfig config_for(const test::DiscordStandIn& local) {
    GatewayConfig config;
    config.url = local.gateway_url();
    config.token = support::Secret(std::string(kToken));
    config.ca_file = local.gateway.certificate_file();
    config.timeout = 15s;
    return config;
  }

  /// Starts the loop on its own thread, as a bot runs it.
  void start(GatewayConfig with, GatewayHandlers handlers = {}) {
    // The default is installed just when the test brings no on_ready of its own; with its own
    // handler, readies stays 0 and the test needs another sign to wait for.
    if (!handlers.on_ready) {
      handlers.on_ready = [this](const ReadyInfo& info) {
        // Stored before the counter goes up: ready_info is not atomic, and a test reads it after
        // seeing readies at 1.
        ready_info = info;
        ++readies;
      };
    }
    // The client has to exist before the thread starts, because the loop reaches it through this
    // member.
    client.emplace(std::move(with), std::move(handlers), clock);
    thread = std::thread([this] {
      // An exception that leaves a thread function terminates the program, so it is kept here for
      // the test to inspect.
      try {
        client->run();
      } catch (const std::exception& error) {
        failure = error.what();
        // 1 means the gateway closed the session for good, 2 any other standard exception; 0
        // remains when run() returned normally.
        failure_code = dynamic_cast<const GatewayClosed*>(&error) ? 1 : 2;
      }
      // Set last, after the failure text and code, so a test that has seen it true can read both.
      ended = true;
    });
  }
  // May run twice, once from the test and again from the destructor. The stop comes first because
  // the join waits for run() to return; the second time the thread is no longer joinable.
  void finish() {
    if (client) client->stop();
    if (thread.joinable()) thread.join();
  }
  static bool wait_for(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = 60s) {
    return test::wait_until(condition, timeout);
  }

  // Declared first, so it is created before the client and destroyed after it, and what the loop
  // logs in between can be searched.
  const support::CapturedOutput output;
  test::DiscordStandIn discord;
  support::ManualClock clock;
  // Empty until start(), because each test chooses its settings and handlers first.
  std::optional<GatewayClient> client;
  std::thread thread;
  std::atomic<int> readies{0};
  std::optional<ReadyInfo> ready_info;
  std::atomic<bool> ended{false};
  std::string failure;
  int failure_code = 0;
};

TEST_F(GatewaySession, IdentifiesWithTokenAndIntentsAndReportsReady) {
  auto with = config();
  // Bit 15 is not set in 3243773, so the OR adds 32768 and the client must send 3276541.
  with.intents = 3243773 | (1U << 15);
  start(std::move(with));
  ASSERT_TRUE(discord.wait_for_op(0, 2, 1));
  const auto identify = discord.sent(0, 2).front();
  EXPECT_EQ(identify["d"]["token"], kToken);
  EXPECT_EQ(identify["d"]["intents"], 3276541);
  EXPECT_TRUE(identify["d"]["properties"].contains("os"));
  // The address's path and query must reach the gateway unchanged in the WebSocket request.
  EXPECT_EQ(discord.gateway.target(0), "/?v=10&encoding=json");
  ASSERT_TRUE(wait_for([&] { return readies == 1; }));
  EXPECT_EQ(ready_info->user_name, "PelkBot");
  EXPECT_EQ(ready_info->user_id, "900");
  EXPECT_EQ(ready_info->application_id, "800");
  finish();
  ASSERT_TRUE(discord.gateway.wait_until_closed(0, 30s));
  EXPECT_EQ(discord.gateway.client_close_code(0), 1000);  // a stop ends the session for good
  // Searched after finish(), so that messages written while stopping are included.
  EXPECT_EQ(output.err().find(kToken), std::string::npos);
  EXPECT_EQ(output.out().find(kToken), std::string::npos);
}

TEST_F(GatewaySession, HeartbeatsCarryTheLastSequenceAndWaitForTheClock) {
  start(config());
  ASSERT_TRUE(wait_for([&] { return readies == 1 && client->waiting().in_session; }));
  // No exact time is demanded for the first heartbeat, just that it lies ahead; the full interval
  // added below has to reach it.
  EXPECT_GT(client->waiting().next_heartbeat, clock.monotonic());
  EXPECT_TRUE(discord.sent(0, 1).empty());  // no time has passed on the clock
  clock.advance(kHeartbeat);
  ASSERT_TRUE(discord.wait_for_op(0, 1, 1));
  EXPECT_EQ(discord.sent(0, 1)[0]["d"], 1);  // READY was event 1
  // Acknowledged: the next interval brings the next heartbeat on the same connection.
  const auto next = clock.monotonic() + kHeartbeat;
  // The acknowledgement must have been handled before the clock moves again. Otherwise the client
  // would see a whole interval without an answer and reconnect, which is the subject of the next
  // test.
  ASSERT_TRUE(wait_for([&] {
    const auto waiting = client->waiting();
    return !waiting.awaiting_ack && waiting.next_heartbeat == next;
  }));
  clock.advance(kHeartbeat);
  ASSERT_TRUE(discord.wait_for_op(0, 1, 2));
  EXPECT_EQ(discord.gateway.connections(), 1U);
}

TEST_F(GatewaySession, AMissedAcknowledgementReconnectsAndResumes) {
  discord.ack_heartbeats = false;
  std::atomic<int> events{0};
  GatewayHandlers handlers;
  handlers.on_event = [&](std::string_view, const nlohmann::json&) { ++events; };
  start(config(), std::move(handlers));
  ASSERT_TRUE(wait_for([&] { return readies == 1; }));
  discord.dispatch(0, "MESSAGE_CREATE", {{"id", "1"}});  // event 2
  // The event has to be handled before the connection is given up, since its number, 2, is what
  // the resume must carry.
  ASSERT_TRUE(wait_for([&] { return events == 1 && client->waiting().in_session; }));
  clock.advance(kHeartbeat);
  ASSERT_TRUE(discord.wait_for_op(0, 1, 1));
  const auto next = clock.monotonic() + kHeartbeat;
  // The first heartbeat is out and unanswered, and the next is due one interval later. Reaching
  // that time without an acknowledgement is what makes the client drop the connection.
  ASSERT_TRUE(wait_for([&] {
    const auto waiting = client->waiting();
    return waiting.awaiting_ack && waiting.next_heartbeat == next;
  }));
  clock.advance(kHeartbeat);
  ASSERT_TRUE(discord.gateway.wait_for_connections(2, 30s));
  ASSERT_TRUE(discord.wait_for_op(1, 6, 1));
  const auto resume = discord.sent(1, 6).front();
  EXPECT_EQ(resume["d"]["token"], kToken);
  EXPECT_EQ(resume["d"]["session_id"], "session-0");
  EXPECT_EQ(resume["d"]["seq"], 2);
  EXPECT_TRUE(discord.sent(1, 2).empty());  // resumed, not identified again
  ASSERT_TRUE(discord.gateway.wait_until_closed(0, 30s));
  EXPECT_EQ(discord.gateway.client_close_code(0), 4000);  // a close that keeps the session
  EXPECT_EQ(readies, 1);
  EXPECT_NE(output.err().find("did not acknowledge the heartbeat"), std::string::npos);
}

// What the client does after the gateway asks it to go or refuses the session.
TEST_F(GatewaySession, ReconnectRequestsResumeAndRefusedSessionsIdentifyAgain) {
  // the gateway's message, whether the next connection resumes (else identifies)
  const std::vector<std::tuple<std::string, bool>> cases = {
      {R"({"op": 7, "d": null})", true},
      {R"({"op": 9, "d": true})", true},
      {R"({"op": 9, "d": false})", false},
  };
  for (const auto& [message, resumes] : cases) {
    test::DiscordStandIn local;
    std::atomic<int> ready{0};
    GatewayClient session(config_for(local), counting_ready(ready), clock);
    std::thread runner([&] { session.run(); });
    ASSERT_TRUE(wait_for([&] { return ready == 1; })) << message;
    local.gateway.send(0, message);
    ASSERT_TRUE(local.gateway.wait_for_connections(2, 30s)) << message;
    // Opcode 6 is a resume and 2 an identify. The next check looks for the other opcode, so a
    // client that sent both would fail.
    ASSERT_TRUE(local.wait_for_op(1, resumes ? 6 : 2, 1)) << message;
    EXPECT_TRUE(local.sent(1, resumes ? 2 : 6).empty()) << message;
    session.stop();
    runner.join();
  }
}

// A peer that sends its close frame and then drops TCP without TLS close_notify has still
// named its code.
TEST_F(GatewaySession, FatalCloseCodesEndTheBotWithAClearError) {
  // close code, text the error must name, whether TLS ends cleanly
  const std::vector<std::tuple<std::uint16_t, std::string, bool>> cases = {
      {4004, "code 4004 (Authentication failed)", true},
      {4014, "code 4014 (Disallowed intents)", true},
      {4004, "code 4004 (Authentication failed)", false},
      {4010, "code 4010 (Invalid shard)", false},
      {4011, "code 4011 (Sharding required)", false},
      {4012, "code 4012 (Invalid API version)", false},
      {4013, "code 4013 (Invalid intents)", false},
      {4014, "code 4014 (Disallowed intents)", false},
  };
  for (const auto& [code, named, tls_end] : cases) {
    test::DiscordStandIn local;
    GatewayClient session(config_for(local), {}, clock);
    std::string message;
    std::atomic<bool> over{false};
    std::thread runner([&] {
      try {
        session.run();
      } catch (const GatewayClosed& error) {
        // Written before over is set, and read after the join, so the two threads do not touch the
        // text at once.
        message = error.what();
      }
      over = true;
    });
    // The close is sent once the client has identified, as an answer to that attempt.
    ASSERT_TRUE(local.wait_for_op(0, 2, 1));
    close_with(local, code, tls_end);
    // Kept in a variable and checked after the join, so that a failed wait still stops the thread.
    // Waiting before stop() shows that run() ended by itself.
    const bool ended_alone = wait_for([&] { return over.load(); }, 30s);
    session.stop();
    runner.join();
    EXPECT_TRUE(ended_alone) << code << " taken for an outage";
    EXPECT_NE(message.find(named), std::string::npos) << message;
    EXPECT_EQ(message.find(kToken), std::string::npos);
    // Reconnecting with the same token or intents would be refused again, so one connection is all
    // there may be.
    EXPECT_EQ(local.gateway.connections(), 1U) << "no reconnect after " << code;
  }
}

TEST_F(GatewaySession, OtherClosesResumeOrStartAnew) {
  // close code, whether the next connection resumes (else identifies), whether TLS ends cleanly
  const std::vector<std::tuple<std::uint16_t, bool, bool>> cases = {
      {4000, true, true},   // unknown error
      {1001, true, true},   // going away
      {4009, false, true},  // session timed out
      {4007, false, true},  // invalid sequence
      {4000, true, false}, {4009, false, false}, {4007, false, false},
  };
  for (const auto& [code, resumes, tls_end] : cases) {
    test::DiscordStandIn local;
    std::atomic<int> ready{0};
    GatewayClient session(config_for(local), counting_ready(ready), clock);
    std::thread runner([&] { session.run(); });
    // Waiting for READY matters here: before it the client has no session id, and there would be
    // nothing to resume.
    ASSERT_TRUE(wait_for([&] { return ready == 1; })) << code;
    close_with(local, code, tls_end);
    ASSERT_TRUE(local.gateway.wait_for_connections(2, 30s)) << code;
    // Codes 4009 and 4007 mean that the old session is of no more use, so a new identify is
    // expected; after 4000 and 1001 it can go on. A missing TLS end must not change the choice.
    EXPECT_TRUE(local.wait_for_op(1, resumes ? 6 : 2, 1)) << code << (tls_end ? "" : " no TLS end");
    EXPECT_TRUE(local.sent(1, resumes ? 2 : 6).empty()) << code;
    session.stop();
    runner.join();
  }
}

TEST_F(GatewaySession, EventsReachTheHandlerAndHandlerErrorsDoNotEndTheLoop) {
  std::vector<std::string> seen;
  std::mutex seen_mutex;
  GatewayHandlers handlers;
  // Runs on the loop thread, so the list is shared under a mutex. The entry is added before the
  // throw, which lets the test see the failing event too.
  handlers.on_event = [&](std::string_view type, const nlohmann::json& data) {
    const std::lock_guard lock(seen_mutex);
    seen.push_back(std::string(type) + ":" + data.value("id", ""));
    if (data.value("id", "") == "bad") throw support::ValueError("handler broke");
  };
  start(config(), std::move(handlers));
  ASSERT_TRUE(discord.wait_for_op(0, 2, 1));
  discord.dispatch(0, "MESSAGE_CREATE", {{"id", "bad"}});
  discord.dispatch(0, "INTERACTION_CREATE", {{"id", "2"}});
  ASSERT_TRUE(wait_for([&] {
    const std::lock_guard lock(seen_mutex);
    return seen.size() == 2;
  }));
  // The exact list also shows that READY does not come through on_event, and that the second event
  // arrived after the first one's handler had thrown.
  EXPECT_EQ(seen, (std::vector<std::string>{"MESSAGE_CREATE:bad", "INTERACTION_CREATE:2"}));
  EXPECT_NE(output.err().find("handler broke"), std::string::npos);
  EXPECT_FALSE(ended);
}

TEST_F(GatewaySession, PresenceAndTimersRunOnTheLoop) {
  GatewayHandlers handlers;
  std::atomic<int> fired{0};
  // Both calls are made from inside a handler, on the loop thread, and have to take effect once
  // the loop goes on.
  handlers.on_ready = [&](const ReadyInfo&) {
    client->update_presence({qel::discord::gateway::ActivityType::watching, "Gold Pot 5"});
    client->schedule(std::chrono::seconds(3), [&] { ++fired; });
  };
  start(config(), std::move(handlers));
  ASSERT_TRUE(discord.wait_for_op(0, 3, 1));
  const auto presence = discord.sent(0, 3).front()["d"];
  EXPECT_EQ(presence["activities"][0]["type"], 3);
  EXPECT_EQ(presence["activities"][0]["name"], "Gold Pot 5");
  const auto due = clock.monotonic() + 3s;
  // The clock has not moved since the handler ran, so the timer is due at exactly now plus 3 s.
  // Waiting until it is registered keeps the advance below from coming too early.
  ASSERT_TRUE(wait_for([&] { return client->waiting().next_timer == due; }));
  EXPECT_EQ(fired, 0);
  clock.advance(3s);
  EXPECT_TRUE(wait_for([&] { return fired == 1; }));
}

TEST_F(GatewaySession, AnUntrustedCertificateIsRefused) {
  auto with = config();
  with.ca_file.reset();
  with.max_connect_failures = 2;
  start(std::move(with));
  ASSERT_TRUE(wait_for([&] { return ended.load(); }));
  EXPECT_EQ(failure_code, 2);
  EXPECT_NE(failure.find("not reached after 2 attempts"), std::string::npos) << failure;
  EXPECT_NE(failure.find("TLS handshake"), std::string::npos) << failure;
  EXPECT_EQ(discord.gateway.connections(), 0U);
}

TEST_F(GatewaySession, AfterTheGatewayHasAnsweredOnceOutagesAreWaitedOut) {
  // Connections 1 to 3 start with something other than a hello, each a failed attempt at once
  // (no time-out to sit out): more failed attempts in a row than start-up allows.
  discord.gateway.on_connect([this](std::size_t connection) {
    // Connections 1, 2 and 3 fail, one more than the limit of 2 set below. Connection 0 and those
    // from 4 on get a proper hello.
    const bool down = connection >= 1 && connection <= 3;
    discord.gateway.send(
        connection,
        down ? std::string(R"({"op": 11})")
             : nlohmann::json{{"op", 10},
                              {"d",
                               {{"heartbeat_interval", test::DiscordStandIn::kHeartbeatInterval}}}}
                   .dump());
  });
  auto with = config();
  with.max_connect_failures = 2;
  start(std::move(with));
  ASSERT_TRUE(wait_for([&] { return readies == 1; }));
  // Code 4000 leaves the session usable, which is why connection 4 is expected to resume and not
  // identify.
  discord.gateway.close(0, 4000, "");
  // Also stops waiting when the loop has ended, so a client that gave up fails the test at once
  // with its error text.
  ASSERT_TRUE(wait_for([&] { return discord.gateway.connections() >= 5 || ended.load(); }));
  ASSERT_TRUE(discord.wait_for_op(4, 6, 1)) << failure;  // the fifth connection resumes
  EXPECT_FALSE(ended.load()) << failure;
  EXPECT_NE(output.err().find("did not start with a hello; trying again"), std::string::npos)
      << output.err();
  EXPECT_EQ(clock.sleeps().size(), 4U);  // a wait before each new connection
}

TEST_F(GatewaySession, ANonWebsocketAddressIsAClearError) {
  auto with = config();
  with.url = "http://127.0.0.1:1/";
  GatewayClient session(std::move(with), {}, clock);
  // run() is called on the test's own thread, because a wrong scheme is expected to be reported at
  // once and not retried like an outage.
  EXPECT_THROW(session.run(), support::ValueError);
}

}  // namespace
