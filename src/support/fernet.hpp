#pragma once
/// Fernet tokens: AES-128-CBC sealed, HMAC-SHA256 signed, URL-safe Base64 text.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/errors.hpp"
#include "support/secret.hpp"

namespace support::fernet {

/// A key text that is not 32 bytes of URL-safe Base64.
class InvalidKey : public ValueError {
 public:
  using ValueError::ValueError;
  [[nodiscard]] std::string_view kind() const noexcept override { return "InvalidKey"; }
};

/// A token that cannot be opened with the key: bad text, wrong version, too short, altered,
/// sealed with another key or badly padded. The message says which; it never holds the key
/// or the plaintext.
class InvalidToken : public ValueError {
 public:
  using ValueError::ValueError;
  [[nodiscard]] std::string_view kind() const noexcept override { return "InvalidToken"; }
};

/// A fresh random key: 44 characters of URL-safe Base64 (signing key, then encryption key).
[[nodiscard]] Secret generate_key();

/// A key checked and decoded once, for sealing and unsealing many tokens.
class Cipher {
 public:
  /// Throws InvalidKey unless `key` is URL-safe Base64 of 32 bytes (surrounding white space
  /// and the "=" padding are optional).
  explicit Cipher(const Secret& key);

  /// The token of `plaintext`, stamped with `now`.
  [[nodiscard]] std::string seal(std::string_view plaintext,
                                 std::chrono::system_clock::time_point now) const;
  /// The token of `plaintext`, stamped with the current clock's time.
  [[nodiscard]] std::string seal(std::string_view plaintext) const;
  [[nodiscard]] std::string seal(const Secret& plaintext) const { return seal(plaintext.reveal()); }

  /// The plaintext of `token`, whatever its age. The signature is checked before anything
  /// is decrypted. Throws InvalidToken.
  [[nodiscard]] Secret unseal(std::string_view token) const;

  /// Seals with a fixed time stamp and IV, so known tokens can be reproduced exactly.
  /// Reusing an IV leaks plaintext: only tests call this.
  [[nodiscard]] std::string seal_with_iv(std::string_view plaintext, std::uint64_t timestamp,
                                         const std::array<unsigned char, 16>& iv) const;

 private:
  Secret bytes_;  // signing key (16 bytes), then encryption key (16 bytes)
};

/// One-call forms of Cipher's operations.
[[nodiscard]] std::string seal(const Secret& key, std::string_view plaintext);
[[nodiscard]] std::string seal(const Secret& key, std::string_view plaintext,
                               std::chrono::system_clock::time_point now);
[[nodiscard]] Secret unseal(const Secret& key, std::string_view token);

}  // namespace support::fernet
