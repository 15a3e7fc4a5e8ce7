#include "support/fernet.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/base64.hpp"
#include "support/clock.hpp"

namespace {

using support::Secret;
using support::fernet::Cipher;
using support::fernet::InvalidKey;
using support::fernet::InvalidToken;

// The published Fernet test vector: "hello" sealed at 1985-10-26T08:20:00Z with IV 00..0f.
const Secret kVectorKey(std::string("cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4="));
constexpr std::string_view kVectorToken =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU"
    "4IwqDA==";
constexpr std::uint64_t kVectorTime = 499162800;
constexpr std::array<unsigned char, 16> kVectorIv = {0, 1, 2,  3,  4,  5,  6,  7,
                                                     8, 9, 10, 11, 12, 13, 14, 15};

// Token bytes with one byte changed, re-encoded.
std::string with_flipped_byte(std::string_view token, std::size_t offset) {
  std::string bytes = support::base64url::decode(token);
  bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x01);
  return support::base64url::encode(bytes);
}

// A correctly signed token whose one cipher block decrypts to a last byte of 0, which no
// PKCS#7 padding has.
std::string signed_token_with_bad_padding() {
  const std::string key = support::base64url::decode(kVectorKey.reveal());
  const auto* raw = reinterpret_cast<const unsigned char*>(key.data());
  std::string data("\x80\0\0\0\0\x1d\xc0\x9e\xb0", 9);
  data.append(reinterpret_cast<const char*>(kVectorIv.data()), kVectorIv.size());
  const std::array<unsigned char, 16> block{};  // all zero: last byte 0 is no padding
  std::array<unsigned char, 16> sealed{};
  int written = 0;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, raw + 16, kVectorIv.data());
  EVP_CIPHER_CTX_set_padding(context, 0);
  EVP_EncryptUpdate(context, sealed.data(), &written, block.data(), 16);
  EVP_CIPHER_CTX_free(context);
  data.append(reinterpret_cast<const char*>(sealed.data()), sealed.size());
  std::array<unsigned char, 32> mac{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), raw, 16, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
       mac.data(), &size);
  data.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  return support::base64url::encode(data);
}

TEST(Fernet, UnsealsTheStandardVector) {
  EXPECT_EQ(Cipher(kVectorKey).unseal(kVectorToken).reveal(), "hello");
}

TEST(Fernet, SealWithFixedTimeAndIvReproducesTheStandardVector) {
  EXPECT_EQ(Cipher(kVectorKey).seal_with_iv("hello", kVectorTime, kVectorIv), kVectorToken);
}

TEST(Fernet, AcceptsTokenTextWithoutPaddingOrWithSurroundingWhiteSpace) {
  const std::string token(kVectorToken);
  const std::vector<std::string> forms = {
      token.substr(0, token.size() - 2),  // "==" left out
      " \t" + token + "\r\n",
  };
  for (const auto& form : forms) {
    EXPECT_EQ(Cipher(kVectorKey).unseal(form).reveal(), "hello") << form;
  }
}

TEST(Fernet, RefusesBadTokensWithOneKindOfErrorNamingTheProblem) {
  const std::string token(kVectorToken);
  const std::string bad_signature =
      "Fernet token's signature does not match: it was altered or sealed with another key";
  const Secret other_key(std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="));
  const std::vector<std::tuple<std::string, Secret, std::string, std::string>> cases = {
      {"version byte", kVectorKey, with_flipped_byte(token, 0),
       "Fernet token has version 0x81, not 0x80"},
      {"time stamp", kVectorKey, with_flipped_byte(token, 8), bad_signature},
      {"IV", kVectorKey, with_flipped_byte(token, 9), bad_signature},
      {"first ciphertext byte", kVectorKey, with_flipped_byte(token, 25), bad_signature},
      {"last ciphertext byte", kVectorKey, with_flipped_byte(token, 40), bad_signature},
      {"first MAC byte", kVectorKey, with_flipped_byte(token, 41), bad_signature},
      {"last MAC byte", kVectorKey, with_flipped_byte(token, 72), bad_signature},
      {"wrong key", other_key, token, bad_signature},
      {"bad character", kVectorKey, token.substr(0, 10) + "*" + token.substr(11),
       "Fernet token is not URL-safe Base64 text: Base64 text has a bad character at position 10"},
      {"standard alphabet", kVectorKey, token.substr(0, 10) + "+" + token.substr(11),
       "Fernet token is not URL-safe Base64 text: Base64 text has a bad character at position 10"},
      {"inner white space", kVectorKey, token.substr(0, 10) + " " + token.substr(10),
       "Fernet token is not URL-safe Base64 text: padded Base64 text has 101 characters, not a "
       "multiple of 4"},
      {"half the padding", kVectorKey, token.substr(0, token.size() - 1),
       "Fernet token is not URL-safe Base64 text: padded Base64 text has 99 characters, not a "
       "multiple of 4"},
      {"impossible length", kVectorKey, token.substr(0, 97),
       "Fernet token is not URL-safe Base64 text: Base64 text cannot have 97 characters"},
      {"empty", kVectorKey, "", "Fernet token is empty"},
      // 72 bytes: one short of the smallest token (one cipher block)
      {"truncated", kVectorKey, token.substr(0, 96),
       "Fernet token is too short: 72 bytes, at least 73"},
      {"ciphertext not whole blocks", kVectorKey,
       support::base64url::encode(support::base64url::decode(token) + "xyz"),
       "Fernet token's ciphertext is not a whole number of 16-byte blocks"},
      {"bad padding under a good signature", kVectorKey, signed_token_with_bad_padding(),
       "Fernet token's padding is invalid"},
  };
  for (const auto& [name, key, bad_token, message] : cases) {
    try {
      (void)Cipher(key).unseal(bad_token);
      ADD_FAILURE() << name << ": unsealed";
    } catch (const InvalidToken& error) {
      EXPECT_EQ(error.what(), message) << name;
      EXPECT_EQ(error.kind(), "InvalidToken") << name;
      EXPECT_TRUE(support::is_value_error(error)) << name;
    }
  }
}

TEST(Fernet, RefusesBadKeysWithoutShowingThem) {
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"not-base64-at-all!",
       "Fernet key must be 32 bytes of URL-safe Base64 text; it is no Base64 text"},
      // 31 bytes: one short
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",
       "Fernet key must be 32 bytes of URL-safe Base64 text; it holds 31"},
      {"", "Fernet key must be 32 bytes of URL-safe Base64 text; it holds 0"},
  };
  for (const auto& [key, message] : cases) {
    try {
      const Cipher cipher{Secret(key)};
      ADD_FAILURE() << message << ": accepted";
    } catch (const InvalidKey& error) {
      EXPECT_EQ(error.what(), message);
      EXPECT_TRUE(support::is_value_error(error));
    }
  }
}

TEST(Fernet, KeyTextMayCarrySurroundingWhiteSpaceAndLeaveOutPadding) {
  const std::string key(kVectorKey.reveal());
  for (const auto& form : {key.substr(0, key.size() - 1), key + "\n"}) {
    EXPECT_EQ(Cipher(Secret(form)).unseal(kVectorToken).reveal(), "hello");
  }
}

TEST(Fernet, SealThenUnsealRoundTripsAnyLength) {
  const Cipher cipher(support::fernet::generate_key());
  const std::vector<std::string> messages = {
      "",
      std::string(15, 'a'),  // one byte short of a block
      std::string(16, 'b'),  // exactly one block: a whole padding block follows
      std::string(17, 'c'),
      std::string("\0\xff\x80 bytes", 9),
      std::string(5000, 'k'),
  };
  for (const auto& message : messages) {
    EXPECT_EQ(cipher.unseal(cipher.seal(message)).reveal(), message) << message.size();
  }
}

TEST(Fernet, SealStampsTheClocksTimeAndAFreshIv) {
  const Secret key = support::fernet::generate_key();
  support::ManualClock clock{
      std::chrono::system_clock::time_point(std::chrono::seconds(kVectorTime))};
  const support::ScopedClock scoped(clock);
  const std::string first = support::fernet::seal(key, "pw");
  const std::string second = support::fernet::seal(key, "pw", clock.now());
  const std::string bytes = support::base64url::decode(first);
  EXPECT_EQ(bytes.substr(1, 8), std::string("\0\0\0\0\x1d\xc0\x9e\xb0", 8));
  EXPECT_NE(first, second);
  // Old tokens stay valid: there is no time-to-live.
  EXPECT_EQ(support::fernet::unseal(key, first).reveal(), "pw");
}

TEST(Fernet, GeneratedKeysAreDistinctAndWellFormed) {
  const Secret first = support::fernet::generate_key();
  const Secret second = support::fernet::generate_key();
  EXPECT_EQ(first.size(), 44U);
  EXPECT_EQ(support::base64url::decode(first.reveal()).size(), 32U);
  EXPECT_FALSE(first == second);
}

}  // namespace
