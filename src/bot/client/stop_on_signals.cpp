/*
 * Turns stop signals into a call of a function on an ordinary thread. The handler writes a byte to
 * a pipe, the watcher thread waiting on that pipe wakes and runs the callback, and the destructor
 * ends the thread with a different byte. The pipe, the counter and the saved handlers are globals
 * because a signal handler is given no object, hence the limit of one instance.
 */
#include "bot/client/stop_on_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>

#include "support/errors.hpp"

namespace qel::client {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
constexpr char kStop = 's';
constexpr char kQuit = 'q';

// What the handler may touch: a pipe to the watcher and a count of signals.
int wake_pipe[2] = {-1, -1};
std::atomic<int> signals_seen{0};
std::atomic<bool> active{false};
struct sigaction previous[std::size(kStopSignals)];

extern "C" void on_stop_signal(int signal_number) {
  // fetch_add returns the count before adding: 0 for the first signal, 1 for the second, whichever
  // of the two signals it is.
  if (signals_seen.fetch_add(1) > 0) {
    // Asked twice: the loop did not get to its wait, so the program ends as signals end it.
    std::signal(signal_number, SIG_DFL);
    // The signal is blocked while its own handler runs, so the raised one takes effect when this
    // handler returns.
    std::raise(signal_number);
    return;
  }
  // write may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  const char byte = kStop;
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

StopOnSignals::StopOnSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  [[maybe_unused]] const bool was_active = active.exchange(true);
  assert(!was_active && "one StopOnSignals at a time");
  if (::pipe2(wake_pipe, O_CLOEXEC) != 0) {
    active = false;
    throw support::IoError("Cannot make the pipe for the stop signals");
  }
  // The counter, pipe and watcher must be ready before the handlers are installed, since a signal
  // can arrive at once.
  signals_seen = 0;
  watcher_ = std::thread([this] { watch(); });
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &action, &previous[i]);
  }
}

StopOnSignals::~StopOnSignals() {
  // Handlers go back first, so that later signals no longer use the pipe closed below.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &previous[i], nullptr);
  }
  const char byte = kQuit;
  (void)!::write(wake_pipe[1], &byte, 1);
  watcher_.join();
  ::close(wake_pipe[0]);
  ::close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
  active = false;
}

bool StopOnSignals::signalled() const noexcept { return signals_seen.load() > 0; }

void StopOnSignals::watch() {
  while (true) {
    char byte = 0;
    const ssize_t got = ::read(wake_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || byte == kQuit) return;
    stop_();
  }
}

}  // namespace qel::client
