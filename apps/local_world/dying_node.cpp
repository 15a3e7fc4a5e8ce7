#include "dying_node.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace world {

DyingNode::DyingNode(std::uint16_t node_port)
    : node_port_(node_port), stub_(std::make_unique<test::HttpStub>()) {
  url_ = stub_->url("/");
  stub_->fallback([this](const test::RecordedRequest& request) { return serve(request); });
  // The stub cannot be stopped from its own handler thread: this thread does it.
  stopper_ = std::thread([this] { stop_when_told(); });
}

DyingNode::~DyingNode() {
  {
    const std::lock_guard lock(mutex_);
    leaving_ = true;
  }
  told_.notify_all();
  stopper_.join();
}

test::StubReply DyingNode::serve(const test::RecordedRequest& request) {
  if (dying_.load()) return test::StubReply::stalled();
  ++requests_;
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  const bool transaction = body.is_object() && body.value("method", "") == "eth_sendRawTransaction";
  httplib::Client node("127.0.0.1", node_port_);
  const auto reply = node.Post("/", request.body, "application/json");
  if (!transaction) {
    if (!reply) return test::StubReply::text("node unreachable", 502);
    return test::StubReply::json(reply->body, reply->status);
  }
  // The chain has the transaction; the sender never hears so.
  {
    const std::lock_guard lock(mutex_);
    dying_.store(true);
  }
  told_.notify_all();
  return test::StubReply::stalled();
}

void DyingNode::stop_when_told() {
  std::unique_lock lock(mutex_);
  told_.wait(lock, [this] { return leaving_ || dying_.load(); });
  lock.unlock();
  stub_.reset();  // cuts the held answer and refuses every later connection
}

}  // namespace world
