// A full market refresh against local doubles: both realms' token tables on two local nodes
// behind recording proxies, a fixed-rate router, vendors, the bazaar's orders on a GraphQL
// stub and the DEX price API on a stub with a complete Crystalvale pair table (274 pairs).
//
// Counters give the requests of one refresh by kind; the aim is one batched RPC call per realm
// for all router quotes and one for the supplies. Times are wall time and the process's CPU
// time, which includes the in-process stubs and proxies (their brotli encoder most of all);
// `client_cpu_ms` is the client's own: the process's CPU less that of the stubs' threads, which
// are started under a name of their own and live as long as the world. Pacing waits run on the
// test clock, so wall time is the client's work and the local round trips.

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "market/market_world.hpp"

namespace {

// The pairs the game lacks in the Crystalvale table, by row.
const std::map<qel::Token, std::set<std::size_t>> kMissingPairs = {
    {qel::Token::HealthVial, {0, 2}},
    {qel::Token::ManaVial, {0}},
    {qel::Token::AntiPoisonPotion, {0, 2, 3}},
    {qel::Token::AntiBlindingPotion, {0, 2, 3}},
    {qel::Token::MagicResistancePotion, {0, 2, 3}},
    {qel::Token::ToughnessPotion, {0, 2, 3}},
    {qel::Token::FullHealthPotion, {0, 2, 3}},
    {qel::Token::FullManaPotion, {0, 2, 3}},
    {qel::Token::SwiftnessPotion, {0, 2, 3}},
    {qel::Token::GreaterAtonementCrystal, {0, 1, 3}},
};

class World final : public qel::test::MarketWorldTest {
 public:
  World() { write_full_pair_table(); }
  void TestBody() override {}

  using MarketWorldTest::clear_requests;
  using MarketWorldTest::dex_queries;
  using MarketWorldTest::graphql_posts;
  using MarketWorldTest::rpc_calls;

 private:
  // The test world's pairs and an address for every other pair the game has.
  void write_full_pair_table() {
    std::vector<qel::test::PairLine> lines;
    int next = 0;
    for (const auto& row : *qel::Dex::get_dict(qel::DexEnum::CV)) {
      const qel::Token token = row.token;
      if (!row.pairs || token == qel::Token::WJewel || token == qel::Token::Crystal ||
          token == qel::Token::Gold || token == qel::Token::LesserAtonementCrystal) {
        continue;
      }
      qel::test::PairLine line{"CV", std::string(token.name()), {"-", "-", "-", "-"}};
      const auto gap = kMissingPairs.find(token);
      for (std::size_t slot = 0; slot < 4; ++slot) {
        if (gap != kMissingPairs.end() && gap->second.count(slot) > 0) continue;
        line.slots[slot] = fmt::format("0x{:040x}", 0xbe000 + ++next);
      }
      if (token == qel::Token::Shimmerskin) line.slots[2] = qel::test::kShimmerskinCrystalPair;
      if (token == qel::Token::Ambertaffy) line.slots[3] = qel::test::kAmbertaffyGoldPair;
      lines.push_back(line);
    }
    data.write("game/dexPairs.tsv",
               qel::test::shipped_pair_file() +
                   qel::test::pair_file(lines).substr(qel::test::kPairHeader.size() + 1));
    qel::Dex::reload();
  }
};

// Threads inherit the name of the thread that starts them.
constexpr const char* kStubThreadName = "pelk-stub";

double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of this process's threads named kStubThreadName, from their run time in
// nanoseconds (schedstat; /proc's tick counts are too coarse for one refresh).
double stub_cpu_seconds() {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name != kStubThreadName) continue;
    double nanoseconds = 0;
    std::ifstream(task.path() / "schedstat") >> nanoseconds;
    total += nanoseconds * 1e-9;
  }
  return total;
}

// The world, its stubs' threads named apart from the client's.
std::unique_ptr<World> make_world() {
  std::array<char, 16> own_name{};
  pthread_getname_np(pthread_self(), own_name.data(), own_name.size());
  pthread_setname_np(pthread_self(), kStubThreadName);
  auto world = std::make_unique<World>();
  pthread_setname_np(pthread_self(), own_name.data());
  return world;
}

void BM_MarketRefresh(benchmark::State& state) {
  const auto world_made = make_world();
  World& world = *world_made;
  double client_cpu = 0;
  double rpc = 0;
  double dex = 0;
  double graphql = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qel::MarketData::clear();
    qel::Dex::reload();
    world.clear_requests();
    const double process_before = process_cpu_seconds();
    const double stubs_before = stub_cpu_seconds();
    state.ResumeTiming();

    benchmark::DoNotOptimize(qel::MarketData::get());

    state.PauseTiming();
    client_cpu += (process_cpu_seconds() - process_before) - (stub_cpu_seconds() - stubs_before);
    rpc += static_cast<double>(world.rpc_calls());
    dex += static_cast<double>(world.dex_queries());
    graphql += static_cast<double>(world.graphql_posts());
    state.ResumeTiming();
  }
  state.counters["rpc_calls"] = benchmark::Counter(rpc, benchmark::Counter::kAvgIterations);
  state.counters["dex_api_gets"] = benchmark::Counter(dex, benchmark::Counter::kAvgIterations);
  state.counters["graphql_posts"] = benchmark::Counter(graphql, benchmark::Counter::kAvgIterations);
  state.counters["client_cpu_ms"] =
      benchmark::Counter(client_cpu * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["items"] = static_cast<double>(qel::MarketData::catalog().size());
}
BENCHMARK(BM_MarketRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
