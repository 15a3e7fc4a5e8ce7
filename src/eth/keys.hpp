#pragma once
/// secp256k1 private keys, recoverable signatures and signer recovery.

#include <array>
#include <cstdint>

#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "support/secret.hpp"

namespace eth {

/// A recoverable ECDSA signature: r, s (always the low s) and the parity of R's y.
struct Signature {
  Bytes32 r{};
  Bytes32 s{};
  std::uint8_t y_parity = 0;  // the recovery id, 0 or 1

  friend bool operator==(const Signature&, const Signature&) = default;
};

/// A wallet's private key. It is wiped when destroyed and has no formatter, stream operator
/// or accessor for its bytes, so it cannot reach a log line or an error text.
class PrivateKey {
 public:
  /// 64 hex digits, "0x" optional. Anything else, zero, or a number not below the curve
  /// order is a ValueError whose text never contains the key.
  [[nodiscard]] static PrivateKey from_secret(const support::Secret& hex);

  PrivateKey(const PrivateKey& other) noexcept = default;
  PrivateKey& operator=(const PrivateKey& other) noexcept = default;
  ~PrivateKey();

  /// The key's account address (Keccak-256 of the uncompressed public key, last 20 bytes).
  [[nodiscard]] const Address& address() const noexcept { return address_; }

  /// Signs a 32-byte message hash (RFC 6979 nonce, low s), recoverable to address().
  [[nodiscard]] Signature sign(const Bytes32& hash) const;

  /// The key as "0x" and 64 hex digits, for sealing it into an account file.
  [[nodiscard]] support::Secret to_secret() const;

 private:
  PrivateKey() = default;

  Bytes32 key_{};
  Address address_;
};

/// The address whose key made signature over hash; a ValueError when the signature is
/// malformed (r or s zero or not below the curve order, parity above 1) or recovers nothing.
[[nodiscard]] Address recover(const Bytes32& hash, const Signature& signature);

}  // namespace eth
