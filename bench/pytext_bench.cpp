// Cost of Python-compatible number text and json.dumps, against the library's own writers.

#include "support/json.hpp"
#include "support/pytext.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <random>
#include <vector>

namespace {

// Times four kinds of work: writing a double as text, writing a JSON document, and for each of
// these the library's own writer as a yardstick, plus parsing JSON back. The generator has a fixed
// seed, so each benchmark that calls this gets the same 1024 doubles and the pairs compare like
// with like. Inputs are built before the timed loops, which leaves only the measured call inside.
std::vector<double> sample_values() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::vector<double> values(1024);
  for (auto& value : values) value = spread(random);
  return values;
}

void BM_Repr(benchmark::State& state) {
  const auto values = sample_values();
  std::size_t i = 0;
  // The index wraps, so iteration 1024 reads values[0] again; DoNotOptimize keeps the unused
  // result from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(support::py::repr(values[i++ % values.size()]));
}
BENCHMARK(BM_Repr);

void BM_FmtShortest(benchmark::State& state) {  // yardstick: fmt's shortest text
  const auto values = sample_values();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(fmt::format("{}", values[i++ % values.size()]));
}
BENCHMARK(BM_FmtShortest);

void BM_Fixed6(benchmark::State& state) {
  const auto values = sample_values();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(support::py::fixed(values[i++ % values.size()], 6));
}
BENCHMARK(BM_Fixed6);

// A quest-result shaped record list, as posted to the service.
nlohmann::ordered_json sample_document() {
  auto list = nlohmann::ordered_json::array();
  const auto values = sample_values();
  for (int hero = 0; hero < 100; ++hero) {
    // Each hero takes two samples, its own index and that plus 100: hero 99 reads values 99 and
    // 199, well inside the 1024.
    list.push_back(
        {{"hero_id", 1000000 + hero},
         {"name", "Héro Ölmann"},
         {"xp", values[static_cast<std::size_t>(hero)]},
         {"ready", hero % 2 == 0},
         {"rewards", {{"Gold", values[static_cast<std::size_t>(hero) + 100]}, {"Tears", 3}}}});
  }
  // A braced pair that starts with a string becomes an object member, so this is {"list": [...]}.
  return {{"list", list}};
}

void BM_Dumps(benchmark::State& state) {
  const auto document = sample_document();
  for (auto _ : state) benchmark::DoNotOptimize(support::py::dumps(document));
}
BENCHMARK(BM_Dumps);

void BM_LibraryDump(benchmark::State& state) {  // yardstick: nlohmann's compact dump
  const auto document = sample_document();
  for (auto _ : state) benchmark::DoNotOptimize(document.dump());
}
BENCHMARK(BM_LibraryDump);

void BM_ParseJson(benchmark::State& state) {
  // The input is written once by dumps, so its cost stays out of the timing.
  const auto text = support::py::dumps(sample_document());
  for (auto _ : state) benchmark::DoNotOptimize(support::parse_json(text));
}
BENCHMARK(BM_ParseJson);

}  // namespace
