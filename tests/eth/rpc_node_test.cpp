// The JSON-RPC client against a local anvil node: reads, signed transactions, receipts, reverts.

#include "eth/rpc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/log.hpp"
#include "eth/transaction.hpp"
#include "rig/anvil_node.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace {

using namespace std::chrono_literals;
using eth::abi::Value;
using test_rig::thrown_message;
using ::testing::HasSubstr;

eth::PrivateKey dev_key(std::size_t index) {
  return eth::PrivateKey::from_secret(
      support::Secret(test::AnvilNode::dev_accounts().at(index).private_key));
}

eth::Address dev_address(std::size_t index) {
  return eth::Address::parse(test::AnvilNode::dev_accounts().at(index).address);
}

constexpr std::uint64_t kGwei = 1'000'000'000;

/// A transaction of the dev key with the nonce and gas the node gives, priced legacy or type 2.
eth::SignedTransaction signed_by(eth::RpcClient& client, const eth::PrivateKey& key,
                                 std::optional<eth::Address> to, eth::Bytes data, bool type2,
                                 eth::uint256 value = 0, std::uint64_t gas_limit = 0) {
  eth::Transaction tx;
  tx.chain_id = client.chain_id();
  tx.nonce = client.get_transaction_count(key.address(), eth::BlockId::pending());
  if (type2) {
    const auto base_fee = client.get_block(eth::BlockId::pending()).base_fee_per_gas.value();
    tx.fee = eth::Eip1559Fee{base_fee * 2 + kGwei, kGwei};
  } else {
    tx.fee = eth::LegacyFee{client.gas_price()};
  }
  tx.to = to;
  tx.value = value;
  tx.data = std::move(data);
  if (gas_limit == 0) {
    eth::CallRequest request{.from = key.address(), .to = to, .data = tx.data, .value = value};
    gas_limit = client.estimate_gas(request);
  }
  tx.gas_limit = gas_limit;
  return eth::sign(tx, key);
}

TEST(RpcNode, ReadsChainIdBlocksAndBalancesOnEachGameChain) {
  for (const std::uint64_t chain_id : {53935ULL, 8217ULL, 1666600000ULL}) {
    SCOPED_TRACE(chain_id);
    test::AnvilNode node(chain_id);
    eth::RpcClient client(node.url());
    EXPECT_EQ(client.chain_id(), chain_id);
    EXPECT_EQ(client.block_number(), 0u);

    const auto latest = client.get_block();
    EXPECT_EQ(latest.number, 0u);
    EXPECT_TRUE(latest.hash.has_value());
    EXPECT_GT(latest.timestamp, 0u);

    const auto pending = client.get_block(eth::BlockId::pending());
    EXPECT_EQ(pending.number, 1u);
    ASSERT_TRUE(pending.base_fee_per_gas.has_value());
    EXPECT_GT(*pending.base_fee_per_gas, 0u);

    // Anvil funds each development account with 10 000 coins.
    EXPECT_EQ(client.get_balance(dev_address(1)),
              eth::uint256_from_decimal("10000000000000000000000"));
  }
}

/// A node of the chain id given as the parameter, with the Vault test contract deployed by a
/// transaction we signed.
class VaultOnNode : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    const auto artifact = test::contract_artifact("Vault", "Vault");
    vault_abi = eth::abi::Interface::parse(artifact.abi);
    auto code = eth::from_hex(artifact.bytecode);
    const auto args = eth::abi::encode(vault_abi.constructor_inputs(), {Value("first")});
    code.insert(code.end(), args.begin(), args.end());

    const auto deployment = signed_by(client, keeper, std::nullopt, code, /*type2=*/true);
    client.send_raw_transaction(deployment.raw);
    const auto receipt = client.wait_for_receipt(deployment.hash, 10s, 20ms);
    ASSERT_TRUE(receipt.has_value());
    ASSERT_TRUE(receipt->succeeded());
    ASSERT_FALSE(receipt->to.has_value());
    ASSERT_TRUE(receipt->contract_address.has_value());
    vault = *receipt->contract_address;
  }

  [[nodiscard]] eth::Bytes call_data(std::string_view function, std::vector<Value> args) const {
    return eth::abi::encode_call(vault_abi.function(function), args);
  }

  test::AnvilNode node{GetParam()};
  eth::RpcClient client{node.url()};
  eth::PrivateKey keeper = dev_key(0);
  eth::abi::Interface vault_abi;
  eth::Address vault;
};

TEST_P(VaultOnNode, CallsViewsWithOneOutputSeveralOutputsAndAStruct) {
  const auto tx = signed_by(client, keeper, vault, call_data("deposit", {1, "seed"}),
                            /*type2=*/true, /*value=*/250);
  client.send_raw_transaction(tx.raw);
  ASSERT_TRUE(client.wait_for_receipt(tx.hash, 10s, 20ms).has_value());

  const auto read = [&](std::string_view name, std::vector<Value> args = {}) {
    const auto& function = vault_abi.function(name);
    return eth::abi::decode_result(function, client.call(vault, call_data(name, args)));
  };
  EXPECT_EQ(read("balances", {keeper.address()})[0].as_uint(), 250u);
  const auto totals = read("totals");
  EXPECT_EQ(totals["count"].as_uint(), 1u);
  EXPECT_EQ(totals["sum"].as_uint(), 250u);
  const auto summary = read("summary")[0];
  EXPECT_EQ(summary["total"].as_uint(), 250u);
  EXPECT_EQ(summary["keeper"].as_address(), keeper.address());
  EXPECT_EQ(summary["label"].as_string(), "first");

  // A read at a past block sees the state before the deposit.
  const auto before = eth::BlockId(client.block_number() - 1);
  const auto old =
      eth::abi::decode_result(vault_abi.function("total"),
                              client.call(vault, call_data("total", {}), std::nullopt, before));
  EXPECT_EQ(old[0].as_uint(), 0u);
}

TEST_P(VaultOnNode, EstimatesAPlainTransferAtItsFixedCost) {
  eth::CallRequest transfer{.from = keeper.address(), .to = dev_address(1), .value = 1};
  EXPECT_EQ(client.estimate_gas(transfer), 21000u);
}

TEST_P(VaultOnNode, SignedLegacyAndType2DepositsAreMinedWithDecodableLogs) {
  const auto& deposited = vault_abi.event("Deposited");
  const struct {
    bool type2;
    std::uint64_t slot;
    const char* note;
  } cases[] = {{false, 7, "legacy"}, {true, 9, "type two"}};
  for (const auto& [type2, slot, note] : cases) {
    SCOPED_TRACE(note);
    const auto tx = signed_by(client, keeper, vault, call_data("deposit", {slot, note}), type2,
                              /*value=*/1000);
    EXPECT_EQ(client.send_raw_transaction(tx.raw), tx.hash);
    const auto receipt = client.wait_for_receipt(tx.hash, 10s, 20ms);
    ASSERT_TRUE(receipt.has_value());
    EXPECT_TRUE(receipt->succeeded());
    EXPECT_EQ(receipt->type, type2 ? 2u : 0u);
    EXPECT_EQ(receipt->transaction_hash, tx.hash);
    EXPECT_EQ(receipt->from, keeper.address());
    EXPECT_EQ(receipt->to, vault);
    EXPECT_FALSE(receipt->contract_address.has_value());
    EXPECT_GT(receipt->gas_used, 21000u);
    EXPECT_TRUE(receipt->effective_gas_price.has_value());

    ASSERT_EQ(receipt->logs.size(), 1u);
    const auto& log = receipt->logs[0];
    EXPECT_EQ(log.address, vault);
    EXPECT_EQ(log.transaction_hash, tx.hash);
    EXPECT_EQ(log.block_number, receipt->block_number);
    EXPECT_EQ(log.log_index, 0u);
    ASSERT_TRUE(eth::abi::is_log_of(deposited, log.topics));
    const auto args = eth::abi::decode_log(deposited, log.topics, log.data);
    EXPECT_EQ(args["from"].as_address(), keeper.address());
    EXPECT_EQ(args["slot"].as_uint(), slot);
    EXPECT_EQ(args["amount"].as_uint(), 1000u);
    EXPECT_EQ(args["note"].as_string(), note);
  }

  // Filtered by the indexed slot, only the second deposit's log comes back.
  eth::LogFilter filter{.addresses = {vault},
                        .topics = {{deposited.topic()}, {}, {eth::to_big_endian(9)}},
                        .from_block = 0,
                        .to_block = eth::BlockId::latest()};
  const auto logs = client.get_logs(filter);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(eth::abi::decode_log(deposited, logs[0].topics, logs[0].data)["note"].as_string(),
            "type two");
}

TEST_P(VaultOnNode, RevertingCallsAndEstimatesRaiseContractLogicErrorWithTheReason) {
  const auto max = eth::uint256_from_hex("0x" + std::string(64, 'f'));
  const struct {
    const char* function;
    Value argument;
    const char* reason;
  } cases[] = {
      {"withdraw", 1, "execution reverted: Not enough"},  // require with a message
      {"next", max, "Panic(0x11): arithmetic underflow or overflow"},
      {"check", 7, "Panic(0x1): assertion failed"},
  };
  for (const auto& [function, argument, reason] : cases) {
    SCOPED_TRACE(function);
    const eth::CallRequest request{
        .from = keeper.address(), .to = vault, .data = call_data(function, {argument})};
    using support::ContractLogicError;
    EXPECT_THAT(thrown_message<ContractLogicError>([&] { (void)client.call(request); }),
                HasSubstr(reason));
    EXPECT_THAT(thrown_message<ContractLogicError>([&] { (void)client.estimate_gas(request); }),
                HasSubstr(reason));
  }
}

TEST_P(VaultOnNode, MinedButRevertedTransactionHasAReceiptWithStatusZero) {
  // A fixed gas limit skips the estimate, which would refuse the reverting call.
  const auto tx = signed_by(client, keeper, vault, call_data("withdraw", {1}), /*type2=*/false, 0,
                            /*gas_limit=*/100'000);
  client.send_raw_transaction(tx.raw);
  const auto receipt = client.wait_for_receipt(tx.hash, 10s, 20ms);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->status, 0u);
  EXPECT_FALSE(receipt->succeeded());
  EXPECT_TRUE(receipt->logs.empty());
}

TEST_P(VaultOnNode, ARejectedTransactionIsTheNodesErrorWithItsCodeAndMessage) {
  eth::Transaction reused;  // nonce 0 went into the deployment
  reused.chain_id = GetParam();
  reused.nonce = 0;
  reused.fee = eth::LegacyFee{100 * kGwei};
  reused.gas_limit = 21000;
  reused.to = dev_address(1);
  reused.value = 1;
  const auto tx = eth::sign(reused, keeper);
  try {
    client.send_raw_transaction(tx.raw);
    FAIL() << "a reused nonce was accepted";
  } catch (const eth::RpcError& error) {
    EXPECT_NE(error.code(), 0);
    EXPECT_NE(error.node_message().find("nonce"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("eth_sendRawTransaction"), std::string::npos);
    EXPECT_TRUE(support::is_value_error(error));
  }
}

INSTANTIATE_TEST_SUITE_P(GameChains, VaultOnNode, ::testing::Values(53935, 8217));

TEST(RpcNode, PendingCountRunsAheadOfLatestUntilTheBlockIsMined) {
  test::AnvilNode node(test::AnvilOptions{8217, /*mining=*/false});
  eth::RpcClient client(node.url());
  const auto key = dev_key(2);
  const auto tx = signed_by(client, key, dev_address(1), {}, /*type2=*/false, /*value=*/5);
  client.send_raw_transaction(tx.raw);

  EXPECT_EQ(client.get_transaction_count(key.address(), eth::BlockId::latest()), 0u);
  EXPECT_EQ(client.get_transaction_count(key.address(), eth::BlockId::pending()), 1u);

  support::ManualClock clock;
  EXPECT_FALSE(client.wait_for_receipt(tx.hash, 12s, 5s, clock).has_value());
  EXPECT_EQ(clock.sleeps(), (std::vector<support::Clock::Duration>{5s, 5s, 2s}));

  node.mine();
  const auto receipt = client.wait_for_receipt(tx.hash, 12s, 5s, clock);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->block_number, 1u);
  EXPECT_EQ(client.get_transaction_count(key.address(), eth::BlockId::latest()), 1u);
}

TEST(RpcNode, AStoppedNodeIsAConnectionErrorNamingIt) {
  test::AnvilNode node;
  eth::RpcClient client(node.url(), 2s);
  ASSERT_EQ(client.chain_id(), 31337u);
  node.stop();
  try {
    (void)client.block_number();
    FAIL() << "a stopped node answered";
  } catch (const support::ConnectionError& error) {
    EXPECT_NE(std::string(error.what()).find(client.node()), std::string::npos) << error.what();
  }
}

}  // namespace
