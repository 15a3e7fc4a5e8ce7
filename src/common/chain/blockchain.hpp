#pragma once
/// The one gateway to the chains: ranked nodes with fail-over, paced requests, contract reads
/// and transactions, receipt events, balances and latest blocks.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/chain/chain_checks.hpp"
#include "common/chain/chain_data.hpp"
#include "common/chain/multicall.hpp"
#include "common/chain/node_ring.hpp"
#include "common/chain/pacing.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "eth/rpc.hpp"
#include "eth/rpc_types.hpp"
#include "eth/transaction.hpp"
#include "eth/uint256.hpp"
#include "support/errors.hpp"

namespace support {
class Settings;
}

namespace qel {

/// A contract bound to its address and interface, as receipt processors receive it.
struct Contract {
  eth::Address address;
  std::shared_ptr<const eth::abi::Interface> abi;
};

/// Raised when a call or a gas estimate reverts; its text holds the revert reason.
using ContractLogicError = support::ContractLogicError;
/// A mined transaction's receipt.
using TxReceipt = eth::Receipt;
/// One event log of a receipt.
using LogReceipt = eth::Log;

/// One decoded event log of a receipt, with the log's position.
struct DecodedLog {
  std::string event;
  eth::abi::Value args;  ///< the event's arguments, named, in declaration order
  eth::Address address;
  std::uint64_t log_index = 0;
  std::uint64_t transaction_index = 0;
  eth::Bytes32 transaction_hash{};
  eth::Bytes32 block_hash{};
  std::uint64_t block_number = 0;
};

/// Each asked event name with its decoded logs in receipt order (empty when none matched).
using EventLogs = std::map<std::string, std::vector<DecodedLog>, std::less<>>;

/// The fields a transaction takes from the node and the wallet's gas price.
struct TxInfo {
  std::uint64_t nonce = 0;
  std::uint64_t chain_id = 0;
  std::variant<eth::LegacyFee, eth::Eip1559Fee> fee;
};

/// The gateway: class-level operations over process-wide node lists and pacing times.
/// While one lives, every transaction its thread starts is first shown to its check, which
/// throws to keep the transaction from being signed or sent (the bot's stop request: a call that
/// sends several transactions stops between them). Nested gates stack; the thread's previous
/// gate returns when one ends.
class TransactionGate {
 public:
  explicit TransactionGate(std::function<void()> check);
  ~TransactionGate();
  TransactionGate(const TransactionGate&) = delete;
  TransactionGate& operator=(const TransactionGate&) = delete;

  /// Runs the thread's gates, innermost first; nothing when there are none.
  static void check();

 private:
  std::function<void()> check_;
  TransactionGate* outer_;
};

class Blockchain {
 public:
  /// The RPC nodes of every chain: ranked lists, current positions, fail-over steps and
  /// archival nodes. Shared by all threads; each read or update holds a lock only while the
  /// state is touched, never during a request.
  class Nodes {
   public:
    /// Chains are read from the process's settings when first used.
    Nodes() = default;

    /// Replaces every chain's lists with "chains.<Name>.rpc_nodes" (in order) and the first
    /// of "chains.<Name>.archival_nodes"; positions and switched flags start over.
    void load(const support::Settings& settings);

    /// Re-ranks every chain's nodes by their latest block (unpaced); never fails. Every node
    /// is asked at once, on threads that live with the process, for its latest block and,
    /// unless it answered within ChainChecks::kMaxAge and has not failed since, its chain
    /// id, both within one RPC time-out; a node of another chain leaves the list with a
    /// warning.
    void update_rpc_selections();
    /// The chain's current node; a SettingError naming the setting when it has none.
    [[nodiscard]] std::string get_node(Chain chain);
    /// The chain's archival node; a SettingError naming the setting when it has none.
    [[nodiscard]] std::string get_archival_node(Chain chain);
    /// The node after the fail-over step; the node stepped away from has its chain asked
    /// again at the next ranking.
    std::string get_next_node(Chain chain);
    /// A new client for the chain's current node, or its archival node. Its connections come
    /// from, and go back to, the process's pool.
    [[nodiscard]] eth::RpcClient get_w3(Chain chain, bool archival = false);
    /// The node failed a request: the next ranking asks for its chain again.
    void node_failed(const std::string& node);

    /// A copy of the chain's list, position and flag.
    [[nodiscard]] NodeRing snapshot(Chain chain);

   private:
    NodeRing& ring(Chain chain);  // call with the lock held

    std::mutex mutex_;
    std::array<std::optional<NodeRing>, 3> rings_;
    ChainChecks chain_checks_;
  };

  /// The single node set of the process.
  [[nodiscard]] static Nodes& nodes();

  /// Turns the node-ranking listing on or off.
  static void set_debug(bool on) noexcept;
  /// Forgets every chain's last paced request, as at start.
  static void reset_pacing();

  /// A new client for the chain's current node.
  [[nodiscard]] static eth::RpcClient get_web3_client(Chain chain);
  /// The fail-over step, printing "Switched to {} RPC server: {}".
  static void switch_rpc_servers(Chain chain);

  /// The EIP-55 form of an address text; a ValueError when it is not "0x" and 40 hex digits.
  [[nodiscard]] static std::string to_checksum_address(std::string_view address);

  /// Nonce (the wallet's count at the pending block, paced), chain id and price in wei. A
  /// fee map lacking an entry is a KeyError before anything is asked.
  [[nodiscard]] static TxInfo get_tx_info(Chain chain, const eth::Address& wallet,
                                          const GasPrice& gas_price,
                                          std::optional<double> gas_multiplier = std::nullopt);

  /// Calls a view function at the latest block (paced): one output gives its value, several
  /// the list of values in order.
  [[nodiscard]] static eth::abi::Value read(Chain chain, std::string_view contract_address,
                                            std::string_view abi, std::string_view function,
                                            const std::vector<eth::abi::Value>& args = {});
  [[nodiscard]] static eth::abi::Value read(const ChainData& context,
                                            std::string_view contract_address, std::string_view abi,
                                            std::string_view function,
                                            const std::vector<eth::abi::Value>& args = {});

  /// Signs and sends one transaction and waits for its receipt (every 5 s, up to the
  /// context's time-out). Returns the receipt, or none when it did not come in time; a
  /// mined but reverted transaction is returned as its receipt with status 0.
  static std::optional<TxReceipt> write(const ChainData& context, std::string_view contract_address,
                                        std::string_view abi, std::string_view function,
                                        const std::vector<eth::abi::Value>& args = {},
                                        std::optional<double> gas_multiplier = std::nullopt);

  /// As above, and a receipt that came is handed with the bound contract to the processor,
  /// whose result is returned.
  template <class Processor>
  requires std::invocable<Processor&, const Contract&, const TxReceipt&>
  static auto write(const ChainData& context, std::string_view contract_address,
                    std::string_view abi, std::string_view function,
                    const std::vector<eth::abi::Value>& args, Processor&& processor,
                    std::optional<double> gas_multiplier = std::nullopt)
      -> std::optional<std::invoke_result_t<Processor&, const Contract&, const TxReceipt&>> {
    auto sent = transact(context, contract_address, abi, function, args, gas_multiplier);
    if (!sent.receipt) return std::nullopt;
    return std::invoke(processor, std::as_const(sent.contract), std::as_const(*sent.receipt));
  }

  /// Decodes the named events from the logs of the receipt that the contract it was sent to
  /// emitted; logs that do not match are skipped. An event name the ABI lacks is a KeyError.
  [[nodiscard]] static EventLogs get_events(const TxReceipt& receipt, std::string_view abi,
                                            const std::vector<std::string>& event_names);

  /// The log's data as one big-endian unsigned integer; 0 when it is empty.
  [[nodiscard]] static eth::uint256 get_raw_amount(const LogReceipt& log);

  /// The wallet's native balance at the latest block (paced), in whole coins.
  [[nodiscard]] static double get_gas(Chain chain, const eth::Address& wallet);

  /// The latest block number (paced), with the given client or one for the current node.
  [[nodiscard]] static std::uint64_t get_current_block(Chain chain,
                                                       eth::RpcClient* client = nullptr);

  /// Reads many contracts in one Multicall3 call (paced) and gives each value under its
  /// result name, in call order. With `require_success` any reverting call fails the whole
  /// read with ContractLogicError; without it a failing call gives none.
  [[nodiscard]] static MulticallValues multicall_read(Chain chain,
                                                      const std::vector<MulticallInfo>& calls,
                                                      bool require_success = true);

  /// Runs a request inside the chain's pacing step.
  template <class Request>
  static decltype(auto) paced(Chain chain, Request&& request) {
    return pacer(chain).run(std::forward<Request>(request));
  }

 private:
  struct Sent {
    Contract contract;
    std::optional<TxReceipt> receipt;
  };
  static Sent transact(const ChainData& context, std::string_view contract_address,
                       std::string_view abi, std::string_view function,
                       const std::vector<eth::abi::Value>& args,
                       std::optional<double> gas_multiplier);
  static Pacer& pacer(Chain chain);
};

/// The parsed interface of a JSON ABI text, parsed once per distinct text.
[[nodiscard]] std::shared_ptr<const eth::abi::Interface> parsed_abi(std::string_view abi);

/// The transaction fields as a log line shows them: {'nonce': 3, 'chainId': 53935, ...}.
[[nodiscard]] std::string describe_transaction(const eth::Transaction& transaction,
                                               const eth::Address& from);

}  // namespace qel
