#include "rig/dying_node.hpp"

#include <nlohmann/json.hpp>

#include <chrono>

namespace test {

DyingNode::DyingNode(AnvilNode& node)
    : server_([&node, this](const KeepAliveServer::Request& request) {
        const auto call = nlohmann::json::parse(request.body);
        const std::string method = call.at("method");
        nlohmann::json reply = {{"jsonrpc", "2.0"}, {"id", call.at("id")}};
        reply["result"] = node.rpc(method, call.at("params"));
        if (method == "eth_sendRawTransaction") {
          // anvil mines the block a moment after it answers; the other nodes are to find the
          // receipt at their first ask, as those of a chain that mined it before this one died.
          (void)node.wait_for_receipt(reply["result"].get<std::string>(), std::chrono::seconds(10));
          took_ = true;
        }
        return reply.dump();
      }) {
  server_.drop_when([this](const auto&) { return took_.load(); });
}

std::size_t DyingNode::requests(std::string_view method) const {
  std::size_t count = 0;
  for (const auto& request : server_.requests()) {
    count += nlohmann::json::parse(request.body).at("method") == method ? 1 : 0;
  }
  return count;
}

}  // namespace test
