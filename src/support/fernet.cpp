/*
 * Seals plaintext into signed, encrypted text tokens and opens them again with one 32-byte key.
 * Sealing builds a single buffer of header, ciphertext and MAC in that order, then encodes it as
 * Base64; unsealing decodes it, checks its shape, then its MAC, and decrypts last. Both directions
 * split the key the same way: the first 16 bytes sign, the last 16 encrypt. The free functions
 * build a Cipher for one call, and the sealing overloads all end in seal_with_iv.
 */
#include "support/fernet.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "support/base64.hpp"
#include "support/clock.hpp"

namespace support::fernet {
namespace {

constexpr unsigned char kVersion = 0x80;
constexpr std::size_t kKeySize = 32;  // signing key, then encryption key
constexpr std::size_t kHalfKey = 16;
constexpr std::size_t kBlock = 16;
// 1 + 8 + 16 = 25, so the IV starts at offset 9 and the ciphertext at offset 25.
constexpr std::size_t kHeader = 1 + 8 + kBlock;  // version, time stamp, IV
constexpr std::size_t kMacSize = 32;
// 25 + 16 + 32 = 73 bytes: padding gives even an empty plaintext one whole block.
constexpr std::size_t kMinSize = kHeader + kBlock + kMacSize;

constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(kWhiteSpace);
  // Text of white space alone must leave here: substr with npos would throw inside a noexcept
  // function and end the program.
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

const unsigned char* raw_bytes(std::string_view text) noexcept {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Gives OpenSSL a writable view of the string's own buffer, so the string must already have its
// full size before it is filled.
unsigned char* raw_bytes(std::string& text) noexcept {
  return reinterpret_cast<unsigned char*>(text.data());
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

CipherContext new_context() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) {
    throw RuntimeError("cannot allocate an AES context");
  }
  return context;
}

std::array<unsigned char, kMacSize> mac_of(std::string_view signing_key, std::string_view data) {
  std::array<unsigned char, kMacSize> mac{};
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), signing_key.data(), static_cast<int>(signing_key.size()), raw_bytes(data),
           data.size(), mac.data(), &size) == nullptr ||
      size != kMacSize) {
    throw RuntimeError("HMAC-SHA256 failed");
  }
  return mac;
}

void random_fill(unsigned char* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) {
    throw RuntimeError("the system's random source failed");
  }
}

}  // namespace

Secret generate_key() {
  std::string bytes(kKeySize, '\0');
  random_fill(raw_bytes(bytes), bytes.size());
  Secret key(base64url::encode(bytes));
  // The raw key bytes would otherwise stay in freed memory after the Secret has taken the encoded
  // text.
  secure_wipe(bytes.data(), bytes.size());
  return key;
}

Cipher::Cipher(const Secret& key) {
  std::string bytes;
  try {
    bytes = base64url::decode(trimmed(key.reveal()));
  } catch (const ValueError&) {
    throw InvalidKey("Fernet key must be 32 bytes of URL-safe Base64 text; it is no Base64 text");
  }
  if (bytes.size() != kKeySize) {
    const std::size_t size = bytes.size();
    secure_wipe(bytes.data(), bytes.size());
    throw InvalidKey(
        fmt::format("Fernet key must be 32 bytes of URL-safe Base64 text; it holds {}", size));
  }
  bytes_ = Secret(std::move(bytes));
}

std::string Cipher::seal(std::string_view plaintext,
                         std::chrono::system_clock::time_point now) const {
  // Whole seconds, with times before 1970 clamped to 0; a negative count cast to unsigned would
  // become a huge time stamp.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A new IV for each call makes two seals of the same plaintext differ.
  std::array<unsigned char, kBlock> iv{};
  random_fill(iv.data(), iv.size());
  return seal_with_iv(plaintext,
                      static_cast<std::uint64_t>(std::max<decltype(seconds)>(seconds, 0)), iv);
}

std::string Cipher::seal(std::string_view plaintext) const {
  return seal(plaintext, current_clock().now());
}

std::string Cipher::seal_with_iv(std::string_view plaintext, std::uint64_t timestamp,
                                 const std::array<unsigned char, 16>& iv) const {
  const std::string_view key = bytes_.reveal();
  std::string data;
  data.reserve(kHeader + plaintext.size() + kBlock + kMacSize);
  data += static_cast<char>(kVersion);
  // Writes the time stamp big-endian, highest byte first: 0x0102 becomes six zero bytes, then 01
  // 02.
  for (int shift = 56; shift >= 0; shift -= 8) {
    data += static_cast<char>(timestamp >> shift & 0xFF);
  }
  data.append(reinterpret_cast<const char*>(iv.data()), iv.size());

  // PKCS#7 always adds 1..16 bytes, so the ciphertext is the next whole block.
  const std::size_t sealed_size = (plaintext.size() / kBlock + 1) * kBlock;
  // The cipher writes straight into the buffer, so it grows first: 20 bytes of plaintext seal to
  // 32, giving 25 + 32 = 57 bytes before the MAC.
  data.resize(kHeader + sealed_size);
  const CipherContext context = new_context();
  int written = 0;
  int last = 0;
  // Update emits only full blocks and Final adds the padded one: for 20 bytes, written is 16 and
  // last is 16.
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, raw_bytes(key.substr(kHalfKey)),
                         iv.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), raw_bytes(data) + kHeader, &written, raw_bytes(plaintext),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), raw_bytes(data) + kHeader + written, &last) != 1 ||
      static_cast<std::size_t>(written + last) != sealed_size) {
    throw RuntimeError("AES-128-CBC encryption failed");
  }
  // The MAC covers version, time stamp, IV and ciphertext, so it is computed after encryption and
  // before anything more is appended.
  const auto mac = mac_of(key.substr(0, kHalfKey), data);
  data.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  return base64url::encode(data);
}

Secret Cipher::unseal(std::string_view token) const {
  std::string data;
  try {
    data = base64url::decode(trimmed(token));
  } catch (const ValueError& error) {
    throw InvalidToken(fmt::format("Fernet token is not URL-safe Base64 text: {}", error.what()));
  }
  // Tested before the version byte is read, so an empty token isn't reported as version 0x00.
  if (data.empty()) {
    throw InvalidToken("Fernet token is empty");
  }
  if (static_cast<unsigned char>(data[0]) != kVersion) {
    throw InvalidToken(fmt::format("Fernet token has version 0x{:02x}, not 0x80",
                                   static_cast<unsigned char>(data[0])));
  }
  // Must come before the subtraction below, which would wrap around on a shorter token.
  if (data.size() < kMinSize) {
    throw InvalidToken(
        fmt::format("Fernet token is too short: {} bytes, at least {}", data.size(), kMinSize));
  }
  const std::size_t sealed_size = data.size() - kHeader - kMacSize;
  // A 100-byte token leaves 100 - 25 - 32 = 43 bytes of ciphertext, which is refused; 73 leaves
  // exactly 16.
  if (sealed_size % kBlock != 0) {
    throw InvalidToken("Fernet token's ciphertext is not a whole number of 16-byte blocks");
  }

  const std::string_view key = bytes_.reveal();
  const std::string_view signed_part = std::string_view(data).substr(0, data.size() - kMacSize);
  const auto mac = mac_of(key.substr(0, kHalfKey), signed_part);
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing doesn't reveal how much
  // of a MAC matched.
  if (CRYPTO_memcmp(mac.data(), raw_bytes(data) + signed_part.size(), kMacSize) != 0) {
    throw InvalidToken(
        "Fernet token's signature does not match: it was altered or sealed with another key");
  }

  std::string plaintext(sealed_size, '\0');
  const CipherContext context = new_context();
  int written = 0;
  int last = 0;
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, raw_bytes(key.substr(kHalfKey)),
                         raw_bytes(data) + 1 + 8) != 1 ||
      EVP_DecryptUpdate(context.get(), raw_bytes(plaintext), &written, raw_bytes(data) + kHeader,
                        static_cast<int>(sealed_size)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), raw_bytes(plaintext) + written, &last) != 1) {
    // Blocks decrypted before the failure may already be in the buffer, so it is wiped before the
    // throw.
    secure_wipe(plaintext.data(), plaintext.size());
    throw InvalidToken("Fernet token's padding is invalid");
  }
  // Shrinking keeps the buffer; the bytes past the end are wiped along with it later.
  plaintext.resize(static_cast<std::size_t>(written + last));
  return Secret(std::move(plaintext));
}

// Each of these calls decodes and checks the key again; keep a Cipher when handling many tokens.
std::string seal(const Secret& key, std::string_view plaintext) {
  return Cipher(key).seal(plaintext);
}

std::string seal(const Secret& key, std::string_view plaintext,
                 std::chrono::system_clock::time_point now) {
  return Cipher(key).seal(plaintext, now);
}

Secret unseal(const Secret& key, std::string_view token) { return Cipher(key).unseal(token); }

}  // namespace support::fernet
