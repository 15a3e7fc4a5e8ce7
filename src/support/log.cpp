/*
 * Log lines go either to the real standard streams or into the buffers of the innermost live
 * CapturedOutput, and write_line makes that choice. Loggers filter by threshold and then pass
 * their text to out_line, so their records meet the same switch as plain lines. One mutex guards
 * the capture pointer, the capture buffers and the stream writes, which keeps a line whole and
 * lets a reader see complete lines only.
 */
#include "support/log.hpp"

#include "support/errors.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace support {
namespace {

// One lock for all lines, so lines of different threads never interleave, and for the
// current capture.
std::mutex& output_lock() {
  // A function-local static is built on first use, so a line written during another file's static
  // initialisation still finds a working mutex.
  static std::mutex lock;
  return lock;
}

CapturedOutput* current_capture = nullptr;  // guarded by output_lock()

// The trace text without its final line break (the line writer adds one).
std::string trace_lines(const std::exception& error) {
  auto text = trace_text(error);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// The condition variable waits on output_lock() rather than a lock of its own, because that mutex
// guards the texts.
struct CapturedOutput::Buffers {
  std::string out;
  std::string err;
  std::condition_variable written;  // with output_lock()
};

CapturedOutput::CapturedOutput() : buffers_(std::make_unique<Buffers>()) {
  const std::lock_guard guard(output_lock());
  outer_ = current_capture;
  current_capture = this;
}

CapturedOutput::~CapturedOutput() {
  const std::lock_guard guard(output_lock());
  // Puts back the outer capture unconditionally, so captures must end in the reverse order of
  // their construction.
  current_capture = outer_;
}

std::string CapturedOutput::out() const {
  const std::lock_guard guard(output_lock());
  return buffers_->out;
}

std::string CapturedOutput::err() const {
  const std::lock_guard guard(output_lock());
  return buffers_->err;
}

bool CapturedOutput::wait_for_text(Stream stream, std::string_view text,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(output_lock());
  const std::string& buffer = stream == Stream::out ? buffers_->out : buffers_->err;
  // Waiting releases the lock, so writers can append meanwhile; the condition is tested before the
  // first wait, so text already there returns at once.
  return buffers_->written.wait_for(lock, timeout,
                                    [&] { return buffer.find(text) != std::string::npos; });
}

void write_line(Stream stream, std::string_view text) {
  const std::lock_guard guard(output_lock());
  if (current_capture != nullptr) {
    auto& buffer =
        stream == Stream::out ? current_capture->buffers_->out : current_capture->buffers_->err;
    buffer.append(text);
    buffer += '\n';
    current_capture->buffers_->written.notify_all();
    return;
  }
  std::FILE* file = stream == Stream::out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fputc('\n', file);
  std::fflush(file);  // an unattended program's log must be current when it is read
}

void err_trace(const std::exception& error) { err_line(trace_lines(error)); }

struct Logger::State {
  std::string name;
  std::atomic<LogLevel> threshold{LogLevel::info};
};

Logger::Logger(std::string name) : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
}

const std::string& Logger::name() const noexcept { return state_->name; }

LogLevel Logger::threshold() const noexcept { return state_->threshold.load(); }

void Logger::set_threshold(LogLevel level) noexcept { state_->threshold.store(level); }

bool Logger::enabled(LogLevel level) const noexcept {
  return static_cast<int>(level) >= static_cast<int>(threshold());
}

void Logger::log(LogLevel level, std::string_view message) const {
  if (enabled(level)) out_line(message);
}

void Logger::exception(std::string_view message, const std::exception& error) const {
  if (!enabled(LogLevel::error)) return;
  // Message and trace go out in one call, so no other thread's line can land between them.
  out_line(std::string(message) + '\n' + trace_lines(error));
}

}  // namespace support
