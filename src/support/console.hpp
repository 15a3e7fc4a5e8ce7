#pragma once
/// Console prompts (a line, a hidden password) behind one seam that tests can drive.

#include "support/secret.hpp"

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace support {

/// Asks the user for input. End of input (closed or exhausted standard input) raises
/// EndOfInput naming what was asked, so a program without a console stops instead of
/// asking for ever. Answers come back without their line end ("\n" or "\r\n").
class Console {
 public:
  virtual ~Console() = default;
  /// Writes text as it is (no line end added), such as a heading before the prompts.
  virtual void write(std::string_view text) = 0;
  /// Writes the prompt and reads one line, like Python's input().
  [[nodiscard]] virtual std::string read_line(std::string_view prompt) = 0;
  /// Writes the prompt and reads one line without showing it, like Python's getpass().
  [[nodiscard]] virtual Secret read_password(std::string_view prompt = "Password: ") = 0;
};

/// A console on file descriptors: prompts go to `output`, answers are read from `input` one
/// byte at a time (nothing after the line is consumed). When `input` is a terminal, echo is
/// off while a password is typed; from a pipe the line is simply read.
class FdConsole final : public Console {
 public:
  FdConsole(int input, int output) noexcept : input_(input), output_(output) {}
  void write(std::string_view text) override;
  [[nodiscard]] std::string read_line(std::string_view prompt) override;
  [[nodiscard]] Secret read_password(std::string_view prompt = "Password: ") override;

 private:
  int input_;
  int output_;
};

/// A console for tests: answers come from a list in order, everything written (prompts
/// included, answers never) is kept; an exhausted list is end of input.
class ScriptedConsole final : public Console {
 public:
  explicit ScriptedConsole(std::vector<std::string> answers = {});
  void write(std::string_view text) override;
  [[nodiscard]] std::string read_line(std::string_view prompt) override;
  [[nodiscard]] Secret read_password(std::string_view prompt = "Password: ") override;

  /// Everything written so far: headings and prompts.
  [[nodiscard]] std::string output() const;
  [[nodiscard]] std::size_t answers_left() const;

 private:
  std::string next_answer(std::string_view prompt);

  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  std::string output_;
};

/// The process-wide console: standard input and output unless a ScopedConsole puts another
/// in place.
[[nodiscard]] Console& current_console() noexcept;

/// Puts a console in place as the current one for its lifetime, then restores the previous.
class ScopedConsole {
 public:
  explicit ScopedConsole(Console& console) noexcept;
  ~ScopedConsole();
  ScopedConsole(const ScopedConsole&) = delete;
  ScopedConsole& operator=(const ScopedConsole&) = delete;

 private:
  Console* previous_;
};

}  // namespace support
