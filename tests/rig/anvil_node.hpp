#pragma once
/// A local EVM node (anvil) for tests: started on a free loopback port, always stopped by its PID.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace test {

/// One of anvil's funded development accounts (from its default test mnemonic).
struct DevAccount {
  std::string address;      // checksum form
  std::string private_key;  // 0x-prefixed hex; public test key, never a real one
};

struct AnvilOptions {
  std::uint64_t chain_id = 31337;
  bool mining = true;  // false: transactions stay pending until mine() is called
};

class AnvilNode {
 public:
  explicit AnvilNode(AnvilOptions options = {});
  explicit AnvilNode(std::uint64_t chain_id) : AnvilNode(AnvilOptions{chain_id, true}) {}
  ~AnvilNode();
  AnvilNode(const AnvilNode&) = delete;
  AnvilNode& operator=(const AnvilNode&) = delete;

  [[nodiscard]] const std::string& url() const noexcept { return url_; }
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  [[nodiscard]] std::uint64_t chain_id() const noexcept { return chain_id_; }
  [[nodiscard]] bool running() const noexcept { return pid_ > 0; }

  /// Stops the node now (a test of fail-over kills a node mid-run); safe to call twice.
  void stop();

  /// Raw JSON-RPC call for test set-up; a node error reply throws std::runtime_error.
  nlohmann::json rpc(std::string_view method, nlohmann::json params = nlohmann::json::array());

  /// Puts runtime code at an address (fixed-address contracts such as Multicall3).
  void set_code(std::string_view address, std::string_view runtime_hex);
  /// Mines `blocks` blocks at once.
  void mine(unsigned blocks = 1);
  /// The receipt of a transaction once the node holds it, asking again as soon as each answer
  /// comes; null when it has none within `bound`. anvil mines a moment after it answers a send.
  nlohmann::json wait_for_receipt(std::string_view hash, std::chrono::milliseconds bound);
  /// Deploys creation bytecode (hex) from dev account 0 and returns the contract address.
  std::string deploy(std::string_view creation_hex, std::string_view encoded_args_hex = "");

  [[nodiscard]] static const std::vector<DevAccount>& dev_accounts();

 private:
  std::uint64_t chain_id_;
  pid_t pid_ = -1;
  std::thread drain_;  // reads anvil's log until the node ends; joined by stop()
  std::uint16_t port_ = 0;
  std::string url_;
};

/// A test contract compiled at build time from tests/contracts/<File>.sol.
struct ContractArtifact {
  std::string abi;       // JSON ABI text
  std::string bytecode;  // creation code, 0x-prefixed hex
};

/// Loads the artifact of contract `name` defined in tests/contracts/<file>.sol.
[[nodiscard]] ContractArtifact contract_artifact(std::string_view file, std::string_view name);

}  // namespace test
