#include "eth/keys.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <thread>

#include "eth/keccak.hpp"
#include "eth/uint256.hpp"
#include "support/errors.hpp"

namespace {

using namespace eth::literals;
using eth::PrivateKey;

template <typename T, typename = void>
struct streamable : std::false_type {};
template <typename T>
struct streamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<T>())>>
    : std::true_type {};

// A key must never reach a log line or an error text by formatting or streaming.
static_assert(!fmt::is_formattable<PrivateKey>::value);
static_assert(!streamable<const PrivateKey&>::value);
static_assert(!std::is_convertible_v<PrivateKey, std::string>);
static_assert(!std::is_convertible_v<PrivateKey, eth::ByteView>);

PrivateKey key(std::string_view hex) { return PrivateKey::from_secret(support::Secret(hex)); }

TEST(PrivateKey, DerivesKnownAddresses) {
  const std::vector<std::pair<std::string, eth::Address>> cases = {
      // The first account of the local development nodes (anvil, hardhat).
      {"0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80",
       "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"_address},
      // The smallest key: its public key is the generator point.
      {"0000000000000000000000000000000000000000000000000000000000000001",
       "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"_address},
      // The largest key, one below the curve order.
      {"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140",
       "0x80C0dbf239224071c59dD8970ab9d542E3414aB2"_address},
  };
  for (const auto& [hex, address] : cases) {
    EXPECT_EQ(key(hex).address(), address) << address.checksum();
  }
}

TEST(PrivateKey, BadKeysAreValueErrorsWithoutTheKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "a private key must be 64 hex digits"},
      {"0x" + std::string(63, '1'), "a private key must be 64 hex digits"},
      {"0x" + std::string(66, '1'), "a private key must be 64 hex digits"},
      {"0x" + std::string(63, '1') + "g", "a private key must be 64 hex digits"},
      {"0x" + std::string(64, '0'), "a private key must be above zero and below the curve order"},
      // The curve order itself.
      {"0xfffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
       "a private key must be above zero and below the curve order"},
  };
  for (const auto& [hex, message] : cases) {
    try {
      (void)key(hex);
      ADD_FAILURE() << "accepted a bad key";
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(PrivateKey, SignaturesRecoverToTheKeysAddressWithLowS) {
  const PrivateKey signer =
      key("0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
  const eth::uint256 half_order =
      0x7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0_u256;
  for (int i = 0; i < 32; ++i) {
    const eth::Bytes32 hash = eth::keccak256(fmt::format("message {}", i));
    const eth::Signature signature = signer.sign(hash);
    EXPECT_LE(eth::uint256_from_big_endian(signature.s), half_order);
    EXPECT_EQ(eth::recover(hash, signature), signer.address());
    EXPECT_EQ(signer.sign(hash), signature);  // deterministic nonce
  }
}

TEST(PrivateKey, MalformedSignaturesAreValueErrors) {
  const PrivateKey signer =
      key("0x0000000000000000000000000000000000000000000000000000000000000001");
  const eth::Bytes32 hash = eth::keccak256("hash");
  const eth::Signature good = signer.sign(hash);
  eth::Signature zero_r = good;
  zero_r.r = {};
  eth::Signature huge_s = good;
  huge_s.s.fill(0xff);  // above the curve order
  eth::Signature bad_parity = good;
  bad_parity.y_parity = 2;
  const std::vector<std::pair<eth::Signature, std::string>> cases = {
      {zero_r, "signature is malformed or recovers no public key"},
      {huge_s, "signature is malformed or recovers no public key"},
      {bad_parity, "signature parity must be 0 or 1, not 2"},
  };
  for (const auto& [signature, message] : cases) {
    try {
      (void)eth::recover(hash, signature);
      ADD_FAILURE() << "recovered " << message;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  eth::Signature flipped = good;
  flipped.y_parity ^= 1;
  EXPECT_NE(eth::recover(hash, flipped), signer.address());
}

// Run alone (as CTest does), the threads also race to create the shared signing context.
TEST(PrivateKey, SignsFromManyThreadsAtOnce) {
  const std::string hex = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
  const auto expected = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"_address;
  std::vector<std::thread> threads;
  std::atomic<int> recovered{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const PrivateKey signer = key(hex);
      for (int i = 0; i < 25; ++i) {
        const eth::Bytes32 hash = eth::keccak256(fmt::format("thread {} message {}", t, i));
        if (eth::recover(hash, signer.sign(hash)) == expected) ++recovered;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(recovered, 100);
}

TEST(PrivateKey, SecretRoundTrip) {
  const std::string hex = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
  EXPECT_TRUE(key(hex).to_secret().equals(hex));
  EXPECT_EQ(key("AC0974BEC39A17E36BA4A6B4D238FF944BACB478CBED5EFCAE784D7BF4F2FF80").address(),
            key(hex).address());
}

}  // namespace
