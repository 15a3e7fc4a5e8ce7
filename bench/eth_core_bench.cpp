// Costs of the EVM value types and signing, with libsecp256k1's and OpenSSL's own calls as
// yardsticks for what the wrappers add.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include "eth/address.hpp"
#include "eth/keccak.hpp"
#include "eth/keys.hpp"
#include "eth/rlp.hpp"
#include "eth/transaction.hpp"
#include "eth/uint256.hpp"

namespace {

using namespace eth::literals;

// Built on first use and kept as a function-local static, so the benchmarks that sign share one
// key object and none of them times its construction. Callers get a reference that stays valid
// until the program ends.
const eth::PrivateKey& test_key() {
  static const eth::PrivateKey key = eth::PrivateKey::from_secret(support::Secret(
      std::string_view("0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80")));
  return key;
}

void BM_Keccak256(benchmark::State& state) {
  // The input is allocated before the loop, so only hashing is timed.
  const eth::Bytes input(static_cast<std::size_t>(state.range(0)), 0x5a);
  for (auto _ : state) benchmark::DoNotOptimize(eth::keccak256(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Keccak-256 absorbs 136 bytes per permutation and its padding needs at least one more byte: 32
// bytes take one permutation, 136 take two, and 1024 take eight (seven full blocks and 72 bytes
// left over).
BENCHMARK(BM_Keccak256)->Arg(32)->Arg(136)->Arg(1024);

// OpenSSL's SHA3-256 runs the same Keccak-f permutation: the yardstick for one block.
void BM_OpenSslSha3_256(benchmark::State& state) {
  const eth::Bytes input(static_cast<std::size_t>(state.range(0)), 0x5a);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Fetched once outside the loop, which keeps OpenSSL's algorithm look-up out of the measured
  // time.
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA3-256", nullptr);
  unsigned char digest[32];
  for (auto _ : state) {
    // A finalised context must be initialised again before the next digest, so this call belongs
    // to the cost of each hash.
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, input.data(), input.size());
    EVP_DigestFinal_ex(ctx, digest, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_free(md);
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslSha3_256)->Arg(32)->Arg(136)->Arg(1024);

// A selector is the first four bytes of the signature text's Keccak-256 hash; these 25 characters
// fit in one block.
void BM_Selector(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(eth::selector("transfer(address,uint256)"));
}
BENCHMARK(BM_Selector);

// The EIP-55 letter case is derived from a Keccak-256 hash of the lowercase digits.
void BM_AddressChecksum(benchmark::State& state) {
  const eth::Address address = "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed"_address;
  for (auto _ : state) benchmark::DoNotOptimize(address.checksum());
}
BENCHMARK(BM_AddressChecksum);

// The same address as above in its valid EIP-55 mixed case, so parsing takes the accepting path.
void BM_AddressParse(benchmark::State& state) {
  const std::string text = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
  for (auto _ : state) benchmark::DoNotOptimize(eth::Address::parse(text));
}
BENCHMARK(BM_AddressParse);

void BM_Uint256FromBigEndian(benchmark::State& state) {
  // The value has 23 hexadecimal digits, so it spans more than one 64-bit limb and leaves 20
  // leading zero bytes in the word.
  const eth::Bytes32 word = eth::to_big_endian(0xde0b6b3a7640000deadbeef_u256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(word);
    benchmark::DoNotOptimize(eth::uint256_from_big_endian(word));
  }
}
BENCHMARK(BM_Uint256FromBigEndian);

void BM_Uint256ToBigEndian(benchmark::State& state) {
  const eth::uint256 value = 0xde0b6b3a7640000deadbeef_u256;
  eth::Bytes32 word;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    // Writes into one reused buffer; passing that buffer to DoNotOptimize keeps the otherwise
    // unread bytes from being optimised away.
    eth::write_big_endian(value, word.data());
    benchmark::DoNotOptimize(word);
  }
}
BENCHMARK(BM_Uint256ToBigEndian);

void BM_SignHash(benchmark::State& state) {
  const eth::Bytes32 hash = eth::keccak256("message");
  const eth::PrivateKey& key = test_key();
  for (auto _ : state) benchmark::DoNotOptimize(key.sign(hash));
}
BENCHMARK(BM_SignHash);

// The bare library call with a context of its own: what signing costs at the least.
void BM_Secp256k1BareSign(benchmark::State& state) {
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  const eth::Bytes32 hash = eth::keccak256("message");
  // The same key as test_key() and the same hash as BM_SignHash, so the two results differ only by
  // what the wrapper does.
  const eth::Bytes32 key =
      eth::bytes32_from_hex("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
  secp256k1_ecdsa_recoverable_signature signature;
  for (auto _ : state) {
    // The null nonce function selects libsecp256k1's default, deterministic RFC 6979 nonce, so
    // each round repeats the same work.
    benchmark::DoNotOptimize(secp256k1_ecdsa_sign_recoverable(ctx, &signature, hash.data(),
                                                              key.data(), nullptr, nullptr));
  }
  secp256k1_context_destroy(ctx);
}
BENCHMARK(BM_Secp256k1BareSign);

// The fee alternative is the only difference between the two forms. The 68 data bytes have the
// size of an ERC-20 transfer call: a 4-byte selector and two 32-byte words.
eth::Transaction transfer_call(bool type2) {
  eth::Transaction tx;
  tx.chain_id = 53935;
  tx.nonce = 42;
  if (type2) {
    tx.fee = eth::Eip1559Fee{30'000'000'000_u256, 1'500'000'000_u256};
  } else {
    tx.fee = eth::LegacyFee{25'500'000'000_u256};
  }
  tx.gas_limit = 250000;
  tx.to = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"_address;
  tx.data = eth::Bytes(68, 0x11);
  return tx;
}

void BM_SignTransaction(benchmark::State& state) {
  // Argument 2 gives the EIP-1559 form; any other value, here 0, gives the legacy one.
  const eth::Transaction tx = transfer_call(state.range(0) == 2);
  const eth::PrivateKey& key = test_key();
  for (auto _ : state) benchmark::DoNotOptimize(eth::sign(tx, key));
}
BENCHMARK(BM_SignTransaction)->Arg(0)->Arg(2);

void BM_RecoverSigner(benchmark::State& state) {
  const eth::Bytes32 hash = eth::keccak256("message");
  // Signed once before the loop, so only the recovery is timed.
  const eth::Signature signature = test_key().sign(hash);
  for (auto _ : state) benchmark::DoNotOptimize(eth::recover(hash, signature));
}
BENCHMARK(BM_RecoverSigner);

void BM_RlpDecodeTransaction(benchmark::State& state) {
  // The legacy form is needed here: its raw bytes are one RLP list, while a typed transaction puts
  // a type byte in front of the list.
  const eth::Bytes raw = eth::sign(transfer_call(false), test_key()).raw;
  for (auto _ : state) benchmark::DoNotOptimize(eth::rlp::decode(raw));
}
BENCHMARK(BM_RlpDecodeTransaction);

}  // namespace
