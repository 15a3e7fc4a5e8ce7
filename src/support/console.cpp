#include "support/console.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace support {
namespace {

// What a prompt asks for, for the end-of-input message: "Username: " -> "Username".
std::string asked_for(std::string_view prompt) {
  const auto last_line = prompt.find_last_of('\n');
  if (last_line != std::string_view::npos) prompt.remove_prefix(last_line + 1);
  const auto end = prompt.find_last_not_of(" \t\r:");
  const auto begin = prompt.find_first_not_of(" \t");
  if (end == std::string_view::npos || begin == std::string_view::npos || begin > end) return {};
  return std::string(prompt.substr(begin, end - begin + 1));
}

EndOfInput end_of_input(std::string_view prompt) {
  const std::string what = asked_for(prompt);
  if (what.empty()) return EndOfInput("Input ended at a console prompt");
  return EndOfInput(fmt::format("Input ended while asking for \"{}\"", what));
}

void strip_line_end(std::string& line) noexcept {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // an output that cannot take the prompt does not stop the question
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads one byte, waiting while a non-blocking input has nothing yet; false at end of input.
bool read_byte(int fd, char& byte, std::string_view prompt) {
  for (;;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) return true;
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd wait{fd, POLLIN, 0};
      (void)::poll(&wait, 1, -1);
      continue;
    }
    // A closed or unusable input is the same as no more input for the program.
    throw end_of_input(prompt);
  }
}

// Appends a byte, moving to a larger buffer by hand so that no freed copy of a password is
// left in memory.
void append_wiped(std::string& buffer, char byte) {
  if (buffer.size() == buffer.capacity()) {
    std::string larger;
    larger.reserve(buffer.capacity() * 2 + 64);
    larger.append(buffer);
    secure_wipe(buffer.data(), buffer.capacity());
    buffer.swap(larger);
  }
  buffer.push_back(byte);
}

// Reads one line into `buffer`, line end included; false at end of input with nothing read.
bool read_raw_line(int fd, std::string& buffer, std::string_view prompt) {
  char byte = 0;
  while (read_byte(fd, byte, prompt)) {
    append_wiped(buffer, byte);
    if (byte == '\n') return true;
  }
  return !buffer.empty();  // a last line without a line end still counts, as in Python
}

void show_prompt(int fd, std::string_view prompt) {
  // Text printed earlier through the standard streams must come before the prompt.
  std::cout.flush();
  std::fflush(nullptr);
  write_all(fd, prompt);
}

// Terminal echo switched off while a password is typed. A signal that would end the program
// meanwhile restores the terminal first, so the user's shell is not left without echo.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::atomic<int> echo_fd{-1};
termios echo_saved{};
std::mutex echo_mutex;

extern "C" void restore_echo_and_reraise(int signal_number) {
  const int fd = echo_fd.load();
  if (fd >= 0) (void)::tcsetattr(fd, TCSANOW, &echo_saved);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

class EchoOff {
 public:
  explicit EchoOff(int fd) : lock_(echo_mutex) {
    if (::isatty(fd) == 0 || ::tcgetattr(fd, &echo_saved) != 0) return;
    termios quiet = echo_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    echo_fd.store(fd);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current {};
      installed_[i] = ::sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
                      current.sa_handler == SIG_DFL;  // a program's own handler is left alone
      if (installed_[i]) std::signal(kEndingSignals[i], restore_echo_and_reraise);
    }
    active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    fd_ = fd;
  }
  ~EchoOff() {
    if (fd_ < 0) return;
    if (active_) (void)::tcsetattr(fd_, TCSAFLUSH, &echo_saved);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (installed_[i]) std::signal(kEndingSignals[i], SIG_DFL);
    }
    echo_fd.store(-1);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  [[nodiscard]] bool active() const noexcept { return active_; }

 private:
  std::lock_guard<std::mutex> lock_;
  int fd_ = -1;
  bool active_ = false;
  bool installed_[std::size(kEndingSignals)] = {};
};

std::atomic<Console*>& console_slot() noexcept {
  static FdConsole standard(STDIN_FILENO, STDOUT_FILENO);
  static std::atomic<Console*> slot{&standard};
  return slot;
}

}  // namespace

void FdConsole::write(std::string_view text) { show_prompt(output_, text); }

std::string FdConsole::read_line(std::string_view prompt) {
  show_prompt(output_, prompt);
  std::string line;
  if (!read_raw_line(input_, line, prompt)) throw end_of_input(prompt);
  strip_line_end(line);
  return line;
}

Secret FdConsole::read_password(std::string_view prompt) {
  show_prompt(output_, prompt);
  std::string line;
  line.reserve(128);
  bool got = false;
  {
    const EchoOff echo_off(input_);
    try {
      got = read_raw_line(input_, line, prompt);
    } catch (...) {
      secure_wipe(line.data(), line.capacity());
      throw;
    }
    // The user's Enter was not echoed; end the prompt's line as getpass does.
    if (echo_off.active()) write_all(output_, "\n");
  }
  if (!got) throw end_of_input(prompt);
  strip_line_end(line);
  return Secret(std::move(line));
}

ScriptedConsole::ScriptedConsole(std::vector<std::string> answers)
    : answers_(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end())) {}

void ScriptedConsole::write(std::string_view text) {
  const std::lock_guard guard(mutex_);
  output_ += text;
}

std::string ScriptedConsole::next_answer(std::string_view prompt) {
  const std::lock_guard guard(mutex_);
  output_ += prompt;
  if (answers_.empty()) throw end_of_input(prompt);
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::string ScriptedConsole::read_line(std::string_view prompt) { return next_answer(prompt); }

Secret ScriptedConsole::read_password(std::string_view prompt) {
  return Secret(next_answer(prompt));
}

std::string ScriptedConsole::output() const {
  const std::lock_guard guard(mutex_);
  return output_;
}

std::size_t ScriptedConsole::answers_left() const {
  const std::lock_guard guard(mutex_);
  return answers_.size();
}

Console& current_console() noexcept { return *console_slot().load(std::memory_order_acquire); }

ScopedConsole::ScopedConsole(Console& console) noexcept
    : previous_(console_slot().exchange(&console, std::memory_order_acq_rel)) {}

ScopedConsole::~ScopedConsole() { console_slot().store(previous_, std::memory_order_release); }

}  // namespace support
