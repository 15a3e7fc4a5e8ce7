#pragma once
/// One local chain of the world: an anvil node behind a recording proxy, and the calls the
/// world makes to set it up and to read it without showing up among the client's requests.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "eth/abi/value.hpp"
#include "rig/anvil_node.hpp"
#include "rig/rpc_proxy.hpp"

namespace world {

class WorldChain {
 public:
  WorldChain(std::string name, std::uint64_t chain_id, const test::StubConnections& connections);

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  /// The address the client is given: the proxy, which counts its requests.
  [[nodiscard]] std::string client_url() const { return proxy_.url(); }
  [[nodiscard]] test::AnvilNode& node() noexcept { return node_; }
  [[nodiscard]] test::RpcProxy& proxy() noexcept { return proxy_; }

  /// Deploys a contract of tests/contracts/<file>.sol and gives its address; the world's own
  /// account pays, so the client's wallet starts with no transactions.
  std::string deploy(std::string_view file, std::string_view contract,
                     std::string_view encoded_args_hex = "");
  /// Deploys the contract and copies its runtime code to `address` (the storage stays
  /// empty there: the doubles are written to start from empty storage).
  void place(std::string_view file, std::string_view contract, const std::string& address,
             std::string_view encoded_args_hex = "");
  /// Puts the runtime code that is at `from` at `to` as well.
  void copy_code(const std::string& from, const std::string& to);

  /// Sends a set-up transaction (`signature` in compact form, "setStamina(uint256,uint256)")
  /// and waits until it is mined; a revert throws.
  void send(const std::string& to, std::string_view signature,
            std::initializer_list<eth::abi::Value> args);
  /// A view call straight to the node (not through the proxy); `signature` carries the
  /// outputs, "getHeroQuest(uint256)((uint256,uint256))". Gives the decoded outputs.
  [[nodiscard]] eth::abi::Value read(const std::string& to, std::string_view signature,
                                     std::initializer_list<eth::abi::Value> args);
  /// Sets one storage word (a token's supply, for example).
  void set_storage(const std::string& address, unsigned slot, const std::string& word_hex);

  /// Gives the account 10000 of the chain's coin for its gas.
  void fund(const std::string& address);
  /// Transactions an account has sent, mined or pending.
  [[nodiscard]] std::uint64_t sent_by(const std::string& address);

 private:
  void wait_mined(const std::string& hash, std::string_view what);

  std::string name_;
  test::AnvilNode node_;
  test::RpcProxy proxy_;
};

/// The world's own account: anvil's third development account, which is not the client's.
[[nodiscard]] const test::DevAccount& world_account();
/// The client's wallets: anvil's first development account, then the second and the fourth,
/// then accounts of fixed keys (funded by the world).
[[nodiscard]] const test::DevAccount& client_account(std::size_t index = 0);
/// How many wallets the client can have in the world.
inline constexpr std::size_t kMostClientWallets = 10;

}  // namespace world
