// Reading receipt replies: every field checked, hostile shapes refused with the field's name.

#include "eth/rpc_reply.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/errors.hpp"

namespace {

using nlohmann::json;

std::string hash_of(char digit) { return "0x" + std::string(64, digit); }

json sample_log() {
  return {{"address", "0x5fbdb2315678afecb367f032d93f642f64180aa3"},
          {"topics", {hash_of('a'), hash_of('b')}},
          {"data", "0x00ff"},
          {"blockNumber", "0x2"},
          {"blockHash", hash_of('c')},
          {"transactionHash", hash_of('d')},
          {"transactionIndex", "0x0"},
          {"logIndex", "0x3"},
          {"removed", false}};
}

json sample_receipt() {
  return {{"transactionHash", hash_of('d')},
          {"transactionIndex", "0x0"},
          {"blockHash", hash_of('c')},
          {"blockNumber", "0x2"},
          {"from", "0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"},
          {"to", "0x5fbdb2315678afecb367f032d93f642f64180aa3"},
          {"contractAddress", nullptr},
          {"status", "0x1"},
          {"gasUsed", "0x5208"},
          {"cumulativeGasUsed", "0x5208"},
          {"effectiveGasPrice", "0x3b9aca00"},
          {"type", "0x2"},
          {"logs", {sample_log()}}};
}

std::string reply_text(const json& result, int id = 1) {
  return json({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}).dump();
}

TEST(RpcReply, ReadsEveryReceiptAndLogField) {
  const auto receipt = eth::rpc::parse_receipt_reply(reply_text(sample_receipt()), 1);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_TRUE(receipt->succeeded());
  EXPECT_EQ(receipt->block_number, 2u);
  EXPECT_EQ(receipt->gas_used, 21000u);
  EXPECT_EQ(receipt->effective_gas_price, eth::uint256(1'000'000'000));
  EXPECT_EQ(receipt->type, 2u);
  EXPECT_FALSE(receipt->contract_address.has_value());
  ASSERT_EQ(receipt->logs.size(), 1u);
  const auto& log = receipt->logs[0];
  EXPECT_EQ(log.address.hex(), "0x5fbdb2315678afecb367f032d93f642f64180aa3");
  EXPECT_EQ(log.topics.size(), 2u);
  EXPECT_EQ(log.data, (eth::Bytes{0x00, 0xff}));
  EXPECT_EQ(log.log_index, 3u);

  EXPECT_FALSE(eth::rpc::parse_receipt_reply(reply_text(nullptr), 1).has_value());  // pending
}

TEST(RpcReply, HostileReceiptsAreRefusedNamingTheField) {
  const struct {
    const char* what;
    std::function<void(json&)> change;
    const char* fragment;
  } cases[] = {
      {"status 2", [](json& r) { r["status"] = "0x2"; }, "field \"status\" is not 0 or 1"},
      {"no status", [](json& r) { r.erase("status"); }, "field \"status\" is missing"},
      {"short address", [](json& r) { r["from"] = "0xf39f"; }, "field \"from\" is not an address"},
      {"hash of 31 bytes", [](json& r) { r["blockHash"] = "0x" + std::string(62, '0'); },
       "field \"blockHash\" is not a 32-byte hex value"},
      {"logs not a list", [](json& r) { r["logs"] = json::object(); },
       "field \"logs\" is not an array"},
      // Four topics is the most a log can have.
      {"five topics",
       [](json& r) {
         r["logs"][0]["topics"] =
             json::array({hash_of('1'), hash_of('2'), hash_of('3'), hash_of('4'), hash_of('5')});
       },
       "log 0: field \"topics\" has 5 entries, more than 4"},
      {"odd data", [](json& r) { r["logs"][0]["data"] = "0x0"; }, "field \"data\" is not hex data"},
      {"data without 0x", [](json& r) { r["logs"][0]["data"] = "00"; },
       "field \"data\" is not hex data"},
      {"removed as text", [](json& r) { r["logs"][0]["removed"] = "no"; },
       "field \"removed\" is not true or false"},
      {"receipt as a list", [](json& r) { r = json::array(); }, "receipt is not a JSON object"},
      {"price of 257 bits", [](json& r) { r["effectiveGasPrice"] = "0x1" + std::string(64, '0'); },
       "field \"effectiveGasPrice\" is not a 256-bit hex quantity"},
  };
  for (const auto& [what, change, fragment] : cases) {
    SCOPED_TRACE(what);
    auto receipt = sample_receipt();
    change(receipt);
    try {
      (void)eth::rpc::parse_receipt_reply(reply_text(receipt), 1);
      ADD_FAILURE() << "accepted";
    } catch (const support::ValueError& error) {
      EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos) << error.what();
    }
  }
}

TEST(RpcReply, AnOversizedReplyIsRefusedUnread) {
  const std::string huge(eth::rpc::kMaxReplyBytes + 1, ' ');
  EXPECT_THROW((void)eth::rpc::parse_logs_reply(huge, 1), support::ValueError);
}

// A node may answer with any id; the error text shows it without walking its whole shape. An
// id nested a million levels deep is refused by the nesting limit before any tree is built.
TEST(RpcReply, AForeignIdIsNamedWithoutWalkingIt) {
  const std::size_t depth = 1'000'000;
  const std::string deep_id = std::string(depth, '[') + std::string(depth, ']');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"7", "reply is not for request id 1 (id 7)"},
      {"\"1\"", "reply is not for request id 1 (id \"1\")"},  // a text is not the number
      {deep_id,
       "reply refused: Invalid JSON text: nested deeper than 256 levels at line 1, "
       "column 278"},
      {"[[[[1]]]]", "reply is not for request id 1 (id a JSON array)"},
  };
  for (const auto& [id, message] : cases) {
    const std::string text = R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":"0x1"})";
    try {
      (void)eth::rpc::reply_result(text, 1);
      ADD_FAILURE() << "accepted id " << id.substr(0, 20);
    } catch (const support::ValueError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
