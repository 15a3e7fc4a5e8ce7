#pragma once
/// Runs the client as a child process in the world: its environment, working folder and `-l`,
/// its output kept, stopped with SIGTERM when the world has seen enough, measured by wait4 and
/// /proc.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace world {

class World;

struct ClientRun {
  bool started = false;
  std::string start_error;
  /// Exit status when the client exited, -1 when a signal ended it.
  int exit_status = -1;
  int end_signal = 0;
  bool stopped_by_world = false;  ///< the world sent SIGTERM
  bool killed = false;            ///< it did not end within the grace time and was killed
  /// Seconds from the world's SIGTERM to the client's end (its output closed or its exit seen,
  /// whichever came first); negative when no SIGTERM was sent.
  double stop_seconds = -1;
  bool timed_out = false;  ///< the world's wait ran out before it had seen enough
  std::size_t passes = 0;  ///< "### END LOOP ###" lines
  double user_seconds = 0;
  double system_seconds = 0;
  /// The client's peak resident memory, read at each pass end and when the world stops it.
  long peak_kib = 0;
  /// The client's CPU time (user and system, all its threads) when each pass ended, from its
  /// CPU clock at the moment its "### END LOOP ###" line arrived.
  std::vector<double> cpu_seconds_at_pass_end;
  std::vector<std::string> lines;  ///< standard output and error, in order
};

/// Decides, after each pass the client ends, whether the world has seen enough.
using EnoughAfterPass = std::function<bool(std::size_t passes)>;

/// Decides, at each line the client writes, whether the world stops it right there.
using StopAtLine = std::function<bool(const std::string& line)>;

/// What the client's standard input is.
struct ClientInput {
  enum class Kind { closed_file, text, none };
  /// closed_file: /dev/null, input that ends at once; text: `text` and then its end; none:
  /// no descriptor 0 at all.
  Kind kind = Kind::closed_file;
  std::string text;
};

/// Starts `binary -l` with the world's environment in its working folder (standard input as
/// `input` says), copies its output to `log_file` and, when `echo` is set, to standard output.
/// Stops it with SIGTERM when `enough` or `stop_at_line` says so or when `limit` has passed; a
/// client that has not ended 30 s after the signal is killed.
[[nodiscard]] ClientRun run_client(const std::filesystem::path& binary, const World& world,
                                   const std::filesystem::path& log_file, bool echo,
                                   const EnoughAfterPass& enough, std::chrono::seconds limit,
                                   const ClientInput& input = {},
                                   const StopAtLine& stop_at_line = {});

/// The process id of the client run_client is running, or -1 when none runs.
[[nodiscard]] pid_t running_client_pid() noexcept;

/// Sends SIGTERM to a running client from a signal handler of the world (Ctrl-C).
void stop_running_client() noexcept;

}  // namespace world
