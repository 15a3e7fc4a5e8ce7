// What one kept-alive read costs the client's thread when it follows a pause, as every request
// of a pass does: the chain gateway's pacing sleeps up to 0.25 s before a read, and the thread
// waits for each reply (about 3 ms in the local world, far longer on a player's network). A
// JSON-RPC sized POST to a loopback server on a connection that stays open, after no pause,
// 3 ms or 250 ms: through the HTTP client the nodes are read with, and on a bare socket (one
// send, reads until the reply ends), which is what the kernel and the wake-up cost alone.
//
// The time is the thread's CPU time for the request and its reply, the pause left out. The
// server runs on the other CPUs this benchmark may use, the requests on the last one
// (`taskset` chooses the CPUs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rig/keep_alive_server.hpp"
#include "support/http.hpp"

namespace {

const char* const kRequest = R"({"jsonrpc":"2.0","id":1,"method":"eth_call","params":[{"to":)"
                             R"("0x5FbDB2315678afecb367f032d93F642f64180aa3","data":"0x6352211e"},)"
                             R"("latest"]})";

double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A server answering every request with a 32-byte word, started on every CPU but the last,
// and this thread on the last one until the end of the benchmark.
class PinnedServer {
 public:
  PinnedServer() {
    (void)::sched_getaffinity(0, sizeof(all_), &all_);
    cpu_set_t server_cpus = all_;
    cpu_set_t request_cpu{};
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &request_cpu);
        if (CPU_COUNT(&all_) > 1) CPU_CLR(cpu, &server_cpus);
        break;
      }
    }
    // The server's thread inherits the CPUs of the thread that starts it.
    (void)::sched_setaffinity(0, sizeof(server_cpus), &server_cpus);
    server_ = std::make_unique<test::KeepAliveServer>([](const test::KeepAliveServer::Request&) {
      return R"({"jsonrpc":"2.0","id":1,"result":"0x)" + std::string(64, '0') + R"("})";
    });
    (void)::sched_setaffinity(0, sizeof(request_cpu), &request_cpu);
  }
  ~PinnedServer() { (void)::sched_setaffinity(0, sizeof(all_), &all_); }
  PinnedServer(const PinnedServer&) = delete;
  PinnedServer& operator=(const PinnedServer&) = delete;

  [[nodiscard]] const test::KeepAliveServer& server() const { return *server_; }

 private:
  cpu_set_t all_{};
  std::unique_ptr<test::KeepAliveServer> server_;
};

void pause_for(const benchmark::State& state) {
  if (state.range(0) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
}

void BM_PausedKeptAliveRead(benchmark::State& state) {
  const PinnedServer pinned;
  support::http::RequestOptions options;
  options.read_only = true;
  const std::string url = pinned.server().url();
  (void)support::http::post_json(url, kRequest, options);  // opens the connection
  for (auto _ : state) {
    pause_for(state);
    const double before = thread_cpu_seconds();
    const auto reply = support::http::post_json(url, kRequest, options);
    state.SetIterationTime(thread_cpu_seconds() - before);
    if (reply.status != 200) {
      state.SkipWithError("the server did not answer 200");
      break;
    }
  }
  state.counters["connections"] = static_cast<double>(pinned.server().connections());
}

void BM_PausedBareSocketRead(benchmark::State& state) {
  const PinnedServer pinned;
  const std::string url = pinned.server().url();
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    state.SkipWithError("no connection to the server");
    if (fd >= 0) ::close(fd);
    return;
  }
  const std::string body = kRequest;
  const std::string request =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  char buffer[4096];
  for (auto _ : state) {
    pause_for(state);
    const double before = thread_cpu_seconds();
    bool answered = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
    std::string reply;
    while (answered && reply.find("\"}") == std::string::npos) {
      const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
      answered = got > 0;
      if (answered) reply.append(buffer, static_cast<std::size_t>(got));
    }
    state.SetIterationTime(thread_cpu_seconds() - before);
    if (!answered) {
      state.SkipWithError("the server closed the connection");
      break;
    }
  }
  ::close(fd);
}

// Each about 10 s of pauses at most.
const bool kRegistered = [] {
  struct Pause {
    std::int64_t milliseconds;
    std::int64_t iterations;
  };
  for (const auto& [name, function] :
       {std::pair{"BM_PausedKeptAliveRead", &BM_PausedKeptAliveRead},
        std::pair{"BM_PausedBareSocketRead", &BM_PausedBareSocketRead}}) {
    for (const Pause pause : {Pause{0, 20000}, Pause{3, 2000}, Pause{250, 40}}) {
      benchmark::RegisterBenchmark(name, function)
          ->ArgName("pause_ms")
          ->Arg(pause.milliseconds)
          ->Iterations(pause.iterations)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
