/*
 * Hashes bytes with Crypto++'s Keccak_256 and cuts a function selector from the front of the
 * digest.
 */
#include "eth/keccak.hpp"

#include <cryptopp/keccak.h>

#include <algorithm>

namespace eth {

Bytes32 keccak256(ByteView data) noexcept {
  // Needs no initial value, as Final writes the full 32 bytes.
  Bytes32 digest;
  CryptoPP::Keccak_256 hash;
  hash.Update(data.data(), data.size());
  hash.Final(digest.data());
  return digest;
}

Selector selector(std::string_view signature) noexcept {
  const Bytes32 digest = keccak256(signature);
  Selector result;
  std::copy_n(digest.begin(), result.size(), result.begin());
  return result;
}

}  // namespace eth
