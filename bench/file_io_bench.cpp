// Rows written while another program holds the rewards file locked: each waits in memory, and
// the cost of one more must not grow with the number already waiting (the big-O line below
// should read O(1)).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/services/file_io.hpp"
#include "support/log.hpp"

namespace {

// Every open finds the file locked (a lease: open(2) refuses with EWOULDBLOCK).
int locked_open(const char* /*path*/, int /*flags*/, mode_t /*mode*/) {
  errno = EWOULDBLOCK;
  return -1;
}

void BM_RowWhileLocked(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("file_io_bench_" + std::to_string(::getpid()) + ".csv");
  const support::CapturedOutput quiet;  // the writer's last word on the waiting rows
  {
    qel::CsvFileWriter writer(path, false, {}, locked_open);
    const qel::CsvRow row{"Jade", 12, 3.25, "0x0000000000000000000000000000000000007A01"};
    for (std::int64_t i = 0; i < state.range(0); ++i) writer.write_data({row});
    for (auto _ : state) {
      writer.write_data({row});
    }
    state.SetComplexityN(state.range(0));
    benchmark::DoNotOptimize(writer.pending_batches());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_RowWhileLocked)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity();

}  // namespace
