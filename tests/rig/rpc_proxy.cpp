/*
 * Passes JSON-RPC posts on to a local node from a stub's handler, unless a failure is queued for
 * the request's method. The scripting calls fill one queue per method, and each matching request
 * takes one entry off its front. Methods and parameters are read back from the stub's own record,
 * so requests that failed or stalled are listed too.
 */
#include "rig/rpc_proxy.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace test {

RpcProxy::RpcProxy(std::uint16_t node_port, const StubConnections& connections)
    : stub_(connections) {
  // The handler shares ownership of the queues, so it needs no pointer to the proxy.
  stub_.on("POST", "/", [node_port, failures = failures_](const RecordedRequest& request) {
    {
      // Parsing is told not to throw: a broken body, like a batch, is no object and counts as the
      // method "".
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      const std::string method = body.is_object() ? body.value("method", "") : "";
      const std::lock_guard guard(failures->mutex);
      if (auto& queued = failures->pending[method]; !queued.empty()) {
        const int status = queued.front();
        queued.pop_front();
        if (status == 0) return StubReply::stalled();
        return StubReply::text("injected failure of " + method, status);
      }
    }
    // The lock is released by now, so a slow node doesn't hold up other requests.
    httplib::Client node("127.0.0.1", node_port);
    const auto reply = node.Post("/", request.body, "application/json");
    if (!reply) return StubReply::text("node unreachable", 502);
    return StubReply::json(reply->body, reply->status);
  });
}

void RpcProxy::fail_next(const std::string& method, int times, int status) {
  const std::lock_guard guard(failures_->mutex);
  failures_->pending[method].insert(failures_->pending[method].end(), times, status);
}

void RpcProxy::stall_next(const std::string& method, int times) { fail_next(method, times, 0); }

std::vector<std::string> RpcProxy::methods() const {
  std::vector<std::string> result;
  for (const auto& request : stub_.requests()) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    result.push_back(body.is_object() ? body.value("method", "") : "<not a single request>");
  }
  return result;
}

std::vector<std::string> RpcProxy::params_of(const std::string& method) const {
  std::vector<std::string> result;
  for (const auto& request : stub_.requests()) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_object() && body.value("method", "") == method) {
      result.push_back(body.contains("params") ? body["params"].dump() : "");
    }
  }
  return result;
}

}  // namespace test
