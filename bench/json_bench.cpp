// Reading JSON text from outside: one wide object (a GraphQL reply or a configuration with a
// member per wallet) must cost time linear in its members.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/json.hpp"

namespace {

// Members as a configuration has them: an address each, holding a small map.
std::string wide_object(std::size_t members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i) {
    text += fmt::format("{}\"0x{:040x}\": {{\"n\": {}}}", i == 0 ? "" : ", ", i, i);
  }
  return text + "}";
}

// Members as the wide GraphQL reply had them: a short key and a number (1.2 MB at 10^5).
std::string flat_object(std::size_t members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i) {
    text += fmt::format("{}\"m{}\": {}", i == 0 ? "" : ",", i, i);
  }
  return text + "}";
}

template <std::string (*make)(std::size_t)>
void BM_ParseWideObject(benchmark::State& state) {
  const auto text = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(support::parse_json(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK_TEMPLATE(BM_ParseWideObject, wide_object)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_ParseWideObject, flat_object)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
