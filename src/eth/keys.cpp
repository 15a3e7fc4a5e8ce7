#include "eth/keys.hpp"

#include <fmt/format.h>
#include <openssl/rand.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "eth/keccak.hpp"
#include "support/errors.hpp"

namespace eth {

namespace {

// One context for the process, randomised once against side channels; created on first use
// (thread-safe static initialisation) and only read afterwards, which is safe across threads.
// It is never destroyed, so a thread still signing while the process exits is safe.
const secp256k1_context* context() {
  static const secp256k1_context* const instance = [] {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    unsigned char seed[32];
    if (ctx == nullptr || RAND_bytes(seed, sizeof(seed)) != 1 ||
        secp256k1_context_randomize(ctx, seed) != 1) {
      std::abort();  // no usable randomness: signing must not go on unprotected
    }
    support::secure_wipe(seed, sizeof(seed));
    return ctx;
  }();
  return instance;
}

Address address_of(const secp256k1_pubkey& pubkey) {
  unsigned char serialized[65];
  std::size_t size = sizeof(serialized);
  secp256k1_ec_pubkey_serialize(context(), serialized, &size, &pubkey, SECP256K1_EC_UNCOMPRESSED);
  // Skip the 0x04 prefix; the address is the hash's low 20 bytes.
  return Address::from_word(keccak256(ByteView(serialized + 1, 64)));
}

}  // namespace

PrivateKey PrivateKey::from_secret(const support::Secret& hex) {
  const std::string_view digits = detail::strip_0x(hex.reveal());
  PrivateKey key;
  if (digits.size() != 64 || !detail::decode_hex_digits(digits, key.key_.data())) {
    throw support::ValueError("a private key must be 64 hex digits");
  }
  if (secp256k1_ec_seckey_verify(context(), key.key_.data()) != 1) {
    throw support::ValueError("a private key must be above zero and below the curve order");
  }
  secp256k1_pubkey pubkey;
  const int created = secp256k1_ec_pubkey_create(context(), &pubkey, key.key_.data());
  assert(created == 1);  // a verified key always has a public key
  (void)created;
  key.address_ = address_of(pubkey);
  return key;
}

PrivateKey::~PrivateKey() { support::secure_wipe(key_.data(), key_.size()); }

Signature PrivateKey::sign(const Bytes32& hash) const {
  secp256k1_ecdsa_recoverable_signature raw;
  // Fails only for an invalid key, which construction rules out.
  if (secp256k1_ecdsa_sign_recoverable(context(), &raw, hash.data(), key_.data(), nullptr,
                                       nullptr) != 1) {
    throw support::RuntimeError("secp256k1 signing failed");
  }
  unsigned char compact[64];
  int recovery_id = 0;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), compact, &recovery_id, &raw);
  Signature signature;
  std::copy_n(compact, 32, signature.r.begin());
  std::copy_n(compact + 32, 32, signature.s.begin());
  signature.y_parity = static_cast<std::uint8_t>(recovery_id);
  return signature;
}

support::Secret PrivateKey::to_secret() const {
  std::string text = to_hex(key_);
  support::Secret secret(std::move(text));
  support::secure_wipe(text.data(), text.capacity());  // moved-from buffer, if any
  return secret;
}

Address recover(const Bytes32& hash, const Signature& signature) {
  if (signature.y_parity > 1) {
    throw support::ValueError(
        fmt::format("signature parity must be 0 or 1, not {}", signature.y_parity));
  }
  unsigned char compact[64];
  std::copy(signature.r.begin(), signature.r.end(), compact);
  std::copy(signature.s.begin(), signature.s.end(), compact + 32);
  secp256k1_ecdsa_recoverable_signature raw;
  secp256k1_pubkey pubkey;
  const bool zero_r =
      std::all_of(signature.r.begin(), signature.r.end(), [](auto b) { return b == 0; });
  const bool zero_s =
      std::all_of(signature.s.begin(), signature.s.end(), [](auto b) { return b == 0; });
  if (zero_r || zero_s ||
      secp256k1_ecdsa_recoverable_signature_parse_compact(context(), &raw, compact,
                                                          signature.y_parity) != 1 ||
      secp256k1_ecdsa_recover(context(), &pubkey, &raw, hash.data()) != 1) {
    throw support::ValueError("signature is malformed or recovers no public key");
  }
  return address_of(pubkey);
}

}  // namespace eth
