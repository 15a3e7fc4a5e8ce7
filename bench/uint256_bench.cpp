// Costs of 256-bit arithmetic and of the text and double forms of amounts.
#include <benchmark/benchmark.h>

#include <string>

#include "eth/uint256.hpp"

namespace {

using namespace eth::literals;

// A balance of about 1.2e26 wei and a full-width hash-like value.
const eth::uint256 kBalance = 123456789012345678901234567_u256;
const eth::uint256 kWide = 0x9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08_u256;
const eth::uint256 kWeiPerCoin = 1000000000000000000_u256;

void BM_Uint256Add(benchmark::State& state) {
  eth::uint256 a = kWide;
  const eth::uint256 b = kBalance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a + b);
  }
}
BENCHMARK(BM_Uint256Add);

void BM_Uint256Multiply(benchmark::State& state) {
  eth::uint256 a = kWide;
  const eth::uint256 b = kBalance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a * b);
  }
}
BENCHMARK(BM_Uint256Multiply);

// Whole coins and remainder of a balance, as balances are shown.
void BM_Uint256DivModByCoin(benchmark::State& state) {
  eth::uint256 a = kBalance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a / kWeiPerCoin);
    benchmark::DoNotOptimize(a % kWeiPerCoin);
  }
}
BENCHMARK(BM_Uint256DivModByCoin);

// A divisor of three limbs: the general long division.
void BM_Uint256DivideWide(benchmark::State& state) {
  eth::uint256 a = kWide;
  const eth::uint256 b = kBalance * kBalance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a / b);
  }
}
BENCHMARK(BM_Uint256DivideWide);

void BM_Uint256ToDecimal(benchmark::State& state) {
  eth::uint256 a = kWide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(eth::to_decimal(a));
  }
}
BENCHMARK(BM_Uint256ToDecimal);

void BM_Uint256FromDecimal(benchmark::State& state) {
  const std::string text = eth::to_decimal(kWide);
  for (auto _ : state) benchmark::DoNotOptimize(eth::uint256_from_decimal(text));
}
BENCHMARK(BM_Uint256FromDecimal);

void BM_Uint256ToDouble(benchmark::State& state) {
  eth::uint256 a = kBalance;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(static_cast<double>(a));
  }
}
BENCHMARK(BM_Uint256ToDouble);

}  // namespace
