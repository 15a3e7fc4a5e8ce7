// The gateway's hot-path helpers: interface look-up by ABI text, multicall encoding and
// decoding of a realm-sized batch, gwei conversion.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/core.h>

#include "common/chain/blockchain.hpp"
#include "common/chain/gas_units.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/type.hpp"

namespace {

namespace abi = eth::abi;

// An ERC-20 interface, about the size of the game's token ABI texts.
const std::string kTokenAbi = R"([
 {"type":"function","name":"balanceOf","stateMutability":"view",
  "inputs":[{"name":"owner","type":"address"}],"outputs":[{"name":"","type":"uint256"}]},
 {"type":"function","name":"allowance","stateMutability":"view",
  "inputs":[{"name":"owner","type":"address"},{"name":"spender","type":"address"}],
  "outputs":[{"name":"","type":"uint256"}]},
 {"type":"function","name":"approve","stateMutability":"nonpayable",
  "inputs":[{"name":"spender","type":"address"},{"name":"amount","type":"uint256"}],
  "outputs":[{"name":"","type":"bool"}]},
 {"type":"function","name":"transfer","stateMutability":"nonpayable",
  "inputs":[{"name":"to","type":"address"},{"name":"amount","type":"uint256"}],
  "outputs":[{"name":"","type":"bool"}]},
 {"type":"function","name":"totalSupply","stateMutability":"view","inputs":[],
  "outputs":[{"name":"","type":"uint256"}]},
 {"type":"event","name":"Transfer","anonymous":false,"inputs":[
  {"name":"from","type":"address","indexed":true},{"name":"to","type":"address","indexed":true},
  {"name":"value","type":"uint256","indexed":false}]}
])";

// What every read would pay without the cache.
void BM_ParseAbiText(benchmark::State& state) {
  // Each round reads the whole JSON text again, five functions and one event.
  for (auto _ : state) benchmark::DoNotOptimize(abi::Interface::parse(kTokenAbi));
}
BENCHMARK(BM_ParseAbiText);

// What a read pays with it.
void BM_CachedAbiText(benchmark::State& state) {
  (void)qel::parsed_abi(kTokenAbi);
  // The call before the loop has already parsed this text, so the first measured round is a
  // look-up like the later ones.
  for (auto _ : state) benchmark::DoNotOptimize(qel::parsed_abi(kTokenAbi));
}
BENCHMARK(BM_CachedAbiText);

// Gives each call its own target and one shared owner: call 0 goes to 0x…a000 and call 249 to
// 0x…a0f9, both padded to 40 digits. The signature text names the argument types first, then the
// return types.
std::vector<qel::MulticallInfo> balance_reads(int count) {
  std::vector<qel::MulticallInfo> calls;
  for (int i = 0; i < count; ++i) {
    calls.push_back({fmt::format("0x{:040x}", 0xA000 + i), "balanceOf(address)(uint256)",
                     abi::Value(eth::Address::parse(fmt::format("0x{:040x}", 0xB000))),
                     fmt::format("token {}", i)});
  }
  return calls;
}

// A realm's balance batch: building the calls and the outer call data.
void BM_MulticallEncode(benchmark::State& state) {
  // The descriptions are made once, outside the timed loop.
  const auto calls = balance_reads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh batch each round keeps the number of calls at the argument; a reused one would grow
    // and make later rounds dearer.
    qel::Multicall batch;
    for (const auto& info : calls) batch.add(qel::Call(info));
    benchmark::DoNotOptimize(batch.call_data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MulticallEncode)->Arg(100)->Arg(250);

// Decoding the node's answer to that batch.
void BM_MulticallDecode(benchmark::State& state) {
  const auto calls = balance_reads(static_cast<int>(state.range(0)));
  qel::Multicall batch;
  // ABI data carries no types of its own, so the batch must hold the same calls, in the same
  // order, as the answers built below.
  for (const auto& info : calls) batch.add(qel::Call(info));
  std::vector<abi::Value> answers;
  for (int i = 0; i < state.range(0); ++i) {
    // Each answer is encoded on its own as one 32-byte word, the way a token contract returns a
    // balance: call 3 answers 3000.
    answers.emplace_back(abi::encode(abi::parse_type("(uint256)"), {i * 1000}));
  }
  // The outer result is a number followed by one byte string per call, the shape that Multicall's
  // aggregate returns.
  const auto answer =
      abi::encode(abi::parse_type("(uint256,bytes[])"), {12345, abi::Value(answers)});
  for (auto _ : state) benchmark::DoNotOptimize(batch.decode(answer));
  // Counts calls, not batches, so the rates for 100 and 250 calls can be compared directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MulticallDecode)->Arg(100)->Arg(250);

void BM_GweiToWei(benchmark::State& state) {
  double gwei = 25.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel::gwei_to_wei(gwei));
    // The input moves on every round, from 25.5 to about 25.501 and so on, so the conversion
    // cannot be computed once and reused, and it meets fractions that a double holds only
    // approximately.
    gwei += 0.001;
  }
}
BENCHMARK(BM_GweiToWei);

}  // namespace
