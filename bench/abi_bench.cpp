// ABI codec workloads: call encoding with static arguments, uint256[] of 100 elements and a
// nested tuple, each encoded and decoded.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/keccak.hpp"

namespace {

using eth::abi::Value;
using namespace eth::literals;

// All eight inputs are static types, so the arguments encode to 8 words of 32 bytes, 256 bytes,
// and a call with its 4-byte selector takes 260.
const char* const kCall8 = "settle(uint256,address,bool,uint8,int64,bytes32,uint128,address)(bool)";

// The values follow the order of the signature's inputs, and both must change together. The
// uint128 is the largest that type holds, 2^128 - 1, and the negative int64 is sign-extended over
// its whole word.
std::vector<Value> call8_args() {
  return {eth::uint256("123456789012345678901234567890"),
          "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address,
          true,
          200,
          -42,
          eth::Bytes(32, 0xab),
          eth::uint256("340282366920938463463374607431768211455"),
          "0xAb8483F64d9C6d1EcF9b849Ae677dD3315835cb2"_address};
}

// The function parsed once, as callers hold it; its selector is computed at parse time.
void BM_EncodeCall8Static(benchmark::State& state) {
  const auto function = eth::abi::parse_signature(kCall8);
  const auto args = call8_args();
  // DoNotOptimize keeps the compiler from dropping a result nobody reads; parsing and building the
  // arguments stay outside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::encode_call(function, args));
}
BENCHMARK(BM_EncodeCall8Static);

// As above with the selector hashed from the signature text on every call.
void BM_SelectorAndEncodeCall8Static(benchmark::State& state) {
  const auto function = eth::abi::parse_signature(kCall8);
  const auto args = call8_args();
  for (auto _ : state) {
    const auto selector = eth::selector(function.signature());
    auto data = eth::abi::encode(function.inputs(), args);
    // Inserting at the front moves the 256 encoded bytes up by four, and that cost is part of the
    // measurement.
    data.insert(data.begin(), selector.begin(), selector.end());
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_SelectorAndEncodeCall8Static);

Value uint_array(std::size_t count) {
  std::vector<Value> items;
  for (std::size_t i = 0; i < count; ++i) {
    // The product is formed first and then shifted, so element 0 is 1000000007 times 2^64. The
    // largest, for i = 99, stays below 2^101, so nothing overflows and the low 8 bytes of each
    // word are zero.
    items.emplace_back(eth::uint256(1000000007) * eth::uint256(i + 1) << 64);
  }
  return Value(std::move(items));
}

// The encoding holds an offset, a length and 100 elements: 102 words, or 3264 bytes.
void BM_EncodeUint256Array100(benchmark::State& state) {
  const auto params = eth::abi::parse_type("(uint256[])");
  const std::vector<Value> args = {uint_array(100)};
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::encode(params, args));
}
BENCHMARK(BM_EncodeUint256Array100);

// A 100-element result; the counter gives the time per decoded 32-byte word.
void BM_DecodeUint256Array100(benchmark::State& state) {
  const auto params = eth::abi::parse_type("(uint256[])");
  const auto data = eth::abi::encode(params, {uint_array(100)});
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::decode(params, data));
  // The rate is elements per second, and inverting it gives seconds per element: 1000 iterations
  // in 1 ms are 100000 elements, or 10 ns each. The offset and length words are not counted in the
  // 100.
  state.counters["per_word"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeUint256Array100);

// A getter's result of eight static words (a struct of numbers and addresses).
void BM_DecodeStaticTuple8(benchmark::State& state) {
  // With no dynamic type there are no offsets, so the data is exactly eight words, matching the
  // factor 8 in the counter below.
  const auto params =
      eth::abi::parse_type("(uint256,uint256,uint128,uint64,address,bool,uint256,int256)");
  const auto data =
      eth::abi::encode(params, {eth::uint256(1) << 200, 2, 3, 4,
                                "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address, true, 7, -8});
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::decode(params, data));
  state.counters["per_word"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 8,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeStaticTuple8);

// The string and the array make the hero tuple dynamic, so it is reached through an offset, while
// the static state tuple lies inline in it.
const char* const kNested =
    "((uint256 id,(uint256 level,uint256 xp) state,address owner,string name,"
    "(uint16,bytes)[] items) hero)";

Value nested_value() {
  std::vector<Value> items;
  // Forty bytes do not fill whole words, so each payload is padded to 64.
  for (int i = 0; i < 4; ++i) items.emplace_back(std::vector<Value>{i, eth::Bytes(40, 0x11)});
  return Value(std::vector<Value>{42, std::vector<Value>{7, 123456},
                                  "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address,
                                  "Wendrake the Bold", Value(std::move(items))});
}

void BM_EncodeNestedTuple(benchmark::State& state) {
  const auto params = eth::abi::parse_type(kNested);
  // The signature has one parameter, hence a list with the whole hero as its single value.
  const std::vector<Value> args = {nested_value()};
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::encode(params, args));
}
BENCHMARK(BM_EncodeNestedTuple);

void BM_DecodeNestedTuple(benchmark::State& state) {
  const auto params = eth::abi::parse_type(kNested);
  // Encoding happens once before the loop, so only decoding is timed.
  const auto data = eth::abi::encode(params, {nested_value()});
  for (auto _ : state) benchmark::DoNotOptimize(eth::abi::decode(params, data));
}
BENCHMARK(BM_DecodeNestedTuple);

}  // namespace
