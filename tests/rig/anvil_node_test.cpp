/*
 * Exercises AnvilNode against live local nodes: each test starts its own, so no chain state passes
 * between them, and drives it through raw JSON-RPC calls.
 */
#include "rig/anvil_node.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(AnvilNode, StartsWithTheRequestedChainIdAndStopsByPid) {
  test::AnvilNode node(53935);
  EXPECT_EQ(node.rpc("eth_chainId").get<std::string>(), "0xd2af");  // 53935
  node.stop();
  EXPECT_FALSE(node.running());
  EXPECT_THROW(node.rpc("eth_chainId"), std::runtime_error);
}

TEST(AnvilNode, DeploysACompiledTestContract) {
  test::AnvilNode node;
  const auto probe = test::contract_artifact("Probe", "Probe");
  EXPECT_NE(probe.abi.find("\"poke\""), std::string::npos);
  const auto address = node.deploy(probe.bytecode);
  // An address without code answers "0x", two characters, so only a longer string shows that the
  // deployment stored code.
  EXPECT_GT(node.rpc("eth_getCode", {address, "latest"}).get<std::string>().size(), 2u);
}

TEST(AnvilNode, HoldsTransactionsPendingWhenMiningIsOff) {
  test::AnvilNode node(test::AnvilOptions{31337, false});
  const auto& from = test::AnvilNode::dev_accounts()[0].address;
  const auto& to = test::AnvilNode::dev_accounts()[1].address;
  const auto hash =
      node.rpc("eth_sendTransaction", {{{"from", from}, {"to", to}, {"value", "0x1"}}});
  // A pending transaction has no receipt yet: the node replies with a null result, not an error,
  // so rpc() returns instead of throwing.
  EXPECT_TRUE(node.rpc("eth_getTransactionReceipt", {hash}).is_null());
  node.mine();
  EXPECT_FALSE(node.rpc("eth_getTransactionReceipt", {hash}).is_null());
}

}  // namespace
