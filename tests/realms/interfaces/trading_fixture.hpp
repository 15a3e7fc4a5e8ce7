#pragma once
/// Chain tests of the DEX, vendor and bazaar: our game tokens, a fixed-rate router with its
/// pair factory, a vendor and a bazaar book on one local chain.

#include <chrono>
#include <string>

#include "common/chain/token_fixture.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "eth/uint256.hpp"

namespace test {

inline eth::uint256 pow10(int exponent) {
  eth::uint256 value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

class TradingTest : public TokenChainTest {
 protected:
  explicit TradingTest(const std::string& name) : TokenChainTest(name) {
    // A swap's deadline is compared with the node's block time, which is the real time.
    clock_.advance(std::chrono::system_clock::now() - clock_.now());
    for (const char* abi : {"TRADER", "VENDOR", "BAZAAR"}) data.copy_shipped_abi(abi);
    tears = deploy_token(*qel_chain, "TEARS", 0);
    crystal = deploy_token(*qel_chain, "CRYSTAL", 18);
    wjewel = deploy_token(*qel_chain, "WJEWEL", 18);
    gold = deploy_token(*qel_chain, "GOLD", 3);
  }

  /// Deploys a contract of tests/contracts/TradingDoubles.sol with one address argument.
  std::string deploy_double(const std::string& name, const std::string& argument = "") {
    const auto artifact = contract_artifact("TradingDoubles", name);
    if (argument.empty()) return qel_chain->node.deploy(artifact.bytecode);
    const auto args =
        eth::abi::encode(eth::abi::parse_type("(address)"), {eth::Address::parse(argument)});
    return qel_chain->node.deploy(artifact.bytecode, eth::to_hex(args).substr(2));
  }

  /// A view that returns one word.
  eth::uint256 view(const std::string& to, const std::string& function,
                    std::initializer_list<eth::abi::Value> args = {}) {
    const auto answer = qel_chain->node.rpc(
        "eth_call", {{{"to", to}, {"data", call_data(function, args)}}, "latest"});
    return eth::uint256_from_hex(answer.get<std::string>());
  }

  void mint(const std::string& token, const std::string& to, const eth::uint256& amount) {
    call(*qel_chain, token, "mint(address,uint256)", {eth::Address::parse(to), amount});
  }

  [[nodiscard]] static eth::Address at(const std::string& address) {
    return eth::Address::parse(address);
  }

  std::string tears, crystal, wjewel, gold;
};

}  // namespace test
