/*
 * Drives one anvil node through JSON-RPC to set up contracts, storage and balances and to read
 * them back. Set-up calls go straight to the node while the client is given the proxy's address,
 * so the proxy's count covers the client's traffic alone. Transactions are sent from the world's
 * account and waited for one by one, so a later step can rely on the effects of the earlier ones.
 * Code is deployed normally and then copied to the addresses where the client expects it.
 */
#include "world_chain.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/bytes.hpp"
#include "eth/keys.hpp"
#include "support/secret.hpp"

namespace world {

const test::DevAccount& world_account() { return test::AnvilNode::dev_accounts().at(2); }
const test::DevAccount& client_account(std::size_t index) {
  // anvil's first, second and fourth development accounts (the third is the world's), then
  // accounts of fixed keys, which the world funds.
  static const std::vector<test::DevAccount> accounts = [] {
    // The development account at index 2 is left out because it sends the set-up transactions,
    // which would otherwise raise a client wallet's transaction count.
    const auto& dev = test::AnvilNode::dev_accounts();
    std::vector<test::DevAccount> made = {dev.at(0), dev.at(1), dev.at(3)};
    while (made.size() < kMostClientWallets) {
      // The key depends on the position alone, so the addresses are the same in each run: index 3
      // gets 0x5eed0003 and index 9 gets 0x5eed0009, padded with zeros to 64 digits.
      const std::string key = fmt::format("0x{:064x}", 0x5eed0000 + made.size());
      const auto address = eth::PrivateKey::from_secret(support::Secret(key)).address().checksum();
      made.push_back(test::DevAccount{address, key});
    }
    return made;
  }();
  if (index >= accounts.size()) throw std::out_of_range("the world has ten client wallets");
  return accounts[index];
}

// node_ is declared before proxy_ and so starts first; the proxy needs its port.
WorldChain::WorldChain(std::string name, std::uint64_t chain_id,
                       const test::StubConnections& connections)
    : name_(std::move(name)), node_(chain_id), proxy_(node_.port(), connections) {}

// Polls up to 1000 times with 10 ms pauses, so it gives up after 10 seconds or a little more. A
// null receipt means that the transaction is not mined yet.
void WorldChain::wait_mined(const std::string& hash, std::string_view what) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto receipt = node_.rpc("eth_getTransactionReceipt", {hash});
    if (!receipt.is_null()) {
      // A reverted transaction is mined and has a receipt too, so the status must be checked as
      // well.
      if (receipt["status"] != "0x1") {
        throw std::runtime_error(fmt::format("{} reverted on {}", what, name_));
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error(fmt::format("{} was not mined on {}", what, name_));
}

std::string WorldChain::deploy(std::string_view file, std::string_view contract,
                               std::string_view encoded_args_hex) {
  std::string data = test::contract_artifact(file, contract).bytecode;
  std::string args(encoded_args_hex);
  // Constructor arguments follow the creation bytecode as plain hex digits; a second "0x" in the
  // middle would make the data invalid.
  if (args.rfind("0x", 0) == 0) args.erase(0, 2);
  data += args;
  const auto hash =
      node_.rpc("eth_sendTransaction", {{{"from", world_account().address}, {"data", data}}})
          .get<std::string>();
  wait_mined(hash, fmt::format("deploying {}", contract));
  return node_.rpc("eth_getTransactionReceipt", {hash})["contractAddress"].get<std::string>();
}

// eth_getCode returns the runtime code, with any immutables the constructor set but none of its
// storage. State that a copy needs has to be written at the target address afterwards.
void WorldChain::copy_code(const std::string& from, const std::string& to) {
  node_.set_code(to, node_.rpc("eth_getCode", {from, "latest"}).get<std::string>());
}

void WorldChain::place(std::string_view file, std::string_view contract, const std::string& address,
                       std::string_view encoded_args_hex) {
  copy_code(deploy(file, contract, encoded_args_hex), address);
}

void WorldChain::send(const std::string& to, std::string_view signature,
                      std::initializer_list<eth::abi::Value> args) {
  // Set-up signatures name no outputs, so the parser is told that they may be missing; read()
  // needs them to decode its result.
  const auto function = eth::abi::parse_signature(signature, eth::abi::OutputPart::optional);
  const std::string data = eth::to_hex(eth::abi::encode_call(function, args));
  const auto hash = node_
                        .rpc("eth_sendTransaction",
                             {{{"from", world_account().address}, {"to", to}, {"data", data}}})
                        .get<std::string>();
  wait_mined(hash, std::string(signature));
}

eth::abi::Value WorldChain::read(const std::string& to, std::string_view signature,
                                 std::initializer_list<eth::abi::Value> args) {
  const auto function = eth::abi::parse_signature(signature);
  const std::string data = eth::to_hex(eth::abi::encode_call(function, args));
  // eth_call creates no transaction, so reading leaves block height and transaction counts as they
  // were.
  const auto result = node_.rpc("eth_call", {{{"to", to}, {"data", data}}, "latest"});
  return eth::abi::decode_result(function, eth::from_hex(result.get<std::string>()));
}

void WorldChain::set_storage(const std::string& address, unsigned slot,
                             const std::string& word_hex) {
  node_.rpc("anvil_setStorageAt", {address, fmt::format("0x{:x}", slot), word_hex});
}

void WorldChain::fund(const std::string& address) {
  // The balance in wei, 10000 times 10^18. It is set rather than added, so funding an account
  // twice gives the same result.
  node_.rpc("anvil_setBalance", {address, "0x21e19e0c9bab2400000"});  // 10000 of the coin
}

std::uint64_t WorldChain::sent_by(const std::string& address) {
  // The count arrives as hex text, for example "0x1a" for 26; base 16 accepts the prefix.
  const auto count = node_.rpc("eth_getTransactionCount", {address, "pending"});
  return std::stoull(count.get<std::string>(), nullptr, 16);
}

}  // namespace world
