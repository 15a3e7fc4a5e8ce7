// Multicall3 batches through the gateway, against our Multicall3 at its canonical address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "common/chain/gateway_fixture.hpp"
#include "eth/abi/value.hpp"
#include "rig/anvil_node.hpp"
#include "rig/rpc_proxy.hpp"
#include "support/errors.hpp"

namespace {

using eth::abi::Value;
using qel::Blockchain;
using qel::Chain;
using qel::MulticallInfo;

// Set-up talks to the node directly while the gateway is pointed at the proxy, so the proxy's
// record holds the gateway's requests alone. Multicall3 has to be installed before a test reads
// through it.
class MulticallRead : public test::GatewayTest {
 protected:
  MulticallRead() : proxy(node.port()) {
    test::install_multicall3(node);
    shapes = test::deploy(node, "Shapes", "Shapes");
    use_nodes({proxy.url()});
  }

  std::vector<std::string> methods() const { return proxy.methods(); }

  // Declared before the proxy because members are built in this order and the proxy needs the
  // node's port.
  test::AnvilNode node{53935};
  test::RpcProxy proxy;
  std::string shapes;
};

// Pads the number to the 40 hex digits of an address; index 1 ends in 1001, and the offset keeps
// index 0 away from the zero address.
std::string wallet(int index) { return fmt::format("0x{:040x}", 0x1000 + index); }

TEST_F(MulticallRead, AHundredBalancesAcrossSeveralTokensComeInOneCall) {
  std::vector<std::string> tokens;
  for (int t = 0; t < 4; ++t) tokens.push_back(test::deploy(node, "TestToken", "TestToken"));
  std::vector<MulticallInfo> calls;
  for (int t = 0; t < 4; ++t) {
    for (int w = 0; w < 25; ++w) {
      if (w % 2 == 0) {  // every other wallet holds something, the rest nothing
        // The amount differs for each pair, 2004 for token 2 and wallet 4, so an answer filed
        // under the wrong name would show.
        test::send_from_dev(node, tokens[t],
                            test::call_data("mint(address,uint256)",
                                            {eth::Address::parse(wallet(w)), 1000 * t + w}));
      }
      calls.push_back({tokens[t], "balanceOf(address)(uint256)",
                       Value(eth::Address::parse(wallet(w))), fmt::format("{}-{}", t, w)});
    }
  }
  proxy.clear();
  const auto values = Blockchain::multicall_read(Chain::QelChain, calls);
  EXPECT_EQ(methods(), std::vector<std::string>{"eth_call"});
  ASSERT_EQ(values.size(), 100u);
  // Walking the entries in step with the loops checks their order too: "0-10" must follow "0-9",
  // where sorting by name would put it right after "0-1".
  auto entry = values.begin();
  for (int t = 0; t < 4; ++t) {
    for (int w = 0; w < 25; ++w, ++entry) {
      EXPECT_EQ(entry->first, fmt::format("{}-{}", t, w));  // in call order
      // An empty entry is unequal to any value, so a failed call cannot pass for a zero balance.
      EXPECT_EQ(entry->second, Value(w % 2 == 0 ? 1000 * t + w : 0)) << entry->first;
    }
  }
  // The mints went straight to the node, past the gateway's pacing, and so added no sleeps.
  EXPECT_EQ(clock_.sleeps().size(), 1u);  // one paced request
}

TEST_F(MulticallRead, TheExampleSignaturesDecodeToTheirShapes) {
  // uint8[6][2] reads from the right: two rows of six, here 0 to 5 and 10 to 15.
  std::vector<Value> bonuses;
  for (int i = 0; i < 2; ++i) {
    std::vector<Value> row;
    for (int j = 0; j < 6; ++j) row.emplace_back(i * 10 + j);
    bonuses.emplace_back(std::move(row));
  }
  const auto path =
      std::vector<Value>{eth::Address::parse(wallet(1)), eth::Address::parse(wallet(2)),
                         eth::Address::parse(wallet(3))};
  const struct {
    const char* signature;
    // Empty for a function without arguments, the bare value for a single one, a list for several.
    std::optional<Value> args;
    Value value;
  } rows[] = {
      {"getReserves()((uint112,uint112,uint32))", std::nullopt,
       Value(std::vector<Value>{1000, 2000, 1700000000})},
      {"getCurrentClassBonuses()(uint8[6][2])", std::nullopt, Value(bonuses)},
      {"getAmountsOut(uint256,address[])(uint256[])", Value(std::vector<Value>{100, Value(path)}),
       Value(std::vector<Value>{100, 200, 300})},
      {"getCurrentStamina(uint256)(uint256)", Value(12), Value(25)},  // a single argument
      // several outputs give the list of their values
      {"getReserves()(uint112,uint112,uint32)", std::nullopt,
       Value(std::vector<Value>{1000, 2000, 1700000000})},
  };
  std::vector<MulticallInfo> calls;
  // The signature doubles as the result's name. The two getReserves rows stay apart because one
  // wraps its outputs in a tuple and the other does not.
  for (const auto& [signature, args, value] : rows)
    calls.push_back({shapes, signature, args, signature});
  const auto values = Blockchain::multicall_read(Chain::QelChain, calls);
  for (const auto& [signature, args, value] : rows) {
    EXPECT_EQ(values.at(signature), value) << signature;
  }
}

TEST_F(MulticallRead, WithoutAllMustSucceedAFailingCallGivesNoneAndTheOthersTheirValues) {
  const std::vector<MulticallInfo> calls = {
      {shapes, "getCurrentStamina(uint256)(uint256)", Value(1), "first"},
      {shapes, "broken()(uint256)", std::nullopt, "broken"},
      {shapes, "getReserves()((uint112,uint112,uint32))", std::nullopt, "reserves"},
  };
  // The last argument lets single calls fail; the other tests leave it out and get the strict
  // default.
  const auto values = Blockchain::multicall_read(Chain::QelChain, calls, false);
  EXPECT_EQ(values.at("first"), Value(14));
  // The name is still present with an empty value; at() would throw if the failed call had been
  // dropped.
  EXPECT_FALSE(values.at("broken").has_value());
  EXPECT_EQ(values.at("reserves"), Value(std::vector<Value>{1000, 2000, 1700000000}));

  // with it, the whole batch reverts and nothing is returned
  try {
    (void)Blockchain::multicall_read(Chain::QelChain, calls);
    ADD_FAILURE();
  } catch (const qel::ContractLogicError& error) {
    // The contract's own revert reason has to survive into the error text.
    EXPECT_NE(std::string(error.what()).find("no liquidity"), std::string::npos) << error.what();
  }
}

TEST_F(MulticallRead, EmptyBatchesDuplicateNamesAndUndecodableAnswers) {
  EXPECT_TRUE(Blockchain::multicall_read(Chain::QelChain, {}).empty());
  // Nothing was cleared first, so this also shows that set-up left no request in the proxy's
  // record.
  EXPECT_EQ(methods(), std::vector<std::string>{"eth_call"});  // still one request

  const std::vector<MulticallInfo> calls = {
      {shapes, "getCurrentStamina(uint256)(uint256)", Value(1), "same"},
      {shapes, "getReserves()((uint112,uint112,uint32))", std::nullopt, "other"},
      {shapes, "getCurrentStamina(uint256)(uint256)", Value(2), "same"},
      // an address without code answers nothing, which does not decode
      {wallet(9), "totalSupply()(uint256)", std::nullopt, "nothing"},
  };
  // All calls must succeed here, yet this does not throw: a call to an address without code
  // succeeds with empty data, and only the decoding fails, which leaves that one entry empty.
  const auto values = Blockchain::multicall_read(Chain::QelChain, calls);
  // Four calls give three entries. The repeated name keeps its first place but takes the later
  // call's value: argument 2 gives 15, where argument 1 would give 14.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values.begin()->first, "same");
  EXPECT_EQ(values.at("same"), Value(15));
  EXPECT_FALSE(values.at("nothing").has_value());
}

TEST_F(MulticallRead, BadCallsAreRefusedBeforeAnyRequest) {
  proxy.clear();
  const std::vector<MulticallInfo> calls = {
      {shapes, "getCurrentStamina(uint256)(uint256)", Value(1), "fine"},
      {shapes, "getCurrentStamina(uint256)", Value(1), "no outputs"},
  };
  // The first call is well formed and the second names no output types, so the whole batch has to
  // be checked before anything is sent.
  EXPECT_THROW((void)Blockchain::multicall_read(Chain::QelChain, calls), support::ValueError);
  EXPECT_TRUE(methods().empty());
}

}  // namespace
