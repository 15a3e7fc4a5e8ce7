#pragma once
/// What the JSON-RPC client sends and returns: block ids, blocks, receipts, logs, filters, errors.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/uint256.hpp"
#include "support/errors.hpp"

namespace eth {

/// A block as a request names it: a tag ("latest", "pending", "earliest", "safe",
/// "finalized") or a number.
class BlockId {
 public:
  /// A tag; any other text is a ValueError naming it.
  BlockId(std::string_view tag);  // NOLINT: "latest" reads naturally where a BlockId is due
  BlockId(const char* tag) : BlockId(std::string_view(tag)) {}  // NOLINT
  /// A block number; a negative one is a ValueError.
  template <typename T>
  requires std::integral<T> &&(!std::same_as<T, bool>)BlockId(T number)
      : BlockId(checked_number(number)) {}  // NOLINT

  [[nodiscard]] static BlockId latest() { return BlockId("latest"); }
  [[nodiscard]] static BlockId pending() { return BlockId("pending"); }

  /// The request parameter: the tag, or the number as a "0x" quantity.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

  friend bool operator==(const BlockId&, const BlockId&) = default;

 private:
  struct Number {
    std::uint64_t value;
  };
  explicit BlockId(Number number);
  template <typename T>
  static Number checked_number(T number) {
    if constexpr (std::is_signed_v<T>) {
      if (number < 0) negative_block_number(static_cast<long long>(number));
    }
    return Number{static_cast<std::uint64_t>(number)};
  }
  [[noreturn]] static void negative_block_number(long long number);

  std::string text_;
};

/// The block fields the client reads. A pending block may lack its hash and miner.
struct Block {
  std::uint64_t number = 0;
  std::optional<Bytes32> hash;
  Bytes32 parent_hash{};
  std::uint64_t timestamp = 0;
  std::uint64_t gas_limit = 0;
  std::uint64_t gas_used = 0;
  /// Present on chains with EIP-1559 fees.
  std::optional<uint256> base_fee_per_gas;
  std::optional<Address> miner;
  /// Any length: proof-of-authority chains keep signatures here (more than 32 bytes).
  Bytes extra_data;
  /// The hashes of the block's transactions.
  std::vector<Bytes32> transactions;
};

/// One event log.
struct Log {
  Address address;
  std::vector<Bytes32> topics;  ///< at most four
  Bytes data;
  std::uint64_t block_number = 0;
  Bytes32 block_hash{};
  Bytes32 transaction_hash{};
  std::uint64_t transaction_index = 0;
  std::uint64_t log_index = 0;
  bool removed = false;  ///< dropped by a chain reorganisation
};

/// A mined transaction's receipt.
struct Receipt {
  Bytes32 transaction_hash{};
  std::uint64_t transaction_index = 0;
  Bytes32 block_hash{};
  std::uint64_t block_number = 0;
  Address from;
  std::optional<Address> to;                ///< none for a contract creation
  std::optional<Address> contract_address;  ///< the created contract, if any
  std::uint64_t status = 0;                 ///< 1 success, 0 reverted
  std::uint64_t gas_used = 0;
  std::uint64_t cumulative_gas_used = 0;
  /// What one unit of gas cost; absent on nodes that predate the field.
  std::optional<uint256> effective_gas_price;
  std::uint64_t type = 0;  ///< 0 legacy, 2 EIP-1559
  std::vector<Log> logs;

  [[nodiscard]] bool succeeded() const noexcept { return status == 1; }
};

/// The fields of a read-only call or gas estimate; absent fields are left to the node.
struct CallRequest {
  std::optional<Address> from{};
  std::optional<Address> to{};  ///< none estimates a contract creation
  Bytes data{};
  std::optional<uint256> value{};
  std::optional<std::uint64_t> gas{};
  std::optional<uint256> gas_price{};
  std::optional<uint256> max_fee_per_gas{};
  std::optional<uint256> max_priority_fee_per_gas{};
  std::optional<std::uint64_t> nonce{};
};

/// Which logs eth_getLogs returns.
struct LogFilter {
  /// Emitting contracts; empty means any.
  std::vector<Address> addresses;
  /// Per topic position, the accepted values; an empty entry accepts any value there.
  std::vector<std::vector<Bytes32>> topics;
  BlockId from_block = BlockId::latest();
  BlockId to_block = BlockId::latest();
};

/// An error reply of a node (a rejected transaction, an unknown method, a bad parameter),
/// carrying the node's code and message. Callers treat it as a value error.
class RpcError : public support::ValueError {
 public:
  RpcError(std::int64_t code, std::string node_message, const std::string& text);
  [[nodiscard]] std::int64_t code() const noexcept { return code_; }
  /// The node's own message, cleaned of control characters and shortened.
  [[nodiscard]] const std::string& node_message() const noexcept { return node_message_; }

 private:
  std::int64_t code_;
  std::string node_message_;
};

}  // namespace eth
