#pragma once
/// Chain tests of token accounts and realms: local nodes with Multicall3, our game token
/// doubles, a wallet context and a scratch contract data pack.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "common/chain/contract_data_files.hpp"
#include "common/chain/gateway_fixture.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "rig/anvil_node.hpp"
#include "rig/rpc_proxy.hpp"
#include "support/log.hpp"

namespace test {

/// One local chain behind a recording proxy, with Multicall3 in place.
struct LocalChain {
  explicit LocalChain(std::uint64_t chain_id) : node(chain_id), proxy(node.port()) {
    install_multicall3(node);
  }
  /// JSON-RPC methods asked since the last clear.
  [[nodiscard]] std::vector<std::string> methods() const { return proxy.methods(); }

  AnvilNode node;
  RpcProxy proxy;
};

class TokenChainTest : public GatewayTest {
 protected:
  /// Starts the chains named (QelChain and/or Klaytn) and points the gateway and the data
  /// folder at them.
  explicit TokenChainTest(const std::string& name, bool with_klaytn = false)
      : qel_chain(std::make_unique<LocalChain>(53935)),
        klaytn(with_klaytn ? std::make_unique<LocalChain>(8217) : nullptr),
        data(name, node_settings()) {
    for (const char* abi : {"ERC20", "ITEM_CONSUMER", "AIR_DROP", "LP_STAKING", "Multicall3"}) {
      data.copy_shipped_abi(abi);
    }
    qel::Blockchain::nodes().load(data.settings());
  }

  /// Deploys a game token with the given decimals and returns its address.
  static std::string deploy_token(LocalChain& chain, const std::string& symbol, int decimals) {
    const auto args = eth::abi::encode(eth::abi::parse_type("(string,string,uint8)"),
                                       {symbol + " token", symbol, decimals});
    return chain.node.deploy(contract_artifact("GameToken", "GameToken").bytecode,
                             eth::to_hex(args).substr(2));
  }

  /// A token contract handle for a catalog token at an address.
  static qel::TokenContractPtr contract(qel::Token token, const std::string& address) {
    return std::make_shared<const qel::TokenContract>(token.info_ptr(),
                                                      eth::Address::parse(address));
  }

  /// Sends a set-up transaction (compact signature without outputs) from dev account 0 and
  /// waits until it is mined, so the next step sees its effect.
  static void call(LocalChain& chain, const std::string& to, const std::string& function,
                   std::initializer_list<eth::abi::Value> args) {
    const auto hash =
        chain.node.rpc("eth_sendTransaction",
                       {{{"from", wallet()}, {"to", to}, {"data", call_data(function, args)}}});
    for (int attempt = 0; attempt < 200; ++attempt) {
      const auto receipt = chain.node.rpc("eth_getTransactionReceipt", {hash});
      if (!receipt.is_null()) {
        ASSERT_EQ(receipt["status"], "0x1") << function;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << function << " was not mined";
  }

  /// The wallet of dev account 0 acting on QelChain.
  [[nodiscard]] qel::ChainData wallet_context(qel::Chain chain = qel::Chain::QelChain) const {
    const auto& account = AnvilNode::dev_accounts()[0];
    return qel::ChainData(chain, eth::Address::parse(account.address),
                          support::Secret(account.private_key), 2.0, logger, 60.0);
  }
  [[nodiscard]] static std::string wallet() { return AnvilNode::dev_accounts()[0].address; }

  /// Transactions the wallet has sent so far, mined or not.
  [[nodiscard]] std::uint64_t sent_count(LocalChain& chain) const {
    const auto count = chain.node.rpc("eth_getTransactionCount", {wallet(), "pending"});
    return std::stoull(count.get<std::string>(), nullptr, 16);
  }

  std::unique_ptr<LocalChain> qel_chain;
  std::unique_ptr<LocalChain> klaytn;
  qel::test::ContractDataDir data;
  support::Logger logger{"test.tokens"};

 private:
  [[nodiscard]] nlohmann::ordered_json node_settings() const {
    nlohmann::ordered_json tree;
    const auto add = [&](const char* name, const std::unique_ptr<LocalChain>& chain) {
      if (chain) {
        tree["chains"][name]["rpc_nodes"] = {chain->proxy.url()};
        tree["chains"][name]["archival_nodes"] = {chain->proxy.url()};
      }
    };
    add("QelChain", qel_chain);
    add("Klaytn", klaytn);
    return tree;
  }
};

}  // namespace test
