// The chain gateway against local anvil nodes: ranking, fail-over, pacing, reads, transactions.

#include "common/chain/blockchain.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/chain/gateway_fixture.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "eth/keccak.hpp"
#include "rig/anvil_node.hpp"
#include "rig/dying_node.hpp"
#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"
#include "rig/rpc_proxy.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/secret.hpp"

namespace {

using namespace std::chrono_literals;
using eth::abi::Value;
using qel::Blockchain;
using qel::Chain;
using support::Clock;

constexpr std::uint64_t kQelChainId = 53935;

eth::Address dev_address(std::size_t index) {
  return eth::Address::parse(test::AnvilNode::dev_accounts().at(index).address);
}

std::size_t count(const std::vector<std::string>& methods, std::string_view method) {
  return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), method));
}

// Ranking and fail-over

class Ranking : public test::GatewayTest {};

TEST_F(Ranking, OrdersNodesByLatestBlockWithADeadNodeLastAndTiesInOrder) {
  test::AnvilNode at100(kQelChainId), at120(kQelChainId), also120(kQelChainId);
  at100.mine(100);
  at120.mine(120);
  also120.mine(120);
  const test::RefusingPort dead;
  const struct {
    const char* name;
    std::vector<std::string> nodes;
    std::vector<std::string> ranked;
  } rows[] = {
      {"highest first, the failed node last",
       {dead.url(), at100.url(), at120.url()},
       {at120.url(), at100.url(), dead.url()}},
      {"equal blocks keep their previous order",
       {also120.url(), at100.url(), at120.url()},
       {also120.url(), at120.url(), at100.url()}},
  };
  for (const auto& [name, nodes, ranked] : rows) {
    use_nodes(nodes);
    Blockchain::nodes().update_rpc_selections();
    const auto ring = Blockchain::nodes().snapshot(Chain::QelChain);
    EXPECT_EQ(ring.nodes(), ranked) << name;
    EXPECT_EQ(Blockchain::nodes().get_node(Chain::QelChain), ranked.front()) << name;
    EXPECT_TRUE(ring.switched()) << name;
  }
  EXPECT_TRUE(clock_.sleeps().empty());  // ranking is not paced
}

// A node of another chain would hand out its own blocks and nonces as this chain's.
TEST_F(Ranking, ANodeOfAnotherChainIsDroppedWithAWarningHoweverHighItsBlock) {
  test::AnvilNode ours(kQelChainId), other(31337);
  ours.mine(5);
  other.mine(50);
  use_nodes({other.url(), ours.url()});
  support::CapturedOutput output;
  Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(Blockchain::nodes().snapshot(Chain::QelChain).nodes(),
            std::vector<std::string>{ours.url()});
  EXPECT_EQ(Blockchain::get_current_block(Chain::QelChain), 5u);
  EXPECT_NE(output.out().find("Warning: dropping " + other.url() +
                              " from the QelChain RPC nodes: it answers for chain 31337, not " +
                              std::to_string(kQelChainId) + "\n"),
            std::string::npos)
      << output.out();

  use_nodes({other.url()});
  Blockchain::nodes().update_rpc_selections();
  try {
    (void)Blockchain::nodes().get_node(Chain::QelChain);
    ADD_FAILURE() << "a node of another chain serves";
  } catch (const support::SettingError& error) {
    EXPECT_STREQ(error.what(),
                 "No RPC node for QelChain: every node of setting 'chains.QelChain.rpc_nodes' "
                 "answers for another chain");
  }
}

// Nodes are asked at once: three nodes that never answer cost one time-out, not three.
// Nodes are probed side by side, so that dead ones cost one time-out, not one each. Every
// node here holds its first reply until all three have been asked: probed one after another,
// the first would time out before the others were asked, and rank last.
TEST_F(Ranking, NodesAreProbedInParallel) {
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::size_t> asked;
  };
  auto gate = std::make_shared<Gate>();
  test::HttpStub stubs[3];
  std::vector<std::string> nodes;
  for (std::size_t i = 0; i < std::size(stubs); ++i) {
    const std::uint64_t height = 3 - i;  // given highest first, as they must be ranked
    stubs[i].on("POST", "/", [gate, i, height](const test::RecordedRequest& request) {
      {
        std::unique_lock held(gate->lock);
        gate->asked.insert(i);
        gate->changed.notify_all();
        gate->changed.wait_for(held, 30s, [&] { return gate->asked.size() == 3; });
      }
      const auto call = nlohmann::json::parse(request.body);
      const std::string method = call.at("method").get<std::string>();
      nlohmann::json reply = {{"jsonrpc", "2.0"}, {"id", call.at("id")}};
      reply["result"] = fmt::format("0x{:x}", method == "eth_chainId" ? kQelChainId : height);
      return test::StubReply::json(reply.dump());
    });
    nodes.push_back(stubs[i].url());
  }
  use_nodes(nodes, /*rpc_timeout_seconds=*/10);
  Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(Blockchain::nodes().snapshot(Chain::QelChain).nodes(), nodes);  // none timed out
}

// The chain id is checked once per node and kept: asked again once the answer has aged or
// after the node failed, so that a node that moves to another chain is still dropped.
TEST_F(Ranking, ANodesChainIsAskedOnceUntilTheAnswerAgesOrTheNodeFails) {
  test::AnvilNode node(kQelChainId);
  test::RpcProxy first(node.port()), second(node.port());
  use_nodes({first.url(), second.url()});
  const auto asked = [](const test::RpcProxy& proxy) {
    return count(proxy.methods(), "eth_chainId");
  };
  for (int pass = 0; pass < 3; ++pass) Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(asked(first), 1u);
  EXPECT_EQ(asked(second), 1u);
  EXPECT_EQ(count(first.methods(), "eth_blockNumber"), 3u);

  // Fail-over steps away from the first node: its chain is asked again, the other's not.
  ASSERT_EQ(Blockchain::nodes().get_next_node(Chain::QelChain), second.url());
  Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(asked(first), 2u);
  EXPECT_EQ(asked(second), 1u);

  clock_.advance(qel::ChainChecks::kMaxAge);
  Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(asked(first), 3u);
  EXPECT_EQ(asked(second), 2u);
}

TEST_F(Ranking, AfterARankingFailOverWalksTheRingOfTwoNodes) {
  test::AnvilNode first(kQelChainId), second(kQelChainId);
  first.mine(5);
  use_nodes({second.url(), first.url()});
  Blockchain::nodes().update_rpc_selections();
  EXPECT_EQ(Blockchain::nodes().get_node(Chain::QelChain), first.url());
  EXPECT_EQ(Blockchain::nodes().get_next_node(Chain::QelChain), second.url());
  EXPECT_EQ(Blockchain::nodes().get_next_node(Chain::QelChain), first.url());
  EXPECT_EQ(Blockchain::nodes().get_archival_node(Chain::QelChain), second.url());  // not ranked
  // the next client goes to the node now current
  Blockchain::nodes().get_next_node(Chain::QelChain);
  EXPECT_EQ(Blockchain::get_current_block(Chain::QelChain), 0u);
}

TEST_F(Ranking, DebugListingAndSwitchLinesNeverShowAKeyInTheNodeAddress) {
  test::AnvilNode node(kQelChainId);
  const std::string keyed =
      "http://user:hunter2@127.0.0.1:" + std::to_string(node.port()) + "/?apikey=SECRET123";
  use_nodes({keyed, node.url()});
  Blockchain::set_debug(true);
  support::CapturedOutput output;
  Blockchain::nodes().update_rpc_selections();
  Blockchain::switch_rpc_servers(Chain::QelChain);
  const std::string shown = "http://127.0.0.1:" + std::to_string(node.port());
  const std::string text = output.out();
  EXPECT_NE(text.find("\nUpdating RPC node selections:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n1 nodes:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t('" + shown + "', 0, "), std::string::npos) << text;
  EXPECT_NE(text.find("Switched to 1 RPC server: " + node.url()), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET123"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

TEST_F(Ranking, AChainWithoutNodesIsASettingErrorNamingTheSetting) {
  use_nodes({});
  try {
    (void)Blockchain::nodes().get_node(Chain::QelChain);
    ADD_FAILURE();
  } catch (const support::SettingError& error) {
    EXPECT_STREQ(error.what(),
                 "No RPC node for QelChain: setting 'chains.QelChain.rpc_nodes' is not set");
  }
  try {
    (void)Blockchain::nodes().get_w3(Chain::QelChain, /*archival=*/true);
    ADD_FAILURE();
  } catch (const support::SettingError& error) {
    EXPECT_STREQ(
        error.what(),
        "No archival node for QelChain: setting 'chains.QelChain.archival_nodes' is not set");
  }
  Blockchain::nodes().update_rpc_selections();  // never fails
}

TEST_F(Ranking, FailOverStepsFromManyThreadsAreNeverLost) {
  use_nodes({"http://127.0.0.1:1/a", "http://127.0.0.1:1/b", "http://127.0.0.1:1/c"});
  Blockchain::nodes().get_next_node(Chain::QelChain);  // the first step only sets the flag
  constexpr int kThreads = 8;
  constexpr int kSteps = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kSteps; ++i) Blockchain::nodes().get_next_node(Chain::QelChain);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Blockchain::nodes().snapshot(Chain::QelChain).index(), (kThreads * kSteps) % 3);
}

// Pacing

class Pacing : public test::GatewayTest {};

TEST_F(Pacing, RequestsSleepTheElapsedTimeCappedAndFailuresLeaveTheTime) {
  test::AnvilNode node(kQelChainId);
  const test::RefusingPort dead;
  use_nodes({node.url(), dead.url()});
  Blockchain::nodes().update_rpc_selections();  // the dead node goes second
  const struct {
    Clock::Duration pause;
    bool fails;
    Clock::Duration sleep;
  } rows[] = {
      {0ms, false, 250ms},    // the first paced request on the chain
      {100ms, false, 100ms},  // 0.1 s after the previous one finished
      {2s, false, 250ms},     // long after: capped
      {100ms, true, 100ms},   // a failing request sleeps as usual ...
      {0ms, false, 200ms},    // ... but leaves the last-use time where it was
  };
  for (const auto& [pause, fails, sleep] : rows) {
    clock_.advance(pause);
    if (fails) {
      Blockchain::nodes().get_next_node(Chain::QelChain);
      EXPECT_THROW((void)Blockchain::get_current_block(Chain::QelChain), support::ConnectionError);
      Blockchain::nodes().get_next_node(Chain::QelChain);
    } else {
      EXPECT_EQ(Blockchain::get_current_block(Chain::QelChain), 0u);
    }
    EXPECT_EQ(clock_.sleeps().back(), sleep) << "after " << pause.count() << " ns";
  }
}

// Transaction fields

class TxFields : public test::GatewayTest {};

TEST_F(TxFields, GweiPricesBecomeExactWeiAndTheNonceIsThePendingCount) {
  test::AnvilNode node(kQelChainId);
  use_nodes({node.url()});
  node.rpc("evm_setAutomine", {false});
  node.rpc("eth_sendTransaction", {{{"from", test::AnvilNode::dev_accounts()[0].address},
                                    {"to", test::AnvilNode::dev_accounts()[1].address},
                                    {"value", "0x1"}}});
  const struct {
    qel::GasPrice price;
    std::optional<double> multiplier;
    std::variant<eth::LegacyFee, eth::Eip1559Fee> fee;
  } rows[] = {
      {25.5, std::nullopt, eth::LegacyFee{25'500'000'000}},
      {25.5, 1.2, eth::LegacyFee{30'600'000'000}},
      {25.5, 0.0, eth::LegacyFee{25'500'000'000}},  // a zero multiplier is no multiplier
      {qel::FeeMarketGasPrice{30.0, 1.5}, 1.2,      // the multiplier leaves fee maps alone
       eth::Eip1559Fee{30'000'000'000, 1'500'000'000}},
  };
  for (const auto& [price, multiplier, fee] : rows) {
    const auto info = Blockchain::get_tx_info(Chain::QelChain, dev_address(0), price, multiplier);
    EXPECT_EQ(info.nonce, 1u);  // the unmined transfer counts
    EXPECT_EQ(info.chain_id, kQelChainId);
    EXPECT_EQ(info.fee.index(), fee.index());
    if (const auto* legacy = std::get_if<eth::LegacyFee>(&fee)) {
      EXPECT_EQ(std::get<eth::LegacyFee>(info.fee).gas_price, legacy->gas_price);
    } else {
      const auto& want = std::get<eth::Eip1559Fee>(fee);
      const auto& got = std::get<eth::Eip1559Fee>(info.fee);
      EXPECT_EQ(got.max_fee_per_gas, want.max_fee_per_gas);
      EXPECT_EQ(got.max_priority_fee_per_gas, want.max_priority_fee_per_gas);
    }
  }
}

TEST_F(TxFields, AFeeMapWithoutBothEntriesFailsBeforeAskingTheNode) {
  const test::RefusingPort dead;  // asking it would be a connection error instead
  use_nodes({dead.url()});
  try {
    (void)Blockchain::get_tx_info(Chain::QelChain, dev_address(0),
                                  qel::FeeMarketGasPrice{30.0, std::nullopt});
    ADD_FAILURE();
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "Gas price map lacks 'maxPriorityFeePerGas'");
  }
  EXPECT_TRUE(clock_.sleeps().empty());
}

// Reads and balances

class Reads : public test::GatewayTest {
 protected:
  Reads() : proxy(node.port()) {
    use_nodes({proxy.url()});
    shapes = test::deploy(node, "Shapes", "Shapes");
    abi = test::contract_artifact("Shapes", "Shapes").abi;
  }

  test::AnvilNode node{kQelChainId};
  test::RpcProxy proxy;
  std::string shapes;
  std::string abi;
};

TEST_F(Reads, OneOutputGivesItsValueAndSeveralTheirList) {
  // a lower-case address is put into checksum form
  EXPECT_EQ(Blockchain::read(Chain::QelChain, shapes, abi, "getCurrentStamina", {12}), Value(25));
  EXPECT_EQ(Blockchain::read(qel::ChainData(Chain::QelChain), shapes, abi, "getReserves"),
            Value(std::vector<Value>{1000, 2000, 1700000000}));
  EXPECT_EQ(count(proxy.methods(), "eth_call"), 2u);
  EXPECT_EQ(clock_.sleeps().size(), 2u);  // both paced
}

TEST_F(Reads, RevertsUnknownNamesAndBadArgumentsAreTheirOwnErrors) {
  try {
    (void)Blockchain::read(Chain::QelChain, shapes, abi, "broken");
    ADD_FAILURE();
  } catch (const qel::ContractLogicError& error) {
    EXPECT_NE(std::string(error.what()).find("no liquidity"), std::string::npos) << error.what();
  }
  EXPECT_THROW((void)Blockchain::read(Chain::QelChain, shapes, abi, "missing"), support::KeyError);
  proxy.clear();
  EXPECT_THROW((void)Blockchain::read(Chain::QelChain, shapes, abi, "getCurrentStamina", {true}),
               support::ValueError);
  EXPECT_THROW((void)Blockchain::read(Chain::QelChain, "0x12", abi, "getReserves"),
               support::ValueError);
  EXPECT_TRUE(proxy.methods().empty());  // refused before any request
}

TEST_F(Reads, GasIsTheNativeBalanceInWholeCoinsAndTheBlockTheLatest) {
  const std::string wallet = "0x00000000000000000000000000000000000000aa";
  node.rpc("anvil_setBalance", {wallet, "0x14d1120d7b160000"});  // 1.5 coins
  EXPECT_EQ(Blockchain::get_gas(Chain::QelChain, eth::Address::parse(wallet)), 1.5);
  node.mine(3);
  auto client = Blockchain::get_web3_client(Chain::QelChain);
  EXPECT_EQ(Blockchain::get_current_block(Chain::QelChain, &client), 4u);  // deployment + 3
  EXPECT_EQ(count(proxy.methods(), "eth_getBalance"), 1u);
}

// Transactions

class Writes : public test::GatewayTest {
 protected:
  Writes() : proxy(node.port()), logger("gateway test") {
    use_nodes({proxy.url()});
    shapes = test::deploy(node, "Shapes", "Shapes");
    abi = test::contract_artifact("Shapes", "Shapes").abi;
    logger.set_threshold(support::LogLevel::debug);
    proxy.clear();
  }

  qel::ChainData context(qel::GasPrice price = 2.0, double timeout = 60.0) const {
    const auto& account = test::AnvilNode::dev_accounts()[0];
    return qel::ChainData(Chain::QelChain, eth::Address::parse(account.address),
                          support::Secret(account.private_key), price, logger, timeout);
  }

  std::uint64_t pending_nonce() {
    return std::stoull(
        node.rpc("eth_getTransactionCount", {test::AnvilNode::dev_accounts()[0].address, "pending"})
            .get<std::string>(),
        nullptr, 16);
  }

  test::AnvilNode node{kQelChainId};
  test::RpcProxy proxy;
  support::Logger logger;
  std::string shapes;
  std::string abi;
};

TEST_F(Writes, SendsOneTransactionAndReturnsItsReceiptWithTheLogLinesInOrder) {
  const struct {
    const char* name;
    qel::GasPrice price;
    std::uint64_t type;
  } rows[] = {
      {"a number is a legacy price", 2.0, 0},
      {"a fee map is a type-2 price", qel::FeeMarketGasPrice{3.0, 1.0}, 2},
  };
  for (const auto& [name, price, type] : rows) {
    proxy.clear();
    support::CapturedOutput output;
    const auto receipt = Blockchain::write(context(price), shapes, abi, "pass");
    ASSERT_TRUE(receipt.has_value()) << name;
    EXPECT_EQ(receipt->status, 1u) << name;
    EXPECT_EQ(receipt->type, type) << name;
    EXPECT_EQ(count(proxy.methods(), "eth_sendRawTransaction"), 1u) << name;
    EXPECT_EQ(
        proxy.params_of("eth_getTransactionCount").at(0).find("\"pending\"") != std::string::npos,
        true)
        << name;
    const std::string text = output.out();
    const auto signing = text.find("Signing 'pass' transaction\n");
    const auto sending = text.find("Sending transaction {'nonce': ");
    const auto sent = text.find("Transaction successfully sent, waiting on receipt\n");
    const auto mined = text.find("Transaction mined!\n");
    EXPECT_LT(signing, sending) << text;
    EXPECT_LT(sending, sent) << text;
    EXPECT_LT(sent, mined) << text;
    EXPECT_NE(mined, std::string::npos) << text;
    const auto& key = test::AnvilNode::dev_accounts()[0].private_key;
    EXPECT_EQ(text.find(key.substr(2, 16)), std::string::npos) << "the key leaked";
  }
}

// A gate that throws keeps the transaction from being signed or sent; its end lets them go again.
TEST_F(Writes, ATransactionGateThatThrowsStopsTheTransactionBeforeTheNodeHearsOfIt) {
  struct Closed {};
  const auto nonce = pending_nonce();
  int asked = 0;
  {
    const qel::TransactionGate open([&] { ++asked; });
    {
      const qel::TransactionGate closed([&] { throw Closed{}; });
      EXPECT_THROW((void)Blockchain::write(context(), shapes, abi, "pass"), Closed);
    }
    EXPECT_TRUE(proxy.methods().empty());  // not even the nonce was asked
    EXPECT_EQ(pending_nonce(), nonce);
    EXPECT_TRUE(Blockchain::write(context(), shapes, abi, "pass").has_value());
  }
  EXPECT_EQ(asked, 1);  // the outer gate saw only the write its inner gate let through
  EXPECT_TRUE(Blockchain::write(context(), shapes, abi, "pass").has_value());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(count(proxy.methods(), "eth_sendRawTransaction"), 2u);
}

TEST_F(Writes, TheReceiptProcessorGetsTheBoundContractAndTheReceipt) {
  const auto count_of = [this](const qel::Contract& contract, const qel::TxReceipt& receipt) {
    EXPECT_EQ(contract.address.checksum(), Blockchain::to_checksum_address(shapes));
    const auto events = Blockchain::get_events(receipt, abi, {"Passed"});
    return events.at("Passed").at(0).args["count"].as_u64();
  };
  EXPECT_EQ(Blockchain::write(context(), shapes, abi, "pass", {}, count_of), 1u);
  EXPECT_EQ(Blockchain::write(context(), shapes, abi, "pass", {}, count_of, 1.5), 2u);
}

TEST_F(Writes, AReceiptThatDoesNotComeInTimeIsAWarningAndNone) {
  node.rpc("evm_setAutomine", {false});
  const auto before = pending_nonce();
  support::CapturedOutput output;
  bool processed = false;
  const auto result = Blockchain::write(context(2.0, 60.0), shapes, abi, "pass", {},
                                        [&](const qel::Contract&, const qel::TxReceipt&) {
                                          processed = true;
                                          return 0;
                                        });
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(processed);
  EXPECT_NE(output.out().find("Transaction did not complete within 60 seconds!\n"),
            std::string::npos)
      << output.out();
  EXPECT_EQ(output.out().find("Transaction mined!"), std::string::npos);
  // polled every 5 s on the fake clock, for the whole minute
  const auto sleeps = clock_.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(5s)), 12);
  // the transaction still waits, and the next one takes the nonce after it
  EXPECT_EQ(pending_nonce(), before + 1);
  const auto info = Blockchain::get_tx_info(Chain::QelChain, dev_address(0), 2.0);
  EXPECT_EQ(info.nonce, before + 1);
}

TEST_F(Writes, AReceiptIsAwaitedThroughTheNextNodeWhenTheOneThatTookTheTransactionDies) {
  test::DyingNode first(node);
  use_nodes({first.url(), proxy.url()});
  proxy.clear();
  support::CapturedOutput output;
  const auto receipt = Blockchain::write(context(2.0, 60.0), shapes, abi, "pass");
  ASSERT_TRUE(receipt.has_value()) << output.out();
  EXPECT_EQ(receipt->status, 1u);
  EXPECT_NE(output.out().find("Transaction mined!\n"), std::string::npos) << output.out();
  EXPECT_EQ(output.out().find("did not complete"), std::string::npos) << output.out();
  // Sent once, to the node that took it; the other node was asked for the receipt alone.
  EXPECT_EQ(first.requests("eth_sendRawTransaction"), 1u);
  EXPECT_EQ(count(proxy.methods(), "eth_sendRawTransaction"), 0u);
  EXPECT_GE(count(proxy.methods(), "eth_getTransactionReceipt"), 1u);
  // The ring stepped on: the reads that follow go to the node that answers.
  EXPECT_EQ(Blockchain::nodes().get_node(Chain::QelChain), proxy.url());
  // The next node was asked at once, not after a poll interval.
  const auto sleeps = clock_.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(5s)), 0);
}

TEST_F(Writes, AReceiptWaitOnDeadNodesEndsAtItsTimeOutWithoutSendingAgain) {
  test::DyingNode first(node);
  test::KeepAliveServer dead([](const auto&) { return std::string(); });
  dead.drop_when([](const auto&) { return true; });
  use_nodes({first.url(), dead.url()});
  support::CapturedOutput output;
  EXPECT_FALSE(Blockchain::write(context(2.0, 60.0), shapes, abi, "pass").has_value());
  EXPECT_NE(output.out().find("Transaction did not complete within 60 seconds!\n"),
            std::string::npos)
      << output.out();
  EXPECT_EQ(first.requests("eth_sendRawTransaction"), 1u);
  // Around the ring of dead nodes with a pause after every second failure, never spinning.
  const auto sleeps = clock_.sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(5s)), 12);
}

TEST_F(Writes, AMinedButRevertedTransactionIsReturnedAsItsReceiptWithStatusZero) {
  node.rpc("evm_setAutomine", {false});
  // Once the transaction is out (its estimate passed), close the gate and mine the block.
  clock_.on_sleep([this, done = false](Clock::Duration slept) mutable {
    if (done || slept < 1s) return;  // pacing sleeps are short; this is the receipt poll
    done = true;
    node.rpc("anvil_setStorageAt", {shapes, "0x0", "0x" + std::string(63, '0') + "1"});
    node.mine();
  });
  std::optional<std::uint64_t> seen_status;
  const auto status = Blockchain::write(context(), shapes, abi, "pass", {},
                                        [&](const qel::Contract&, const qel::TxReceipt& receipt) {
                                          seen_status = receipt.status;
                                          return receipt.status;
                                        });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0u);
  EXPECT_EQ(seen_status, 0u);
  EXPECT_EQ(count(proxy.methods(), "eth_sendRawTransaction"), 1u);  // no retry
}

TEST_F(Writes, ARevertAtTheEstimateRaisesBeforeAnythingIsSigned) {
  test::send_from_dev(node, shapes, test::call_data("close()", {}), 1);
  const auto before = pending_nonce();
  proxy.clear();
  support::CapturedOutput output;
  try {
    (void)Blockchain::write(context(), shapes, abi, "pass");
    ADD_FAILURE();
  } catch (const qel::ContractLogicError& error) {
    EXPECT_NE(std::string(error.what()).find("gate closed"), std::string::npos) << error.what();
  }
  EXPECT_EQ(count(proxy.methods(), "eth_sendRawTransaction"), 0u);
  EXPECT_EQ(output.out().find("Signing"), std::string::npos);
  EXPECT_EQ(pending_nonce(), before);
}

TEST_F(Writes, AContextThatCannotSignIsRefusedBeforeAnyRequest) {
  auto without_logger = context();
  without_logger.logger.reset();
  auto foreign_key = context();
  foreign_key.private_key = support::Secret(test::AnvilNode::dev_accounts()[1].private_key);
  const struct {
    const char* name;
    qel::ChainData context;
    const char* message;
  } rows[] = {
      {"no logger", without_logger, "A transaction on QelChain needs a logger in its context"},
      {"another wallet's key", foreign_key,
       "The private key of the context does not belong to "
       "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"},
      {"a fee map lacking its entries", context(qel::FeeMarketGasPrice{}),
       "Gas price map lacks 'maxFeePerGas'"},
  };
  for (const auto& [name, bad, message] : rows) {
    try {
      (void)Blockchain::write(bad, shapes, abi, "pass");
      ADD_FAILURE() << name;
    } catch (const support::Error& error) {  // a value error, or the fee map's KeyError
      EXPECT_STREQ(error.what(), message) << name;
    }
  }
  EXPECT_TRUE(proxy.methods().empty());
}

// Receipt helpers (no node needed)

eth::Bytes32 word(const eth::uint256& value) { return eth::to_big_endian(value); }

TEST(ReceiptEvents, OnlyLogsOfTheContractTheTransactionWentToAreDecoded) {
  const auto abi = test::contract_artifact("Shapes", "Shapes").abi;
  const auto gate = eth::Address::parse("0x00000000000000000000000000000000000000a1");
  const auto other = eth::Address::parse("0x00000000000000000000000000000000000000b2");
  const auto passed = eth::event_topic("Passed(address,uint256)");
  const auto by = eth::to_big_endian(eth::uint256_from_hex(dev_address(0).hex()));
  auto log = [&](const eth::Address& from, std::uint64_t index, const eth::uint256& count,
                 eth::Bytes32 topic) {
    qel::LogReceipt entry;
    entry.address = from;
    entry.topics = {topic, by};
    const auto data = word(count);
    entry.data.assign(data.begin(), data.end());
    entry.log_index = index;
    return entry;
  };
  qel::TxReceipt receipt;
  receipt.to = gate;
  receipt.logs = {
      log(gate, 0, 7, passed), log(other, 1, 8, passed),  // same event from another contract
      log(gate, 2, 9, eth::event_topic("Other(address,uint256)")), log(gate, 3, 10, passed)};
  const auto events = Blockchain::get_events(receipt, abi, {"Passed"});
  const auto& found = events.at("Passed");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].args["count"], Value(7));
  EXPECT_EQ(found[0].args["by"], Value(dev_address(0)));
  EXPECT_EQ(found[0].log_index, 0u);
  EXPECT_EQ(found[1].args["count"], Value(10));
  EXPECT_EQ(found[1].log_index, 3u);

  receipt.logs.clear();
  EXPECT_TRUE(Blockchain::get_events(receipt, abi, {"Passed"}).at("Passed").empty());
  EXPECT_THROW((void)Blockchain::get_events(receipt, abi, {"Missing"}), support::KeyError);
}

TEST(ReceiptEvents, RawAmountIsTheDataAsOneUnsignedInteger) {
  const eth::uint256 ether("1000000000000000000");
  const eth::Bytes32 ether_word = word(ether);
  const struct {
    eth::Bytes data;
    eth::uint256 amount;
  } rows[] = {
      {{}, 0},                                                    // empty data
      {eth::Bytes(ether_word.begin(), ether_word.end()), ether},  // one 32-byte word
      {{0x01, 0x00}, 256},
  };
  for (const auto& [data, amount] : rows) {
    qel::LogReceipt log;
    log.data = data;
    EXPECT_EQ(Blockchain::get_raw_amount(log), amount);
  }
}

TEST(ChecksumAddress, GivesTheEip55FormAndRefusesOtherText) {
  const struct {
    const char* text;
    const char* checksum;
  } rows[] = {
      {"0xfb6916095ca1df60bb79ce92ce3ea74c37c5d359", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"},
      {"0xFB6916095CA1DF60BB79CE92CE3EA74C37C5D359", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"},
      {"0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"},
  };
  for (const auto& [text, checksum] : rows) {
    EXPECT_EQ(Blockchain::to_checksum_address(text), checksum);
  }
  for (const char* bad : {"", "0x", "fb6916095ca1df60bb79ce92ce3ea74c37c5d359", "0x12345"}) {
    EXPECT_THROW((void)Blockchain::to_checksum_address(bad), support::ValueError) << bad;
  }
}

}  // namespace
