#include "eth/transaction.hpp"

#include <fmt/format.h>

#include "eth/keccak.hpp"
#include "eth/rlp.hpp"
#include "support/errors.hpp"

namespace eth {

namespace {

constexpr std::uint8_t kType2 = 0x02;

// The fields every kind shares, from the gas limit to the data, in list order.
void append_call_fields(Bytes& out, const Transaction& tx) {
  rlp::append(out, tx.gas_limit);
  if (tx.to) {
    rlp::append(out, *tx.to);
  } else {
    rlp::append(out, ByteView{});
  }
  rlp::append(out, tx.value);
  rlp::append(out, ByteView(tx.data));
}

// The list payload of the fields before the signature (or the EIP-155 placeholder).
Bytes unsigned_fields(const Transaction& tx) {
  Bytes fields;
  fields.reserve(96 + tx.data.size());
  if (const auto* fee = std::get_if<Eip1559Fee>(&tx.fee)) {
    rlp::append(fields, tx.chain_id);
    rlp::append(fields, tx.nonce);
    rlp::append(fields, fee->max_priority_fee_per_gas);
    rlp::append(fields, fee->max_fee_per_gas);
    append_call_fields(fields, tx);
    rlp::append_list_header(fields, 0);  // the access list, always empty here
  } else {
    rlp::append(fields, tx.nonce);
    rlp::append(fields, std::get<LegacyFee>(tx.fee).gas_price);
    append_call_fields(fields, tx);
  }
  return fields;
}

// The whole transaction: optional type byte, then the list of fields and trailer.
Bytes envelope(const Transaction& tx, const Bytes& fields, const Bytes& trailer) {
  Bytes out;
  out.reserve(fields.size() + trailer.size() + 10);
  if (tx.is_type2()) out.push_back(kType2);
  rlp::append_list_header(out, fields.size() + trailer.size());
  out.insert(out.end(), fields.begin(), fields.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

Bytes signing_payload(const Transaction& tx, const Bytes& fields) {
  Bytes trailer;
  if (!tx.is_type2()) {  // EIP-155: chain id, 0, 0 in place of v, r, s
    rlp::append(trailer, tx.chain_id);
    rlp::append(trailer, std::uint64_t{0});
    rlp::append(trailer, std::uint64_t{0});
  }
  return envelope(tx, fields, trailer);
}

}  // namespace

Bytes signing_payload(const Transaction& transaction) {
  return signing_payload(transaction, unsigned_fields(transaction));
}

Bytes32 signing_hash(const Transaction& transaction) {
  return keccak256(signing_payload(transaction));
}

SignedTransaction sign(const Transaction& transaction, const PrivateKey& key) {
  // Nodes reject such a transaction; say so before anything is signed.
  if (const auto* fee = std::get_if<Eip1559Fee>(&transaction.fee);
      fee != nullptr && fee->max_priority_fee_per_gas > fee->max_fee_per_gas) {
    throw support::ValueError(fmt::format("max priority fee per gas {} is above max fee per gas {}",
                                          to_decimal(fee->max_priority_fee_per_gas),
                                          to_decimal(fee->max_fee_per_gas)));
  }
  const Bytes fields = unsigned_fields(transaction);
  SignedTransaction signed_tx;
  signed_tx.signature = key.sign(keccak256(signing_payload(transaction, fields)));
  const Signature& signature = signed_tx.signature;

  Bytes trailer;
  if (transaction.is_type2()) {
    rlp::append(trailer, std::uint64_t{signature.y_parity});
  } else {
    rlp::append(trailer, uint256(transaction.chain_id) * 2 + 35 + signature.y_parity);
  }
  // r and s are integers: their leading zero bytes are dropped.
  rlp::append(trailer, uint256_from_big_endian(signature.r));
  rlp::append(trailer, uint256_from_big_endian(signature.s));
  signed_tx.raw = envelope(transaction, fields, trailer);
  signed_tx.hash = keccak256(signed_tx.raw);
  return signed_tx;
}

}  // namespace eth
