#pragma once
/// The bot-style log (bare message lines on standard output) and plain line output.

#include <fmt/core.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace support {

/// Where a plain line goes.
enum class Stream { out, err };

/// Writes one line (the text and a line break) to the stream, whole, even when several
/// threads write at once.
void write_line(Stream stream, std::string_view text);

/// A line on standard output, as a component's print() would write it.
inline void out_line(std::string_view text) { write_line(Stream::out, text); }

/// A line on standard error.
inline void err_line(std::string_view text) { write_line(Stream::err, text); }

/// The trace of an error that a component absorbed, written to standard error.
void err_trace(const std::exception& error);

/// While alive, takes every line written through write_line and every Logger (from any
/// thread) instead of the real streams, so a test can read what was written. Captures nest;
/// the innermost one receives the lines.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  /// Everything written to standard output so far.
  [[nodiscard]] std::string out() const;
  /// Everything written to standard error so far.
  [[nodiscard]] std::string err() const;
  /// Waits until the stream holds `text` (a thread of the code under test may still be
  /// writing); false when it has not come within `timeout`.
  [[nodiscard]] bool wait_for_text(Stream stream, std::string_view text,
                                   std::chrono::milliseconds timeout) const;

 private:
  friend void write_line(Stream stream, std::string_view text);
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
  CapturedOutput* outer_;
};

/// Importance of a log record; records below the logger's threshold are dropped.
enum class LogLevel { debug = 10, info = 20, warning = 30, error = 40 };

/// A named log writing each record as its bare message text to standard output. Copies share
/// the same name and threshold, like one named logger handed to several owners.
class Logger {
 public:
  /// A logger of that name with the information threshold.
  explicit Logger(std::string name);

  [[nodiscard]] const std::string& name() const noexcept;
  [[nodiscard]] LogLevel threshold() const noexcept;
  void set_threshold(LogLevel level) noexcept;
  [[nodiscard]] bool enabled(LogLevel level) const noexcept;

  /// Writes the message when the level reaches the threshold.
  void log(LogLevel level, std::string_view message) const;

  template <typename... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    log_formatted(LogLevel::debug, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    log_formatted(LogLevel::info, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void warning(fmt::format_string<Args...> format, Args&&... args) const {
    log_formatted(LogLevel::warning, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    log_formatted(LogLevel::error, format, std::forward<Args>(args)...);
  }

  /// An error record: the message, a line break, then the error's trace text.
  void exception(std::string_view message, const std::exception& error) const;

 private:
  template <typename... Args>
  void log_formatted(LogLevel level, fmt::format_string<Args...> format, Args&&... args) const {
    if (enabled(level)) log(level, fmt::format(format, std::forward<Args>(args)...));
  }

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace support
