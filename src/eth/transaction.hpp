#pragma once
/// Signed EVM transactions: legacy with EIP-155 replay protection, and EIP-1559 (type 2).

#include <cstdint>
#include <optional>
#include <variant>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/keys.hpp"
#include "eth/uint256.hpp"

namespace eth {

/// The price of a legacy transaction: one gas price in wei.
struct LegacyFee {
  uint256 gas_price;
};

/// The prices of a type-2 transaction, in wei.
struct Eip1559Fee {
  uint256 max_fee_per_gas;
  uint256 max_priority_fee_per_gas;
};

/// An unsigned transaction. The fee decides the kind: a legacy fee makes an EIP-155
/// transaction, an EIP-1559 fee a type-2 one (with an empty access list).
struct Transaction {
  std::uint64_t chain_id = 0;
  std::uint64_t nonce = 0;
  std::variant<LegacyFee, Eip1559Fee> fee;
  std::uint64_t gas_limit = 0;
  std::optional<Address> to;  // none creates a contract
  uint256 value;
  Bytes data;

  [[nodiscard]] bool is_type2() const noexcept { return std::holds_alternative<Eip1559Fee>(fee); }
};

/// A transaction ready to send.
struct SignedTransaction {
  Bytes raw;       // what eth_sendRawTransaction takes
  Bytes32 hash{};  // the transaction hash nodes report for it
  Signature signature;
};

/// The bytes a signer hashes: the EIP-155 list with chain id, 0, 0; or 0x02 followed by
/// the type-2 list without the signature.
[[nodiscard]] Bytes signing_payload(const Transaction& transaction);
/// Keccak-256 of the signing payload.
[[nodiscard]] Bytes32 signing_hash(const Transaction& transaction);

/// Signs the transaction with key and returns its raw bytes and hash. A type-2 fee whose
/// priority fee is above its max fee is a ValueError.
[[nodiscard]] SignedTransaction sign(const Transaction& transaction, const PrivateKey& key);

}  // namespace eth
