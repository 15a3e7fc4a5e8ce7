#include "client_run.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "world.hpp"

namespace world {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGrace = std::chrono::seconds(30);
constexpr std::string_view kPassEnd = "### END LOOP ###";

std::atomic<pid_t> running_client{-1};

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The peak resident memory of a running process's own address space (VmHWM), in KiB; 0 when
// /proc cannot tell. wait4's figure is no use here: the spawned child starts on this process's
// address space, whose high-water mark it inherits at its exec.
long peak_kib_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// CPU time of a running process so far, all its threads (those that ended too), to the
// nanosecond; -1 when the kernel cannot tell. /proc's tick counts (10 ms) are too coarse for
// one pass.
double cpu_seconds_of(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace

pid_t running_client_pid() noexcept { return running_client.load(); }

void stop_running_client() noexcept {
  const pid_t pid = running_client.load();
  if (pid > 0) ::kill(pid, SIGTERM);
}

ClientRun run_client(const std::filesystem::path& binary, const World& world,
                     const std::filesystem::path& log_file, bool echo,
                     const EnoughAfterPass& enough, std::chrono::seconds limit,
                     const ClientInput& input, const StopAtLine& stop_at_line) {
  ClientRun run;
  // The child starts in the world's working folder: a relative path would be taken from there.
  const std::filesystem::path program = std::filesystem::absolute(binary);
  std::vector<std::string> arguments = {program.string(), "-l"};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = world.client_environment();
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    run.start_error = std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::filesystem::path input_file = world.folder() / "client_input.txt";
  switch (input.kind) {
    case ClientInput::Kind::closed_file:
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      break;
    case ClientInput::Kind::text: {
      std::ofstream(input_file, std::ios::binary | std::ios::trunc) << input.text;
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_file.c_str(), O_RDONLY, 0);
      break;
    }
    case ClientInput::Kind::none:
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, world.run_dir().c_str());
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    run.start_error = std::strerror(rc);
    return run;
  }
  run.started = true;
  running_client.store(pid);

  std::ofstream log(log_file, std::ios::binary | std::ios::trunc);
  const auto deadline = Clock::now() + limit;
  std::optional<Clock::time_point> signalled_at;
  const auto signal_stop = [&] {
    if (signalled_at) return;
    run.peak_kib = std::max(run.peak_kib, peak_kib_of(pid));
    ::kill(pid, SIGTERM);
    signalled_at = Clock::now();
    run.stopped_by_world = true;
  };
  std::string pending;
  const auto take_line = [&](std::string line) {
    log << line << '\n';
    log.flush();
    if (echo) std::cout << line << std::endl;
    const bool pass_end = line.find(kPassEnd) != std::string::npos;
    const bool stop_here = !signalled_at && stop_at_line && stop_at_line(line);
    run.lines.push_back(std::move(line));
    if (stop_here) signal_stop();
    if (pass_end) {
      ++run.passes;
      run.cpu_seconds_at_pass_end.push_back(cpu_seconds_of(pid));
      run.peak_kib = std::max(run.peak_kib, peak_kib_of(pid));
      if (!signalled_at && enough(run.passes)) signal_stop();
    }
  };
  int status = 0;
  rusage usage{};
  bool exited = false;
  std::optional<Clock::time_point> exited_at;
  const auto reap = [&](int options) {
    pid_t done = -1;
    while ((done = ::wait4(pid, &status, options, &usage)) < 0 && errno == EINTR) {
    }
    if (done == pid) {
      exited = true;
      running_client.store(-1);  // the id is free for reuse from now on
    }
  };
  for (;;) {
    if (!exited) reap(WNOHANG);
    if (exited && !exited_at) exited_at = Clock::now();
    // Output still in the pipe after the exit is read for a moment, not for ever (a process
    // the client left behind could hold the pipe open).
    if (exited_at && Clock::now() > *exited_at + std::chrono::seconds(1)) break;
    if (!exited && !signalled_at && Clock::now() > deadline) {
      run.timed_out = true;
      signal_stop();
    }
    if (!exited && signalled_at && Clock::now() > *signalled_at + kGrace && !run.killed) {
      ::kill(pid, SIGKILL);
      run.killed = true;
    }
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) continue;
    char buffer[4096];
    const auto n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every writer closed the pipe
    pending.append(buffer, static_cast<std::size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      take_line(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (signalled_at) {
    const auto ended = exited_at.value_or(Clock::now());
    run.stop_seconds = std::chrono::duration<double>(ended - *signalled_at).count();
  }
  if (!pending.empty()) take_line(pending);
  ::close(out[0]);
  if (!exited) reap(0);
  running_client.store(-1);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.end_signal = WTERMSIG(status);
  run.user_seconds = seconds_of(usage.ru_utime);
  run.system_seconds = seconds_of(usage.ru_stime);
  return run;
}

}  // namespace world
