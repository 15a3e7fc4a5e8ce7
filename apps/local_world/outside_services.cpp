/*
 * Answers the client's webhook posts and pair queries from local HTTP stubs, through a fallback
 * reply installed in each constructor. The webhook keeps no list of its own: messages() works the
 * texts out afresh from the requests the stub recorded.
 */
#include "outside_services.hpp"

#include <nlohmann/json.hpp>

#include "world_contracts.hpp"

namespace world {

Webhook::Webhook(const test::StubConnections& connections) : stub_(connections) {
  stub_.fallback([](const test::RecordedRequest& request) {
    if (request.method != "POST" || request.path.rfind("/api/webhooks/", 0) != 0) {
      return test::StubReply::text("no such webhook", 404);
    }
    return test::StubReply::text("", 204);
  });
}

std::vector<std::string> Webhook::messages() const {
  std::vector<std::string> texts;
  for (const auto& request : stub_.requests()) {
    // With exceptions off, a body that is not JSON parses to a discarded value, which is_object()
    // turns down, so it is skipped.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_object() && body.contains("content") && body["content"].is_string()) {
      texts.push_back(body["content"].get<std::string>());
    }
  }
  return texts;
}

DexApi::DexApi(const test::StubConnections& connections) : stub_(connections) {
  stub_.fallback([](const test::RecordedRequest& request) {
    const std::string prefix = "/latest/dex/pairs/avalancheqel/";
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    if (request.path.rfind(prefix, 0) == 0) {
      const std::string list = request.path.substr(prefix.size());
      // For "a,b" the first comma is at 1, the second search is clamped to the size 3, and start
      // goes 0, 2, 4, which ends the loop. A pair without a reply is left out.
      for (std::size_t start = 0; start < list.size();) {
        const auto comma = std::min(list.find(',', start), list.size());
        if (auto reply = dex_pair_reply(list.substr(start, comma - start))) {
          pairs.push_back(std::move(*reply));
        }
        start = comma + 1;
      }
    }
    return test::StubReply::json(nlohmann::ordered_json{{"pairs", pairs}}.dump());
  });
}

}  // namespace world
