// The event watcher against local anvil nodes and a stub of the web service's progress
// endpoints: windows, progress, fail-over, re-processing and stop requests.

#include "common/chain/event_watcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/chain/event_reader.hpp"
#include "common/chain/gateway_fixture.hpp"
#include "common/services/server_session.hpp"
#include "rig/anvil_node.hpp"
#include "rig/http_stub.hpp"
#include "rig/rpc_proxy.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using eth::abi::Value;
using qel::Blockchain;
using qel::Chain;
using support::Clock;

constexpr std::uint64_t kWatcherChainId = 53935;
constexpr auto kProgressPath = "/count/Poked/";
// The start-up test stops before any reader is made.
constexpr auto kNoContract = "0x0000000000000000000000000000000000000001";

/// What the test's event builder makes of one Poked log.
struct Poke {
  std::uint64_t block = 0;
  std::uint64_t value = 0;
  friend bool operator==(const Poke&, const Poke&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Poke& poke) {
    return out << "{block " << poke.block << ", value " << poke.value << "}";
  }
};

std::string probe_abi() { return test::contract_artifact("Probe", "Probe").abi; }

/// Sends Probe.poke(value) and waits until it is mined, so that blocks mined next come after it.
void poke(test::AnvilNode& node, const std::string& probe, std::uint64_t value,
          std::size_t account = 0) {
  const auto hash = node.rpc("eth_sendTransaction",
                             {{{"from", test::AnvilNode::dev_accounts().at(account).address},
                               {"to", probe},
                               {"data", test::call_data("poke(uint256)", {Value(value)})}}});
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!node.rpc("eth_getTransactionReceipt", {hash}).is_null()) return;
    std::this_thread::sleep_for(5ms);
  }
  FAIL() << "poke(" << value << ") was not mined";
}

/// True when another thread cannot take the lock now.
bool held_elsewhere(std::recursive_mutex& lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      if (!lock.try_lock()) return true;
                      lock.unlock();
                      return false;
                    })
      .get();
}

template <class Condition>
bool watcher_eventually(Condition condition, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

/// How one test runs its watcher.
struct Watch {
  std::string contract;
  std::optional<std::string> event_name = "Poked";
  std::uint64_t catchup_size = 5;
  std::chrono::duration<double> iteration_delay = 2s;
  std::string task_name = "probe";
  std::recursive_mutex* chain_lock = nullptr;
  /// Runs in the event builder before the record is queued; may throw to fail the pass.
  std::function<void(const qel::DecodedLog&)> before_queueing = nullptr;
};

class EventWatcherTest : public test::GatewayTest {
 protected:
  EventWatcherTest() {
    service_.on("GET", kProgressPath, test::StubReply::text("100"));
    service_.fallback([](const test::RecordedRequest&) { return test::StubReply::text("ok"); });
    on_sleep({});
  }
  ~EventWatcherTest() override { watcher_.reset(); }  // before the service and the queue

  /// Sleeps pass on the manual clock, each also taking a sliver of real time so that a
  /// waiting watcher does not spin; `extra` sees every sleep first.
  void on_sleep(std::function<void(Clock::Duration)> extra) {
    clock_.on_sleep([extra = std::move(extra)](Clock::Duration duration) {
      if (extra) extra(duration);
      std::this_thread::sleep_for(std::min<Clock::Duration>(duration / 100, 10ms));
    });
  }

  void start(Watch watch) {
    watcher_ = std::make_unique<qel::EventWatcherThread>([this, watch = std::move(watch)](
                                                             support::StopSignal& stop) {
      const std::string abi = probe_abi();
      qel::event_watcher<Poke>(
          [&] { return qel::EventReader::on_chain(Chain::QelChain, watch.contract, abi, "Poked"); },
          [&](eth::RpcClient&, qel::EventQueue<Poke>& queue, const qel::DecodedLog& log, Chain) {
            if (watch.before_queueing) watch.before_queueing(log);
            queue.put({log.block_number, log.args["value"].as_u64()});
          },
          std::nullopt, watch.event_name, watch.iteration_delay, queue_, Chain::QelChain, &session_,
          watch.task_name, &stop, watch.catchup_size, watch.chain_lock);
    });
  }

  /// Every record queued so far, oldest first.
  std::vector<Poke> received() {
    for (auto& poke : queue_.drain()) received_.push_back(poke);
    return received_;
  }

  /// The blocks reported to the service so far, in order.
  std::vector<std::uint64_t> reported() const {
    std::vector<std::uint64_t> blocks;
    for (const auto& request : service_.requests()) {
      const std::string& path = request.path;
      if (path.rfind(kProgressPath, 0) != 0 || path == kProgressPath) continue;
      blocks.push_back(std::stoull(path.substr(std::string_view(kProgressPath).size())));
    }
    return blocks;
  }

  /// The waits between passes (pacing sleeps are 0.25 s at most), in order.
  std::vector<Clock::Duration> delays() const {
    std::vector<Clock::Duration> found;
    for (const auto sleep : clock_.sleeps()) {
      if (sleep > 250ms) found.push_back(sleep);
    }
    return found;
  }

  std::size_t delays_of(Clock::Duration length) const {
    const auto all = delays();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), length));
  }

  test::HttpStub service_;
  // A time-out that a loaded machine's stub answers within; the lost reports never answer.
  qel::ServerSession session_{service_.url("/"), std::nullopt, std::nullopt, 2s};
  qel::EventQueue<Poke> queue_;
  std::vector<Poke> received_;
  std::unique_ptr<qel::EventWatcherThread> watcher_;
};

/// Waits until the node's latest block is `number`: anvil may answer a mining request before
/// the last block is the latest.
void settle(test::AnvilNode& node, std::uint64_t number) {
  ASSERT_TRUE(watcher_eventually([&] {
    return std::stoull(node.rpc("eth_blockNumber").get<std::string>(), nullptr, 16) == number;
  }));
}

/// A node with the Probe contract deployed in block 1 and `blocks` blocks in all.
struct ProbeNode {
  explicit ProbeNode(std::uint64_t blocks) {
    probe = test::deploy(node, "Probe", "Probe");
    if (blocks > 1) node.mine(static_cast<unsigned>(blocks - 1));
    settle(node, blocks);
  }
  test::AnvilNode node{kWatcherChainId};
  std::string probe;
};

TEST_F(EventWatcherTest, FollowsEventsAcrossWindowsAndFailsOverToTheSecondNode) {
  test::AnvilNode first(kWatcherChainId), second(kWatcherChainId);
  std::string probe;
  for (auto* node : {&first, &second}) {
    // The same deployer nonce gives the same address, so both nodes hold the same contract.
    const std::string deployed = test::deploy(*node, "Probe", "Probe");  // block 1
    if (probe.empty()) probe = deployed;
    ASSERT_EQ(deployed, probe);
    for (std::uint64_t value = 1; value <= 4; ++value) {
      poke(*node, probe, value);  // blocks 2, 6, 10, 14
      node->mine(3);
    }
    settle(*node, 17);
  }
  service_.on("GET", kProgressPath, test::StubReply::text("1"));
  use_nodes({first.url(), second.url()});
  Blockchain::nodes().update_rpc_selections();  // equal blocks: the order stays

  std::recursive_mutex chain_lock;
  std::atomic<int> lock_faults{0};
  on_sleep([&](Clock::Duration duration) {
    if (duration > 250ms && held_elsewhere(chain_lock)) ++lock_faults;  // a wait between passes
  });
  support::CapturedOutput output;
  start({.contract = probe, .chain_lock = &chain_lock, .before_queueing = [&](const auto&) {
           if (!held_elsewhere(chain_lock)) ++lock_faults;
         }});

  // Blocks 2..17 in windows of 5; block 17 alone waits for a later one.
  ASSERT_TRUE(watcher_eventually([&] { return reported().size() == 3; })) << output.err();
  // The second node moves on while the watcher still reads the first.
  poke(second, probe, 5);  // block 18
  second.mine(2);
  settle(second, 20);
  first.stop();
  ASSERT_TRUE(watcher_eventually([&] { return reported().size() == 4; })) << output.err();
  // After the window 17-20 the watcher is level with the chain: the iteration delay.
  ASSERT_TRUE(watcher_eventually([&] { return delays_of(2s) == 1; }));
  watcher_->stop();
  EXPECT_TRUE(watcher_->finished());

  EXPECT_EQ(received(), (std::vector<Poke>{{2, 1}, {6, 2}, {10, 3}, {14, 4}, {18, 5}}));
  EXPECT_EQ(reported(), (std::vector<std::uint64_t>{6, 11, 16, 20}));
  const std::string out = output.out();
  EXPECT_NE(out.find("Watching QelChain probe (" + Blockchain::to_checksum_address(probe) +
                     ") starting with block 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Switched to 1 RPC server: " + second.url()), std::string::npos) << out;
  EXPECT_EQ(out.find("Re-processing"), std::string::npos) << out;
  const auto waits = delays();
  ASSERT_GE(waits.size(), 4u);
  // three windows while behind, then a wait for a block after 17
  EXPECT_EQ(std::vector(waits.begin(), waits.begin() + 4),
            (std::vector<Clock::Duration>{500ms, 500ms, 500ms, 1s}));
  EXPECT_EQ(lock_faults.load(), 0);
}

TEST_F(EventWatcherTest, StartsFromTheStoredProgressOrTheBlockBeforeTheLatest) {
  ProbeNode chain(101);
  use_nodes({chain.node.url()});
  const struct {
    const char* name;
    std::optional<std::string> event_name;
    test::StubReply stored;
    std::uint64_t first_block;
    const char* trace;  // what the error output must show, if anything
  } rows[] = {
      {"stored progress", "Poked", test::StubReply::text("42\n"), 42, nullptr},
      {"0 counts as none", "Poked", test::StubReply::text("0"), 100, nullptr},
      {"a text that is not a number", "Poked", test::StubReply::html("<p>42</p>"), 100,
       "ValueError: The stored progress of 'Poked' is not a block number: '<p>42</p>'"},
      {"an error status", "Poked", test::StubReply::text("42", 500), 100, "HttpError: 500"},
      {"no event name: the service is not asked", std::nullopt, test::StubReply::text("42"), 100,
       nullptr},
  };
  for (const auto& [name, event_name, stored, first_block, trace] : rows) {
    service_.on("GET", kProgressPath, stored);
    service_.clear_requests();
    support::CapturedOutput output;
    start({.contract = chain.probe, .event_name = event_name, .task_name = ""});
    ASSERT_TRUE(watcher_eventually([&] {
      return output.out().find("Watching") != std::string::npos;
    })) << name;
    watcher_->stop();
    EXPECT_NE(
        output.out().find(fmt::format("Watching QelChain  ({}) starting with block {}\n",
                                      Blockchain::to_checksum_address(chain.probe), first_block)),
        std::string::npos)
        << name << "\n"
        << output.out();
    if (trace) {
      EXPECT_NE(output.err().find(trace), std::string::npos) << name << "\n" << output.err();
    } else {
      EXPECT_EQ(output.err(), "") << name;
    }
    if (!event_name) {
      EXPECT_TRUE(service_.requests().empty()) << name;
    }
  }
}

TEST_F(EventWatcherTest, ProgressOneBelowTheLatestBlockWaitsThenTakesBothNewBlocks) {
  ProbeNode chain(101);
  test::RpcProxy proxy(chain.node.port());
  use_nodes({proxy.url()});
  support::CapturedOutput output;
  start({.contract = chain.probe});  // stored progress 100

  ASSERT_TRUE(watcher_eventually([&] { return delays_of(1s) >= 2; }));  // waited, twice
  EXPECT_TRUE(proxy.params_of("eth_getLogs").empty());
  EXPECT_TRUE(reported().empty());

  chain.node.mine(1);  // block 102
  settle(chain.node, 102);
  ASSERT_TRUE(watcher_eventually([&] { return !reported().empty(); }));
  watcher_->stop();
  EXPECT_EQ(reported(), std::vector<std::uint64_t>{102});
  const auto queries = proxy.params_of("eth_getLogs");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_NE(queries[0].find(R"("fromBlock":"0x65")"), std::string::npos) << queries[0];
  EXPECT_NE(queries[0].find(R"("toBlock":"0x66")"), std::string::npos) << queries[0];
}

TEST_F(EventWatcherTest, AFailedPassRepeatsItsWindowOnlyWhenLogsOrTheBuilderFailed) {
  enum class Failing { log_query, event_builder, progress_report };
  const struct {
    const char* name;
    Failing failing;
    bool repeats;
    bool switches;  // the service's silence is no fault of the node
  } rows[] = {
      {"a log query that fails once", Failing::log_query, true, true},
      {"an event builder that fails once", Failing::event_builder, true, true},
      {"a progress report without answer", Failing::progress_report, false, false},
  };
  for (const auto& [name, failing, repeats, switches] : rows) {
    ProbeNode chain(100);
    poke(chain.node, chain.probe, 7);  // block 101
    chain.node.mine(4);                // up to 105: one window of 5 blocks
    settle(chain.node, 105);
    test::RpcProxy proxy(chain.node.port());
    use_nodes({proxy.url()});
    service_.clear_requests();
    received_.clear();
    const std::size_t waits_before = delays_of(1s);
    std::atomic<bool> builder_failed{false};
    Watch watch{.contract = chain.probe};
    switch (failing) {
      case Failing::log_query:
        proxy.fail_next("eth_getLogs");
        break;
      case Failing::event_builder:
        watch.before_queueing = [&](const qel::DecodedLog&) {
          if (!builder_failed.exchange(true)) throw support::RuntimeError("builder failed");
        };
        break;
      case Failing::progress_report:
        for (int attempt = 0; attempt < 2; ++attempt) {  // both tries outlast the time-out
          service_.enqueue("GET", "/count/Poked/105/", test::StubReply::stalled());
        }
        break;
    }
    support::CapturedOutput output;
    start(watch);
    // The failure's wait, then a wait for a block after 105.
    ASSERT_TRUE(watcher_eventually([&] { return delays_of(1s) >= waits_before + 2; })) << name;
    watcher_->stop();

    const std::string out = output.out();
    const std::string node = proxy.url().substr(0, proxy.url().size() - 1);  // without the path
    EXPECT_EQ(out.find("Switched to 1 RPC server: " + node + "\n") != std::string::npos, switches)
        << name << "\n"
        << out;
    EXPECT_EQ(Blockchain::nodes().snapshot(Chain::QelChain).switched(), switches) << name;
    EXPECT_EQ(out.find("Re-processing blocks 101-105\n") != std::string::npos, repeats)
        << name << "\n"
        << out;
    const auto queries = proxy.params_of("eth_getLogs");
    ASSERT_EQ(queries.size(), repeats ? 2u : 1u) << name;
    for (const auto& query : queries) {
      EXPECT_NE(query.find(R"("fromBlock":"0x65","toBlock":"0x69")"), std::string::npos)
          << name << ": " << query;
    }
    EXPECT_EQ(received(), (std::vector<Poke>{{101, 7}})) << name;
    // A repeated window is reported once it is done; a lost report is not sent again.
    EXPECT_EQ(reported(), (std::vector<std::uint64_t>(repeats ? 1 : 2, 105))) << name;
  }
}

/// A node of the chain that claims block 1,000,000; its log queries fail, or answer nothing
/// once and then the node goes down.
test::HttpStub::Handler lying_node(bool answers_logs_once) {
  auto logs_answered = std::make_shared<std::atomic<bool>>(false);
  return [=](const test::RecordedRequest& request) {
    const auto call = nlohmann::json::parse(request.body);
    const std::string method = call.at("method").get<std::string>();
    nlohmann::json reply = {{"jsonrpc", "2.0"}, {"id", call.at("id")}};
    if (*logs_answered) return test::StubReply::text("down", 503);
    if (method == "eth_chainId") {
      reply["result"] = fmt::format("0x{:x}", kWatcherChainId);
    } else if (method == "eth_blockNumber") {
      reply["result"] = "0xf4240";
    } else if (method == "eth_getLogs" && answers_logs_once) {
      reply["result"] = nlohmann::json::array();
      *logs_answered = true;
    } else {
      reply["error"] = {{"code", -32000}, {"message", "header not found"}};
    }
    return test::StubReply::json(reply.dump());
  };
}

// After a node that claimed blocks the chain does not have, the watcher goes on from the next
// node's own height: it neither waits for ever for those blocks nor reports them as done.
TEST_F(EventWatcherTest, AfterANodeThatLiedAboutItsHeightTheWatcherGoesOnFromTheRealOne) {
  const struct {
    const char* name;
    bool answers_logs_once;
    const char* line;            // what the output must show
    std::vector<Poke> received;  // the poke in block 7 and the one in block 11
    std::vector<std::uint64_t> reported;
  } rows[] = {
      {"its log query fails: the window to repeat is cut at the real height",
       false,
       "Re-processing blocks 6-10\n",
       {{7, 7}, {11, 8}},
       {10, 12}},
      // The lie was believed for one window (nothing tells it from the truth then); the next
      // node's height ends it.
      {"it answers a log query, then goes down: the progress goes back to the real height",
       true,
       "Warning: QelChain probe holds block 1005 as processed, past the latest block 10 of its "
       "node; going on from block 9\n",
       {{11, 8}},
       {1005, 12}},
  };
  for (const auto& [name, answers_logs_once, line, expected_received, expected_reported] : rows) {
    ProbeNode chain(6);
    poke(chain.node, chain.probe, 7);  // block 7
    chain.node.mine(3);
    settle(chain.node, 10);
    test::HttpStub liar;
    liar.on("POST", "/", lying_node(answers_logs_once));
    use_nodes({chain.node.url(), liar.url()});
    Blockchain::nodes().update_rpc_selections();  // the liar's height ranks it first
    ASSERT_EQ(Blockchain::nodes().get_node(Chain::QelChain), liar.url()) << name;
    service_.on("GET", kProgressPath, test::StubReply::text("5"));
    service_.clear_requests();
    received_.clear();
    support::CapturedOutput output;
    std::recursive_mutex chain_lock;
    start({.contract = chain.probe, .catchup_size = 1000, .chain_lock = &chain_lock});

    ASSERT_TRUE(watcher_eventually([&] { return output.out().find(line) != std::string::npos; }))
        << name << "\n"
        << output.out() << output.err();
    {
      // Blocks 11 and 12 appear between two passes: a pass that saw block 11 alone would
      // process it, and block 12 alone would then wait for a block that never comes.
      const std::lock_guard no_pass(chain_lock);
      poke(chain.node, chain.probe, 8);  // block 11
      chain.node.mine(1);
      settle(chain.node, 12);
    }
    ASSERT_TRUE(watcher_eventually([&] { return received().size() == expected_received.size(); }))
        << name << "\n"
        << output.out() << output.err();
    ASSERT_TRUE(watcher_eventually([&] { return reported() == expected_reported; }))
        << name << "\n"
        << output.out() << output.err();
    watcher_->stop();
    EXPECT_EQ(received(), expected_received) << name;
    EXPECT_EQ(reported(), expected_reported) << name;
    EXPECT_NE(output.out().find("Switched to 1 RPC server: " + chain.node.url()), std::string::npos)
        << name << "\n"
        << output.out();
  }
}

TEST_F(EventWatcherTest, AStopDuringTheStartUpRetryEndsTheWatcherWithoutAskingAgain) {
  test::HttpStub node;  // every question fails
  node.fallback([](const test::RecordedRequest&) { return test::StubReply::text("down", 503); });
  use_nodes({node.url()});
  support::StopSignal stop;
  on_sleep([&](Clock::Duration duration) {
    if (duration == 1s) stop.request_stop();  // while the watcher waits to ask again
  });
  support::CapturedOutput output;
  qel::EventQueue<Poke> queue;
  qel::event_watcher<Poke>(
      [] { return qel::EventReader::on_chain(Chain::QelChain, kNoContract, probe_abi(), "Poked"); },
      [](eth::RpcClient&, qel::EventQueue<Poke>&, const qel::DecodedLog&, Chain) {}, std::nullopt,
      std::nullopt, 2s, queue, Chain::QelChain, nullptr, "", &stop);

  EXPECT_EQ(node.requests().size(), 1u);
  EXPECT_NE(output.err().find("HttpError"), std::string::npos) << output.err();
  EXPECT_EQ(output.out(), "");
}

TEST_F(EventWatcherTest, ReaderFiltersIndexedArgumentsAtTheNodeAndOthersAfterDecoding) {
  ProbeNode chain(1);
  poke(chain.node, chain.probe, 1, 0);
  poke(chain.node, chain.probe, 2, 1);
  poke(chain.node, chain.probe, 3, 0);
  poke(chain.node, chain.probe, 3, 1);
  settle(chain.node, 5);
  use_nodes({chain.node.url()});
  auto reader = qel::EventReader::on_chain(Chain::QelChain, chain.probe, probe_abi(), "Poked");
  const Value zero = eth::Address::parse(test::AnvilNode::dev_accounts()[0].address);
  const Value one = eth::Address::parse(test::AnvilNode::dev_accounts()[1].address);
  const struct {
    const char* name;
    qel::ArgumentFilters filters;
    std::vector<std::uint64_t> values;
  } rows[] = {
      {"no filter", {}, {1, 2, 3, 3}},
      {"indexed sender", {{"by", {one}}}, {2, 3}},
      {"data value", {{"value", {Value(3)}}}, {3, 3}},
      {"both, with alternatives", {{"by", {zero}}, {"value", {Value(1), Value(3)}}}, {1, 3}},
      {"either sender", {{"by", {zero, one}}, {"value", {Value(2)}}}, {2}},
  };
  for (const auto& [name, filters, values] : rows) {
    std::vector<std::uint64_t> found;
    for (const auto& log : reader.get_logs(1, 5, filters))
      found.push_back(log.args["value"].as_u64());
    EXPECT_EQ(found, values) << name;
  }
  const struct {
    qel::ArgumentFilters filters;
    const char* message;
  } faults[] = {
      {{{"nope", {Value(1)}}}, "Event Poked(address,uint256) has no argument 'nope' to filter by"},
      {{{"by", {}}},
       "The filter of argument 'by' of event Poked(address,uint256) accepts no value"},
  };
  for (const auto& [filters, message] : faults) {
    try {
      (void)reader.get_logs(1, 5, filters);
      ADD_FAILURE() << message;
    } catch (const support::ValueError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

}  // namespace
