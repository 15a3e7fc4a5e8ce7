#pragma once
/// Shared set-up of the gateway tests: a fake clock, node lists from test settings, helpers
/// to send set-up transactions to a local node.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/bytes.hpp"
#include "rig/anvil_node.hpp"
#include "support/clock.hpp"
#include "support/settings.hpp"

namespace test {

/// Every test starts with fresh pacing on a manual clock, so sleeps cost next to nothing and
/// show. Each sleep still takes a sliver of real time: a local node may answer a sent
/// transaction a moment before its receipt can be read, and a receipt wait whose polls all
/// passed in the same instant would then miss a receipt that is on its way.
class GatewayTest : public ::testing::Test {
 protected:
  GatewayTest() : clock_scope_(clock_) {
    qel::Blockchain::reset_pacing();
    clock_.on_sleep(take_a_sliver_of);
  }

  /// The sliver of real time a sleep on the manual clock takes: a hundredth, 10 ms at most.
  static void take_a_sliver_of(support::Clock::Duration slept) {
    std::this_thread::sleep_for(
        std::min<support::Clock::Duration>(slept / 100, std::chrono::milliseconds(10)));
  }
  ~GatewayTest() override {
    settings_.reset();
    qel::Blockchain::nodes().load(support::Settings(nlohmann::ordered_json::object()));
    qel::Blockchain::set_debug(false);
  }

  /// Points QelChain at these nodes, in this order; RPC requests wait the given seconds at
  /// most (the default time-out when none is given).
  void use_nodes(const std::vector<std::string>& nodes,
                 std::optional<double> rpc_timeout_seconds = std::nullopt) {
    nlohmann::ordered_json tree;
    tree["chains"]["QelChain"]["rpc_nodes"] = nodes;
    if (rpc_timeout_seconds) tree["timeouts"]["rpc"] = *rpc_timeout_seconds;
    tree["chains"]["QelChain"]["archival_nodes"] = {nodes.empty() ? "" : nodes.front()};
    settings_.reset();
    settings_ = std::make_unique<support::ScopedSettings>(support::Settings(tree, "test settings"));
    qel::Blockchain::nodes().load(settings_->get());
  }

  support::ManualClock clock_;

 private:
  support::ScopedClock clock_scope_;
  std::unique_ptr<support::ScopedSettings> settings_;
};

/// Call data of a function given by its compact signature ("mint(address,uint256)").
inline std::string call_data(const std::string& function,
                             std::initializer_list<eth::abi::Value> args) {
  return eth::to_hex(eth::abi::encode_call(eth::abi::parse_signature(function + "()"), args));
}

/// Sends a set-up transaction from a development account and waits for it to be mined.
inline void send_from_dev(AnvilNode& node, const std::string& to, const std::string& data,
                          std::size_t account = 0) {
  const auto hash = node.rpc(
      "eth_sendTransaction",
      {{{"from", AnvilNode::dev_accounts().at(account).address}, {"to", to}, {"data", data}}});
  // The node mines on a thread of its own: a read sees the transaction once its receipt exists.
  // Each ask waits for the node's answer, so the loop paces itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (node.rpc("eth_getTransactionReceipt", {hash}).is_null()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "a set-up transaction to " << to << " was not mined";
      return;
    }
  }
}

/// Deploys a contract from tests/contracts and returns its address.
inline std::string deploy(AnvilNode& node, std::string_view file, std::string_view name) {
  return node.deploy(contract_artifact(file, name).bytecode);
}

/// Our Multicall3 at its canonical address: deployed once, its runtime code copied there.
inline void install_multicall3(AnvilNode& node) {
  const auto deployed = deploy(node, "Multicall3", "Multicall3");
  const auto code = node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>();
  node.set_code(qel::kMulticall3Address, code);
}

}  // namespace test
