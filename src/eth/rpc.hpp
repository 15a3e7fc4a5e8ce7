#pragma once
/// A JSON-RPC client of one EVM node: blocks, nonces, balances, calls, estimates, sending,
/// receipts and logs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "support/clock.hpp"

namespace eth {

/// How long one request waits for its node when nobody says otherwise.
inline constexpr std::chrono::milliseconds kDefaultRpcTimeout{30'000};

/// A client bound to one node address. Each request waits at most the client's time-out.
///
/// Errors: a node's error reply is an RpcError with its code and message; a revert in `call`
/// or `estimate_gas` is a support::ContractLogicError whose text holds the revert reason; an
/// HTTP status of 4xx or 5xx is a support::HttpError with that status; a node that cannot be
/// reached or does not answer in time gives support::ConnectionError or TimeoutError; a
/// malformed reply is a support::ValueError naming the method. Texts show the node's address
/// without its query string or user info, which may hold an API key.
///
/// Requests of one client are serialised; use one client per thread for parallel requests.
class RpcClient {
 public:
  /// Throws ValueError for a time-out that is not positive.
  explicit RpcClient(std::string url, std::chrono::milliseconds timeout = kDefaultRpcTimeout);
  ~RpcClient();
  RpcClient(RpcClient&&) noexcept;
  RpcClient& operator=(RpcClient&&) noexcept;
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;

  /// The node's address as logs and error texts show it.
  [[nodiscard]] const std::string& node() const noexcept;
  [[nodiscard]] std::chrono::milliseconds timeout() const noexcept;

  [[nodiscard]] std::uint64_t chain_id();
  [[nodiscard]] std::uint64_t block_number();
  /// The block's header fields and transaction hashes; a block the node does not have is a
  /// ValueError.
  [[nodiscard]] Block get_block(const BlockId& block = BlockId::latest());
  /// The account's transaction count: at "pending" it includes transactions not yet mined,
  /// which is the nonce of the account's next transaction.
  [[nodiscard]] std::uint64_t get_transaction_count(const Address& account, const BlockId& block);
  /// Balance in wei.
  [[nodiscard]] uint256 get_balance(const Address& account,
                                    const BlockId& block = BlockId::latest());
  [[nodiscard]] uint256 gas_price();

  /// The return data of a read-only call.
  [[nodiscard]] Bytes call(const CallRequest& request, const BlockId& block = BlockId::latest());
  [[nodiscard]] Bytes call(const Address& to, ByteView data,
                           const std::optional<Address>& from = std::nullopt,
                           const BlockId& block = BlockId::latest());
  /// The gas the transaction would use, as the node estimates it.
  [[nodiscard]] std::uint64_t estimate_gas(const CallRequest& request);

  /// Sends signed raw transaction bytes; returns the transaction hash the node reports.
  Bytes32 send_raw_transaction(ByteView raw);
  /// The receipt of a mined transaction; none while it is pending or unknown. A receipt of
  /// another transaction is a ValueError naming both hashes.
  [[nodiscard]] std::optional<Receipt> get_transaction_receipt(const Bytes32& hash);
  /// As above, the request waiting at most `wait` in place of the client's time-out.
  [[nodiscard]] std::optional<Receipt> get_transaction_receipt(const Bytes32& hash,
                                                               std::chrono::milliseconds wait);
  [[nodiscard]] std::vector<Log> get_logs(const LogFilter& filter);

  /// Waits for the receipt on this node alone (see eth::wait_for_receipt): a poll the node
  /// fails counts as "not yet".
  [[nodiscard]] std::optional<Receipt> wait_for_receipt(
      const Bytes32& hash, std::chrono::milliseconds timeout,
      std::chrono::milliseconds poll_interval = std::chrono::seconds(5),
      support::Clock& clock = support::current_clock());

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Where a receipt wait turns when the node it asks fails: a client of the next node, or none
/// to go on asking the same one.
using ReceiptFailOver = std::function<std::optional<RpcClient>()>;

/// Asks for the receipt every poll interval until it comes or the time-out has passed (none
/// then), starting with the node that took the transaction. Each poll's request waits at most
/// the time that is left (the last poll, at the time-out, a second), so the wait ends at its
/// time-out however slow the nodes. A poll that the node fails (unreachable, timed out, an
/// HTTP error status) is no answer: the wait goes on with the client the fail-over gives,
/// asking it at once after the first failure in a row. A malformed receipt, or one of
/// another transaction, is still an error. Waits through the clock, so tests can fake time.
[[nodiscard]] std::optional<Receipt> wait_for_receipt(RpcClient& first, const Bytes32& hash,
                                                      std::chrono::milliseconds timeout,
                                                      std::chrono::milliseconds poll_interval,
                                                      support::Clock& clock,
                                                      const ReceiptFailOver& fail_over);

}  // namespace eth
