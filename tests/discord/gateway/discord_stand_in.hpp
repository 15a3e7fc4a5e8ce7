#pragma once
/// A local Discord for tests: a TLS gateway that speaks hello, identify, ready, resume and
/// heartbeats and pushes scripted events, plus a REST stand-in that records every call.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rig/http_stub.hpp"
#include "rig/websocket/websocket_stub.hpp"

namespace test {

class DiscordStandIn {
 public:
  static constexpr const char* kBotUserId = "900";
  static constexpr const char* kBotName = "PelkBot";
  static constexpr const char* kApplicationId = "800";
  static constexpr const char* kGuildId = "111";
  static constexpr const char* kGuildName = "Pelk Server";
  static constexpr const char* kDmChannelId = "5000";
  static constexpr int kHeartbeatInterval = 41250;

  DiscordStandIn() {
    gateway.on_connect([this](std::size_t connection) { hello(connection); });
    gateway.on_message([this](std::size_t connection, const std::string& text) {
      answer(connection, nlohmann::json::parse(text, nullptr, false));
    });
    rest.fallback([this](const RecordedRequest& request) { return rest_reply(request); });
  }

  /// Settings that point the bots at this stand-in.
  [[nodiscard]] nlohmann::ordered_json settings() const {
    nlohmann::ordered_json tree;
    tree["discord"]["api_base"] = rest.url("/api");
    tree["discord"]["gateway_url"] = gateway_url();
    tree["discord"]["ca_file"] = gateway.certificate_file().string();
    tree["timeouts"]["webhook"] = 5;
    return tree;
  }
  [[nodiscard]] std::string gateway_url() const { return gateway.url("/?v=10&encoding=json"); }

  /// The gateway's first message on a connection, as the stand-in sends it on every one.
  void hello(std::size_t connection) {
    gateway.send(
        connection,
        nlohmann::json{{"op", 10}, {"d", {{"heartbeat_interval", kHeartbeatInterval}}}}.dump());
  }

  /// Pushes an event on the connection, numbered after the ones before.
  void dispatch(std::size_t connection, const std::string& type, nlohmann::json data) {
    gateway.send(
        connection,
        nlohmann::json{{"op", 0}, {"s", ++sequence_}, {"t", type}, {"d", std::move(data)}}.dump());
  }

  /// The payloads the client sent on the connection with that opcode.
  [[nodiscard]] std::vector<nlohmann::json> sent(std::size_t connection, int op) const {
    std::vector<nlohmann::json> found;
    for (const auto& text : gateway.received(connection)) {
      const auto payload = nlohmann::json::parse(text, nullptr, false);
      if (payload.is_object() && payload.value("op", -1) == op) found.push_back(payload);
    }
    return found;
  }
  /// Waits until the client sent `count` payloads of that opcode on the connection.
  bool wait_for_op(std::size_t connection, int op, std::size_t count,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (sent(connection, op).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  /// Waits until a REST request of that method whose path starts with the prefix arrived.
  std::vector<RecordedRequest> calls(const std::string& method, const std::string& prefix) const {
    std::vector<RecordedRequest> found;
    for (auto& request : rest.requests()) {
      if (request.method == method && request.path.starts_with(prefix)) found.push_back(request);
    }
    return found;
  }
  bool wait_for_call(const std::string& method, const std::string& prefix, std::size_t count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (calls(method, prefix).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  /// A user that GET /users/{id} finds.
  void add_user(const std::string& id, const std::string& name, const std::string& discriminator) {
    const std::lock_guard lock(mutex_);
    users_[id] = {{"id", id}, {"username", name}, {"discriminator", discriminator}};
  }
  /// A channel that GET /channels/{id} finds.
  void add_channel(const std::string& id, const std::string& name) {
    const std::lock_guard lock(mutex_);
    channels_[id] = {{"id", id}, {"name", name}, {"type", 0}};
  }
  /// Discord's answer to a token it no longer takes: every session that identified or resumed
  /// with it ends with the close code (4004 by default), and so does every later try. Without
  /// `tls_end` the close frame is followed by the end of TCP, with no TLS close_notify.
  void reject_token(const std::string& token, std::uint16_t code = 4004, bool tls_end = true) {
    {
      const std::lock_guard lock(mutex_);
      rejected_tokens_[token] = Refusal{code, tls_end};
    }
    for (std::size_t connection = 0; connection < gateway.connections(); ++connection) {
      for (const int op : {2, 6}) {
        for (const auto& payload : sent(connection, op)) {
          if (payload["d"].value("token", "") == token) refuse(connection, token);
        }
      }
    }
  }

  /// The connection on which the latest session became ready (READY or RESUMED): where a
  /// test's events reach the bot, whichever connections failed before it.
  [[nodiscard]] std::size_t session_connection() const { return session_; }
  /// The nicknames the stand-in has set (refusals, scripted on the route, do not count).
  [[nodiscard]] int nicknames_set() const { return nicknames_; }

  /// Direct messages are refused as Discord refuses them to users who allow none.
  std::atomic<bool> refuse_direct_messages{false};
  /// Heartbeats are acknowledged while true.
  std::atomic<bool> ack_heartbeats{true};

 private:
  // Declared before the servers so that it outlives their threads, which read it.
  std::atomic<int> sequence_{0};
  std::atomic<int> messages_{0};
  std::atomic<int> nicknames_{0};
  std::atomic<std::size_t> session_{0};
  std::mutex mutex_;
  std::map<std::string, nlohmann::json> users_;
  std::map<std::string, nlohmann::json> channels_;
  struct Refusal {
    std::uint16_t code;
    bool tls_end;
  };
  std::map<std::string, Refusal> rejected_tokens_;

 public:
  WebSocketStub gateway;
  HttpStub rest;

 private:
  void answer(std::size_t connection, const nlohmann::json& payload) {
    if (!payload.is_object()) return;
    const int op = payload.value("op", -1);
    if ((op == 2 || op == 6) && payload.contains("d") && payload["d"].is_object() &&
        refusal(payload["d"].value("token", ""))) {
      refuse(connection, payload["d"].value("token", ""));
      return;
    }
    switch (op) {
      case 1:
        if (ack_heartbeats) gateway.send(connection, R"({"op": 11})");
        break;
      case 2:
        session_ = connection;
        dispatch(connection, "READY",
                 {{"v", 10},
                  {"session_id", "session-" + std::to_string(connection)},
                  {"resume_gateway_url", gateway.url("/")},
                  {"user", {{"id", kBotUserId}, {"username", kBotName}, {"discriminator", "0"}}},
                  {"application", {{"id", kApplicationId}}},
                  {"guilds", nlohmann::json::array({{{"id", kGuildId}, {"unavailable", true}}})}});
        break;
      case 6:
        session_ = connection;
        dispatch(connection, "RESUMED", nlohmann::json::object());
        break;
      default:
        break;
    }
  }

  std::optional<Refusal> refusal(const std::string& token) {
    const std::lock_guard lock(mutex_);
    const auto found = rejected_tokens_.find(token);
    return found == rejected_tokens_.end() ? std::nullopt : std::optional<Refusal>(found->second);
  }
  void refuse(std::size_t connection, const std::string& token) {
    const auto how = refusal(token);
    if (!how) return;
    if (how->tls_end) {
      gateway.close(connection, how->code, "refused");
    } else {
      gateway.close_without_tls_end(connection, how->code);
    }
  }

  StubReply rest_reply(const RecordedRequest& request) {
    const std::string& path = request.path;
    if (request.method == "DELETE") return StubReply::text("", 204);
    if (request.method == "GET" && path == "/api/users/@me/guilds") {
      return StubReply::json(
          nlohmann::json::array({{{"id", kGuildId}, {"name", kGuildName}}}).dump());
    }
    if (request.method == "GET" && path.starts_with("/api/users/")) {
      const std::lock_guard lock(mutex_);
      const auto found = users_.find(path.substr(std::string("/api/users/").size()));
      if (found == users_.end())
        return StubReply::json(R"({"message": "Unknown User", "code": 10013})", 404);
      return StubReply::json(found->second.dump());
    }
    if (request.method == "GET" && path.starts_with("/api/channels/")) {
      const std::lock_guard lock(mutex_);
      const auto found = channels_.find(path.substr(std::string("/api/channels/").size()));
      if (found == channels_.end())
        return StubReply::json(R"({"message": "Unknown Channel", "code": 10003})", 404);
      return StubReply::json(found->second.dump());
    }
    if (request.method == "POST" && path == "/api/users/@me/channels") {
      return StubReply::json(nlohmann::json{{"id", kDmChannelId}, {"type", 1}}.dump());
    }
    if (request.method == "POST" &&
        path == std::string("/api/channels/") + kDmChannelId + "/messages" &&
        refuse_direct_messages) {
      return StubReply::json(R"({"message": "Cannot send messages to this user", "code": 50007})",
                             403);
    }
    if (request.method == "POST" &&
        (path.starts_with("/api/channels/") || path.starts_with("/api/webhooks/"))) {
      return StubReply::json(R"({"id": ")" + std::to_string(7000 + ++messages_) + R"("})");
    }
    if (request.method == "PATCH" && path.starts_with("/api/guilds/") &&
        path.ends_with("/members/@me")) {
      ++nicknames_;
      return StubReply::json("{}");
    }
    if (request.method == "POST" && path.starts_with("/api/interactions/"))
      return StubReply::text("", 204);
    return StubReply::json("{}");
  }
};

}  // namespace test
