#pragma once
/// A built program run as a child process by a test: its own environment, its standard output
/// and standard error gathered while it runs, and killed when the test ends before it does.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace test {

class ChildProgram {
 public:
  /// Variables the child sees: the test's own environment with these changes (a value of none
  /// removes the variable).
  using Environment = std::map<std::string, std::optional<std::string>>;

  ChildProgram(const std::string& program, const Environment& changes) {
    std::vector<std::string> variables = environment_with(changes);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::array<char*, 2> argv{path.data(), nullptr};

    // Close-on-exec pipes: other children the test starts meanwhile must not hold their
    // write ends, or the readers would never see the end of the output.
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes for " << program;
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const int spawned =
        ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
      ::close(out[0]);
      ::close(err[0]);
      pid_ = 0;
      ADD_FAILURE() << "cannot start " << program;
      return;
    }
    out_reader_ = std::thread([this, fd = out[0]] { gather(fd, out_); });
    err_reader_ = std::thread([this, fd = err[0]] { gather(fd, err_); });
  }

  ~ChildProgram() {
    if (pid_ != 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int ignored = 0;
      ::waitpid(pid_, &ignored, 0);
    }
    if (out_reader_.joinable()) out_reader_.join();
    if (err_reader_.joinable()) err_reader_.join();
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  /// Standard output and standard error so far.
  [[nodiscard]] std::string out() const {
    const std::lock_guard lock(mutex_);
    return out_;
  }
  [[nodiscard]] std::string err() const {
    const std::lock_guard lock(mutex_);
    return err_;
  }

  /// Waits until the text shows in standard output or standard error.
  bool wait_for_output(std::string_view text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return grown_.wait_for(lock, timeout, [&] {
      return out_.find(text) != std::string::npos || err_.find(text) != std::string::npos;
    });
  }

  /// The exit status once the program has ended and its output is all read; none when it
  /// still runs after the time-out, -1 when a signal ended it.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
    if (pid_ == 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int wait_status = 0;
      const pid_t ended = ::waitpid(pid_, &wait_status, WNOHANG);
      if (ended == pid_) {
        status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (out_reader_.joinable()) out_reader_.join();
    if (err_reader_.joinable()) err_reader_.join();
    return status_;
  }

 private:
  static std::vector<std::string> environment_with(const Environment& changes) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable(*entry);
      if (!changes.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : changes) {
      if (value) variables.push_back(name + "=" + *value);
    }
    return variables;
  }

  void gather(int fd, std::string& into) {
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      {
        const std::lock_guard lock(mutex_);
        into.append(buffer.data(), static_cast<std::size_t>(got));
      }
      grown_.notify_all();
    }
    ::close(fd);
  }

  pid_t pid_ = 0;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  mutable std::condition_variable grown_;
  std::string out_;
  std::string err_;
  std::thread out_reader_;
  std::thread err_reader_;
};

}  // namespace test
