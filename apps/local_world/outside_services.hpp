#pragma once
/// The Discord webhook and DEX price API stand-ins.

#include <string>
#include <vector>

#include "rig/http_stub.hpp"

namespace world {

/// A Discord webhook: keeps the "content" of every message posted to it.
class Webhook {
 public:
  explicit Webhook(const test::StubConnections& connections);
  /// The Discord API base of the settings.
  [[nodiscard]] std::string api_base() const { return stub_.url("/api"); }
  /// The webhook address of the configuration.
  [[nodiscard]] std::string url() const { return stub_.url("/api/webhooks/4242/world-webhook"); }
  [[nodiscard]] std::vector<std::string> messages() const;

 private:
  test::HttpStub stub_;
};

/// The DEX price API: answers pair queries of Crystalvale with the world's prices.
class DexApi {
 public:
  explicit DexApi(const test::StubConnections& connections);
  [[nodiscard]] std::string base_url() const { return stub_.url(""); }
  [[nodiscard]] std::size_t queries() const { return stub_.requests().size(); }

 private:
  test::HttpStub stub_;
};

}  // namespace world
