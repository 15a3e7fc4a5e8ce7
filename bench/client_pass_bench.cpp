// One idle pass of the console client: the real pelk_wendrake runs as a child process in the
// local world with 1 to 10 wallets of 30 to 300 heroes each (arguments: wallets, heroes per
// wallet), where no hero has the stamina to start a quest and no quest is due, so every pass
// reads and decides but sends nothing. The world's nodes and stubs run in this process, so the
// client's CPU time is its own. A player's nodes are remote, while here they answer on the
// machine: so that their work does not share the client's cores and caches, the client runs
// its measured passes on the last CPU this benchmark may use and the world on the others (on
// one CPU both share it; `taskset` chooses the CPUs).
//
// The first pass (sign-in, node ranking, data pack, start notice) is left out; the passes after
// it are measured. Counters per pass: the client's CPU time (user and system of all its
// threads, from its CPU clock at each pass end, averaged over the passes), RPC requests of
// both chains, GraphQL posts, web-service and DEX price API requests; and the client's peak
// resident memory (its own high-water mark, from /proc). The time reported is wall time per
// pass, which holds the chain gateway's pacing between RPC requests. The RPC methods of one pass
// are printed before the results, to see that each request is one the pass calls for.
//
// PELK_BENCH_CLIENT names a program to run in place of pelk_wendrake, with the same arguments:
// a script that runs it under a profiler (exec valgrind --tool=callgrind .../pelk_wendrake "$@").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <sched.h>

#include "client_run.hpp"
#include "summary.hpp"
#include "world.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kWarmUpPasses = 1;
constexpr std::size_t kMeasuredPasses = 8;

// What the world has seen when a pass ended.
struct Seen {
  std::map<std::string, std::size_t> rpc_methods;
  std::size_t rpc = 0;
  std::size_t graphql = 0;
  std::size_t service = 0;
  std::size_t dex = 0;
  std::chrono::steady_clock::time_point at;
};

Seen seen(world::World& world) {
  Seen now;
  for (const world::Site site : world::sites()) {
    for (const auto& method : world.chain(site).proxy().methods()) {
      ++now.rpc_methods[method];
      ++now.rpc;
    }
  }
  now.graphql = world.game_api().posts();
  for (const auto& [kind, count] : world.service().requests_by_kind()) now.service += count;
  now.dex = world.dex().queries();
  now.at = std::chrono::steady_clock::now();
  return now;
}

std::string methods_between(const Seen& before, const Seen& after) {
  std::string text;
  for (const auto& [method, count] : after.rpc_methods) {
    const auto found = before.rpc_methods.find(method);
    const std::size_t earlier = found == before.rpc_methods.end() ? 0 : found->second;
    if (count > earlier) text += fmt::format("  {} {}\n", method, count - earlier);
  }
  return text;
}

// The CPUs the world runs on and the one the client's measured passes run on.
struct CpuSplit {
  cpu_set_t all{};
  cpu_set_t world{};
  int client = -1;  ///< -1: one CPU only, shared
};

CpuSplit split_cpus() {
  CpuSplit split;
  if (::sched_getaffinity(0, sizeof(split.all), &split.all) != 0) return split;
  split.world = split.all;
  if (CPU_COUNT(&split.all) < 2) return split;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &split.all)) {
      split.client = cpu;
      CPU_CLR(cpu, &split.world);
      return split;
    }
  }
  return split;
}

// Every thread of the running client onto one CPU; threads it starts later inherit it.
void pin_running_client(int cpu) {
  const pid_t pid = world::running_client_pid();
  if (cpu < 0 || pid <= 0) return;
  cpu_set_t only{};
  CPU_SET(cpu, &only);
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    (void)::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof(only), &only);
  }
}

std::string client_program() {
  const char* chosen = std::getenv("PELK_BENCH_CLIENT");
  return chosen != nullptr && *chosen != '\0' ? chosen : PELK_WENDRAKE_PROGRAM;
}

void BM_IdleClientPass(benchmark::State& state) {
  const auto wallets = static_cast<std::size_t>(state.range(0));
  const auto heroes = static_cast<std::size_t>(state.range(1));
  const CpuSplit cpus = split_cpus();
  // The world's threads inherit this thread's CPUs, and so would the client until pinned; the
  // next benchmark starts from all of them again.
  (void)::sched_setaffinity(0, sizeof(cpus.world), &cpus.world);
  const std::unique_ptr<const CpuSplit, void (*)(const CpuSplit*)> restore(
      &cpus,
      [](const CpuSplit* split) { (void)::sched_setaffinity(0, sizeof(split->all), &split->all); });
  for (auto _ : state) {
    world::WorldOptions options;
    options.wallets = wallets;
    options.heroes_per_wallet = heroes;
    // A pass of 3 wallets of 30 heroes takes about 2 s, mostly the chain gateway's pacing per
    // wallet: the rest of the interval keeps the world's counts of one pass apart from the
    // next pass's first requests.
    options.pass_seconds = 2.0 + static_cast<double>(wallets * (1 + heroes / 100));
    world::World world(options);
    std::vector<Seen> at_pass_end;
    const auto run = world::run_client(
        client_program(), world, world.folder() / "client.log", false,
        [&](std::size_t passes) {
          at_pass_end.push_back(seen(world));
          if (passes == kWarmUpPasses) pin_running_client(cpus.client);
          return passes >= kWarmUpPasses + kMeasuredPasses;
        },
        600s);
    if (run.passes < kWarmUpPasses + kMeasuredPasses || run.exit_status != 0) {
      state.SkipWithError("the client did not run its passes; see client.log (PELK_WORLD_KEEP=1)");
      return;
    }
    if (!world::secret_shortfalls(world, run).empty()) {
      state.SkipWithError("a secret showed in the client's output or files");
      return;
    }
    for (const auto& wallet : world.wallets()) {
      if (world.chain(world::Site::CV).sent_by(wallet) != 0) {
        state.SkipWithError("a pass was not idle: the client sent a transaction");
        return;
      }
    }
    const Seen& first = at_pass_end[kWarmUpPasses - 1];
    const Seen& last = at_pass_end[kWarmUpPasses + kMeasuredPasses - 1];
    const double cpu = run.cpu_seconds_at_pass_end[kWarmUpPasses + kMeasuredPasses - 1] -
                       run.cpu_seconds_at_pass_end[kWarmUpPasses - 1];
    const auto per_pass = [](double total) { return total / static_cast<double>(kMeasuredPasses); };
    state.SetIterationTime(per_pass(std::chrono::duration<double>(last.at - first.at).count()));
    state.counters["cpu_ms_per_pass"] = per_pass(cpu * 1000.0);
    state.counters["rpc_per_pass"] = per_pass(static_cast<double>(last.rpc - first.rpc));
    state.counters["graphql_per_pass"] =
        per_pass(static_cast<double>(last.graphql - first.graphql));
    state.counters["service_per_pass"] =
        per_pass(static_cast<double>(last.service - first.service));
    state.counters["dex_per_pass"] = per_pass(static_cast<double>(last.dex - first.dex));
    state.counters["peak_MiB"] = static_cast<double>(run.peak_kib) / 1024.0;
    std::cout << fmt::format(
                     "RPC requests of the last idle pass ({} wallets, {} heroes each; "
                     "client on {}):\n",
                     wallets, heroes,
                     cpus.client < 0 ? std::string("the world's CPU")
                                     : fmt::format("CPU {}", cpus.client))
              << methods_between(at_pass_end[at_pass_end.size() - 2], last) << std::flush;
  }
}
BENCHMARK(BM_IdleClientPass)
    ->ArgNames({"wallets", "heroes"})
    ->Args({3, 30})
    ->Args({1, 30})
    ->Args({10, 30})
    ->Args({3, 90})
    ->Args({3, 300})
    ->Args({10, 300})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
