#include "support/secret.hpp"

#include <openssl/crypto.h>

namespace support {

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

void Secret::wipe() noexcept {
  // Wipe the whole buffer, not just the characters in use: a shrunk value may leave bytes.
  secure_wipe(value_.data(), value_.capacity());
  value_.clear();
}

bool Secret::equals(std::string_view other) const noexcept {
  if (other.size() != value_.size()) return false;
  return CRYPTO_memcmp(value_.data(), other.data(), value_.size()) == 0;
}

}  // namespace support
