// Decoding hero genes: the hero readers decode both gene numbers of every hero they clean.
#include "game/rules/game_data.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// A stat and a visual gene number of a real-looking hero (every trait set, above 2^128).
const std::string kStatGenes =
    "55595053337262517174437940546061083888356662007924286065508793432017413";
const std::string kVisualGenes =
    "170877259497003203229337210662779722924398646211119226798939001163497738";

void BM_ParseStatGenesFromText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel::QelGame::parse_stat_genes(kStatGenes));
  }
}
BENCHMARK(BM_ParseStatGenesFromText);

void BM_ParseVisualGenesFromText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel::QelGame::parse_visual_genes(kVisualGenes));
  }
}
BENCHMARK(BM_ParseVisualGenesFromText);

void BM_DisplayTexts(benchmark::State& state) {
  nlohmann::ordered_json hero = qel::QelGame::parse_stat_genes(kStatGenes);
  hero.update(qel::QelGame::parse_visual_genes(kVisualGenes));
  for (auto _ : state) {
    nlohmann::ordered_json copy = hero;
    qel::QelGame::add_d_r1_r2_r3_info(copy);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DisplayTexts);

}  // namespace
