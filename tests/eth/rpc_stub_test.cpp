// The JSON-RPC client against a scripted HTTP node: error replies, hostile replies, time-outs.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "eth/abi/encode.hpp"
#include "eth/keccak.hpp"
#include "eth/rpc.hpp"
#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

/// Answers every request with this reply text, its "{id}" replaced by the request's id.
test::HttpStub::Handler replying(std::string text, int status = 200) {
  return [text = std::move(text), status](const test::RecordedRequest& request) {
    std::string body = text;
    const auto id = json::parse(request.body).at("id").dump();
    for (auto at = body.find("{id}"); at != std::string::npos; at = body.find("{id}")) {
      body.replace(at, 4, id);
    }
    return test::StubReply::json(body, status);
  };
}

/// A node whose address carries user info and an API key, as provider addresses do.
class StubNode : public ::testing::Test {
 protected:
  [[nodiscard]] std::string keyed_url() const {
    return "http://user:hunter2@127.0.0.1:" + std::to_string(stub.port()) + "/rpc?apikey=sekret";
  }

  test::HttpStub stub;
  eth::RpcClient client{keyed_url(), 2s};
};

enum class FailureKind { rpc, http, value };

TEST_F(StubNode, FailedAndMalformedRepliesRaiseClearErrorsNamingTheMethod) {
  const struct {
    const char* what;
    std::string body;
    int status;
    FailureKind kind;
    int code;  // the node's error code or the HTTP status
    const char* fragment;
  } cases[] = {
      {"node error", R"({"jsonrpc":"2.0","id":{id},"error":{"code":-32005,"message":"limit"}})",
       200, FailureKind::rpc, -32005, "node error -32005: limit"},
      {"error to an unreadable request", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,
        "message":"parse error"}})",
       200, FailureKind::rpc, -32700, "parse error"},
      {"rate limited", "{}", 429, FailureKind::http, 429, "HTTP 429"},
      {"server fault", "oops", 500, FailureKind::http, 500, "HTTP 500 Internal Server Error: oops"},
      {"not JSON", "<html>gateway</html>", 200, FailureKind::value, 0, "reply is not JSON"},
      {"no result", R"({"jsonrpc":"2.0","id":{id}})", 200, FailureKind::value, 0,
       "neither a result"},
      {"other id", R"({"jsonrpc":"2.0","id":999,"result":"0x1"})", 200, FailureKind::value, 0,
       "not for request id"},
      {"batch", R"([{"jsonrpc":"2.0","id":{id},"result":"0x1"}])", 200, FailureKind::value, 0,
       "not a JSON-RPC object"},
      {"number", R"({"jsonrpc":"2.0","id":{id},"result":5})", 200, FailureKind::value, 0,
       "not a hex quantity: a JSON number"},
      {"bad digit", R"({"jsonrpc":"2.0","id":{id},"result":"0x1g"})", 200, FailureKind::value, 0,
       "not a hex quantity"},
      {"empty hex", R"({"jsonrpc":"2.0","id":{id},"result":"0x"})", 200, FailureKind::value, 0,
       "not a hex quantity"},
      // One digit past 64 bits; leading zeros do not count.
      {"too big", R"({"jsonrpc":"2.0","id":{id},"result":"0x10000000000000000"})", 200,
       FailureKind::value, 0, "below 2^64"},
      {"malformed error", R"({"jsonrpc":"2.0","id":{id},"error":"bad"})", 200, FailureKind::value,
       0, "error is not an object"},
  };
  for (const auto& [what, body, status, kind, code, fragment] : cases) {
    SCOPED_TRACE(what);
    stub.on("POST", "/rpc", replying(body, status));
    try {
      (void)client.block_number();
      ADD_FAILURE() << "no error";
    } catch (const support::Error& error) {
      const std::string text = error.what();
      if (const auto* node_error = dynamic_cast<const eth::RpcError*>(&error)) {
        EXPECT_EQ(kind, FailureKind::rpc) << text;
        EXPECT_EQ(node_error->code(), code);
      } else if (const auto* http_error = dynamic_cast<const support::HttpError*>(&error)) {
        EXPECT_EQ(kind, FailureKind::http) << text;
        EXPECT_EQ(http_error->status(), code);
      } else {
        EXPECT_EQ(kind, FailureKind::value) << text;
        EXPECT_EQ(error.kind(), "ValueError");
      }
      EXPECT_NE(text.find(fragment), std::string::npos) << text;
      EXPECT_NE(text.find("eth_blockNumber on http://127.0.0.1:"), std::string::npos) << text;
      EXPECT_EQ(text.find("sekret"), std::string::npos) << text;
      EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
  }
}

TEST_F(StubNode, HostileNodeMessagesAndRevertReasonsAreCutAndKeptOnOneLine) {
  const std::string text = "nonce too low\n[fake log line]" + std::string(100'000, 'x');
  auto revert_data = eth::from_hex("0x08c379a0");  // Error(string) with the same text
  const auto reason = eth::abi::encode_value(eth::abi::Type::string(), eth::abi::Value(text));
  revert_data.insert(revert_data.end(), reason.begin(), reason.end());
  const json errors[] = {
      {{"code", -32000}, {"message", text}},
      {{"code", 3}, {"message", "execution reverted"}, {"data", eth::to_hex(revert_data)}},
  };
  for (const auto& error_object : errors) {
    // The handler runs on the stub's thread: it holds a copy of its own.
    stub.on("POST", "/rpc", [error = error_object](const test::RecordedRequest& request) {
      const json reply = {
          {"jsonrpc", "2.0"}, {"id", json::parse(request.body).at("id")}, {"error", error}};
      return test::StubReply::json(reply.dump());
    });
    try {
      (void)client.call(eth::Address{}, {});
      ADD_FAILURE() << "no error";
    } catch (const support::Error& error) {
      const std::string shown = error.what();
      EXPECT_NE(shown.find("nonce too low [fake log line]xxx"), std::string::npos) << shown;
      EXPECT_LT(shown.size(), 500u);
      EXPECT_EQ(shown.find('\n'), std::string::npos);
    }
  }
}

TEST_F(StubNode, AStalledNodeTimesOutAfterTheClientsTimeOut) {
  stub.stall("POST", "/rpc");
  eth::RpcClient impatient(keyed_url(), 300ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW((void)impatient.chain_id(), support::TimeoutError);
  // Bounded: well before the default 30 s, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// Once sent, the transaction is out: a receipt poll that the node fails (busy, unreachable)
// only means "not yet", so a receipt that comes a poll later is not lost, and a node that
// never recovers ends the wait at its time-out like a receipt that never comes.
TEST_F(StubNode, AFailedReceiptPollIsRetriedUntilTheTimeOut) {
  const std::string hash = "0x" + std::string(64, 'd');
  const std::string receipt = R"({"jsonrpc":"2.0","id":{id},"result":{"transactionHash":")" + hash +
                              R"(","transactionIndex":"0x0","blockHash":"0x)" +
                              std::string(64, 'c') +
                              R"(","blockNumber":"0x2","from":)"
                              R"("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266","to":null,)"
                              R"("status":"0x1","gasUsed":"0x5208","cumulativeGasUsed":"0x5208",)"
                              R"("logs":[]}})";
  stub.enqueue("POST", "/rpc", test::StubReply::text("busy", 503));
  stub.on("POST", "/rpc", replying(receipt));
  support::ManualClock clock;
  const auto mined = client.wait_for_receipt(eth::bytes32_from_hex(hash), 60s, 5s, clock);
  ASSERT_TRUE(mined.has_value());
  EXPECT_EQ(mined->block_number, 2u);
  EXPECT_EQ(clock.sleeps(), std::vector<support::Clock::Duration>{5s});

  stub.on("POST", "/rpc", test::StubReply::text("busy", 503));
  support::ManualClock later;
  EXPECT_FALSE(client.wait_for_receipt(eth::bytes32_from_hex(hash), 12s, 5s, later).has_value());
  EXPECT_EQ(later.sleeps(), (std::vector<support::Clock::Duration>{5s, 5s, 2s}));
}

// A node (or a proxy before it) that answers with the receipt of another transaction would
// have its status and events taken for ours: such a reply is refused like a malformed one.
TEST_F(StubNode, AReceiptOfAnotherTransactionIsRefused) {
  const std::string theirs = "0x" + std::string(64, 'd');
  const std::string receipt = R"({"jsonrpc":"2.0","id":{id},"result":{"transactionHash":")" +
                              theirs + R"(","transactionIndex":"0x0","blockHash":"0x)" +
                              std::string(64, 'c') +
                              R"(","blockNumber":"0x2","from":)"
                              R"("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266","to":null,)"
                              R"("status":"0x1","gasUsed":"0x5208","cumulativeGasUsed":"0x5208",)"
                              R"("logs":[]}})";
  stub.on("POST", "/rpc", replying(receipt));
  const auto ours = eth::bytes32_from_hex("0x" + std::string(64, 'e'));
  ASSERT_TRUE(client.get_transaction_receipt(eth::bytes32_from_hex(theirs)).has_value());
  support::ManualClock clock;
  const std::function<void()> asks[] = {
      [&] { (void)client.get_transaction_receipt(ours); },
      [&] { (void)client.wait_for_receipt(ours, 60s, 5s, clock); },
  };
  for (const auto& ask : asks) {
    try {
      ask();
      ADD_FAILURE() << "the receipt of another transaction was taken";
    } catch (const support::ValueError& error) {
      EXPECT_NE(
          std::string(error.what())
              .find("the receipt is of transaction " + theirs + ", not 0x" + std::string(64, 'e')),
          std::string::npos)
          << error.what();
    }
  }
  EXPECT_TRUE(clock.sleeps().empty());
}

// A receipt wait ends at its own time-out: a poll of a node that never answers does not add
// the client's whole time-out to it.
TEST_F(StubNode, AReceiptPollWaitsNoLongerThanTheTimeLeft) {
  stub.stall("POST", "/rpc");
  eth::RpcClient patient(keyed_url(), 20s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      patient.wait_for_receipt(eth::bytes32_from_hex("0x" + std::string(64, 'd')), 1500ms, 5s)
          .has_value());
  // Well before the client's 20 s, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

TEST_F(StubNode, RevertRepliesOfCallsBecomeContractLogicErrors) {
  // Error(string) "Not enough", as a node returns it in the error's data.
  const std::string not_enough =
      "0x08c379a0"
      "0000000000000000000000000000000000000000000000000000000000000020"
      "000000000000000000000000000000000000000000000000000000000000000a"
      "4e6f7420656e6f75676800000000000000000000000000000000000000000000";
  const struct {
    const char* what;
    json error;
    bool reverted;
    const char* text;
  } cases[] = {
      {"code 3 with data",
       {{"code", 3}, {"message", "execution reverted: Not enough"}, {"data", not_enough}},
       true,
       "execution reverted: Not enough"},
      {"data one level down",
       {{"code", -32015}, {"message", "execution reverted"}, {"data", {{"data", not_enough}}}},
       true,
       "execution reverted: Not enough"},
      {"message only",
       {{"code", -32000}, {"message", "execution reverted"}},
       true,
       "execution reverted"},
      {"unreadable data",
       {{"code", 3}, {"message", "execution reverted: X"}, {"data", "0xzz"}},
       true,
       "execution reverted: X"},
      // Not a revert: the node's own refusal stays a node error.
      {"no funds",
       {{"code", -32000}, {"message", "insufficient funds for gas"}},
       false,
       "insufficient funds for gas"},
  };
  for (const auto& [what, error_object, reverted, text] : cases) {
    SCOPED_TRACE(what);
    // The handler runs on the stub's thread: it holds a copy of its own.
    stub.on("POST", "/rpc", [error = error_object](const test::RecordedRequest& request) {
      const json reply = {
          {"jsonrpc", "2.0"}, {"id", json::parse(request.body).at("id")}, {"error", error}};
      return test::StubReply::json(reply.dump());
    });
    for (const bool estimate : {false, true}) {
      try {
        if (estimate) {
          (void)client.estimate_gas({});
        } else {
          (void)client.call(eth::Address{}, {});
        }
        ADD_FAILURE() << "no error";
      } catch (const support::ContractLogicError& error) {
        EXPECT_TRUE(reverted) << error.what();
        EXPECT_EQ(std::string(error.what()), text);
      } catch (const eth::RpcError& error) {
        EXPECT_FALSE(reverted) << error.what();
        EXPECT_EQ(error.node_message(), text);
      }
    }
  }
}

TEST_F(StubNode, AProofOfAuthorityBlockWithLongExtraDataParses) {
  const std::string extra = "0x" + std::string(97 * 2, 'a');  // vanity, signer, seal
  stub.on("POST", "/rpc",
          replying(R"({"jsonrpc":"2.0","id":{id},"result":{
      "number":"0x1b4","hash":"0x)" +
                   std::string(64, '1') + R"(",
      "parentHash":"0x)" +
                   std::string(64, '2') + R"(","timestamp":"0x6553f100",
      "gasLimit":"0x1c9c380","gasUsed":"0x0","miner":"0x0000000000000000000000000000000000000000",
      "baseFeePerGas":"0x5d21dba00","extraData":")" +
                   extra + R"(",
      "difficulty":"0x2","transactions":[]}})"));
  const auto block = client.get_block(436);
  EXPECT_EQ(block.number, 436u);
  EXPECT_EQ(block.extra_data.size(), 97u);
  EXPECT_EQ(block.timestamp, 0x6553f100u);
  EXPECT_EQ(block.base_fee_per_gas, eth::uint256(25'000'000'000ULL));
  EXPECT_EQ(json::parse(stub.requests().back().body).at("params"), json({"0x1b4", false}));
}

TEST_F(StubNode, RequestsAreJsonRpcWithTheirParameters) {
  stub.on("POST", "/rpc", replying(R"({"jsonrpc":"2.0","id":{id},"result":[]})"));
  const auto account = eth::Address::parse("0x52908400098527886e0f7030069857d2e4169ee7");
  const auto topic = eth::keccak256("Transfer(address,address,uint256)");
  eth::LogFilter filter;
  filter.addresses = {account};
  filter.topics.push_back({topic});
  filter.topics.emplace_back();  // any value in the second position
  filter.from_block = 100;
  EXPECT_TRUE(client.get_logs(filter).empty());

  const auto sent = json::parse(stub.requests().back().body);
  EXPECT_EQ(sent.at("jsonrpc"), "2.0");
  EXPECT_EQ(sent.at("method"), "eth_getLogs");
  json expected_filter = {{"fromBlock", "0x64"}, {"toBlock", "latest"}};
  expected_filter["address"] = json::array({account.checksum()});
  expected_filter["topics"] = json::array({json::array({eth::to_hex(topic)}), nullptr});
  EXPECT_EQ(sent.at("params"), json::array({expected_filter}));

  // Each request has its own id, and a reply to an earlier one is refused.
  stub.on("POST", "/rpc", replying(R"({"jsonrpc":"2.0","id":{id},"result":"0x7"})"));
  EXPECT_EQ(client.get_transaction_count(account, eth::BlockId::pending()), 7u);
  const auto counted = json::parse(stub.requests().back().body);
  EXPECT_EQ(counted.at("params"), json({account.checksum(), "pending"}));
  EXPECT_GT(counted.at("id").get<std::uint64_t>(), sent.at("id").get<std::uint64_t>());
}

// A node on kept-alive connections that may drop a request after reading it: the block
// number is 0x10, a sent transaction's hash 0x11...
class KeptNode : public ::testing::Test {
 protected:
  static std::string method_of(const test::KeepAliveServer::Request& request) {
    return json::parse(request.body).at("method");
  }
  [[nodiscard]] long count(std::string_view method) const {
    const auto seen = node.requests();
    return std::count_if(seen.begin(), seen.end(),
                         [&](const auto& request) { return method_of(request) == method; });
  }
  // Each operation makes its client, as the gateway does.
  [[nodiscard]] eth::RpcClient client() const { return eth::RpcClient(node.url(), 5s); }

  test::KeepAliveServer node{[](const test::KeepAliveServer::Request& request) {
    const auto body = json::parse(request.body);
    const bool send = body.at("method") == "eth_sendRawTransaction";
    return json{{"jsonrpc", "2.0"},
                {"id", body.at("id")},
                {"result", send ? "0x" + std::string(64, '1') : "0x10"}}
        .dump();
  }};
};

TEST_F(KeptNode, ClientsOfSuccessiveOperationsShareOneConnection) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(client().block_number(), 16u);
  EXPECT_EQ(node.connections(), 1u);
}

TEST_F(KeptNode, ATransactionReachesANodeThatDropsItOnceAndReadsGoOn) {
  EXPECT_EQ(client().block_number(), 16u);
  node.drop_when(
      [](const auto& request) { return method_of(request) == "eth_sendRawTransaction"; });
  EXPECT_THROW((void)client().send_raw_transaction(eth::Bytes{0x02, 0xf8}),
               support::ConnectionError);
  EXPECT_EQ(count("eth_sendRawTransaction"), 1);
  EXPECT_EQ(client().block_number(), 16u);
}

TEST_F(KeptNode, ATransactionGoesOnANewConnectionWhichANodeDroppingKeptOnesAnswers) {
  EXPECT_EQ(client().block_number(), 16u);
  node.drop_when(test::posts_on_reused_connections());
  EXPECT_EQ(client().send_raw_transaction(eth::Bytes{0x02}),
            eth::bytes32_from_hex("0x" + std::string(64, '1')));
  EXPECT_EQ(count("eth_sendRawTransaction"), 1);
  EXPECT_EQ(node.connections(), 2u);
}

TEST_F(KeptNode, AReadWhoseKeptConnectionDiedIsAskedAgain) {
  EXPECT_EQ(client().block_number(), 16u);
  node.drop_next_request();
  EXPECT_EQ(client().block_number(), 16u);
  EXPECT_EQ(count("eth_blockNumber"), 3);
}

TEST(RpcClient, AnUnusableNodeAddressIsAValueErrorNamingTheMethod) {
  eth::RpcClient client("ftp://127.0.0.1/rpc?key=sekret");
  EXPECT_EQ(client.node(), "ftp://127.0.0.1");  // a key may sit in the path as well
  try {
    (void)client.chain_id();
    FAIL() << "no error";
  } catch (const support::ValueError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("eth_chainId on ftp://127.0.0.1: ", 0), 0u) << text;
    EXPECT_EQ(text.find("sekret"), std::string::npos) << text;
  }
}

TEST(BlockId, TakesTagsAndNumbersAndRefusesAnythingElse) {
  EXPECT_EQ(eth::BlockId("pending").text(), "pending");
  EXPECT_EQ(eth::BlockId(0).text(), "0x0");
  EXPECT_EQ(eth::BlockId(std::uint64_t{255}).text(), "0xff");
  EXPECT_THROW(eth::BlockId("newest"), support::ValueError);
  EXPECT_THROW(eth::BlockId(-1), support::ValueError);
}

}  // namespace
