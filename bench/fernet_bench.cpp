// Sealing and unsealing wallet keys: the account file is unsealed on every pass of the loop.
#include <benchmark/benchmark.h>

#include <string>

#include "support/fernet.hpp"

namespace {

// The text of a private key: "0x" and 64 hexadecimal digits.
const std::string kKeyText = "0x" + std::string(64, 'a');

void BM_Seal(benchmark::State& state) {
  const support::fernet::Cipher cipher(support::fernet::generate_key());
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.seal(kKeyText));
  }
}
BENCHMARK(BM_Seal);

void BM_Unseal(benchmark::State& state) {
  const support::fernet::Cipher cipher(support::fernet::generate_key());
  const std::string token = cipher.seal(kKeyText);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.unseal(token));
  }
}
BENCHMARK(BM_Unseal);

// A token sealed with another key: the signature check fails and the error is thrown.
void BM_UnsealRefused(benchmark::State& state) {
  const support::fernet::Cipher cipher(support::fernet::generate_key());
  const std::string token = support::fernet::Cipher(support::fernet::generate_key()).seal(kKeyText);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(cipher.unseal(token));
    } catch (const support::fernet::InvalidToken&) {
    }
  }
}
BENCHMARK(BM_UnsealRefused);

void BM_CipherFromKeyText(benchmark::State& state) {
  const support::Secret key = support::fernet::generate_key();
  for (auto _ : state) {
    benchmark::DoNotOptimize(support::fernet::Cipher(key));
  }
}
BENCHMARK(BM_CipherFromKeyText);

}  // namespace
