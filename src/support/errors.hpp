#pragma once
/// The one error hierarchy of the code base, named after what the caller should do.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace support {

struct CapturedTrace;  // frames captured where the error was made

/// Base of every error the project throws; carries the call frames of its construction.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  /// The kind's name, as posted to the service ("ValueError", "HttpError", ...).
  [[nodiscard]] virtual std::string_view kind() const noexcept { return "Error"; }
  /// The frames captured at construction, one "#n function at file:line" line each.
  [[nodiscard]] std::string frames() const;

 private:
  std::shared_ptr<const CapturedTrace> trace_;
};

#define SUPPORT_ERROR_KIND(Name, Base)                                              \
  class Name : public Base {                                                        \
   public:                                                                          \
    using Base::Base;                                                               \
    [[nodiscard]] std::string_view kind() const noexcept override { return #Name; } \
  }

/// A value that cannot be used: text that is no number or no JSON, a revert, a node's error
/// reply. The one kind the bot loop handles without posting it.
SUPPORT_ERROR_KIND(ValueError, Error);
/// A contract call or gas estimate that reverted; the message holds the revert reason.
SUPPORT_ERROR_KIND(ContractLogicError, ValueError);
/// A look-up that found nothing; not a value error: it shows a gap in data or configuration.
SUPPORT_ERROR_KIND(LookupError, Error);
/// A look-up by key or name that found nothing.
SUPPORT_ERROR_KIND(KeyError, LookupError);
/// A look-up by position, or of the key holding a value, that found nothing.
SUPPORT_ERROR_KIND(IndexError, LookupError);
/// A value of the wrong type where another was needed.
SUPPORT_ERROR_KIND(TypeError, Error);
/// A step that cannot go on (an allowance that cannot be ensured, a broken invariant of data).
SUPPORT_ERROR_KIND(RuntimeError, Error);
/// Raised by a configuration loader to skip a pass of the loop; a warning, not a failure.
SUPPORT_ERROR_KIND(RuntimePaused, Error);
/// A peer could not be reached or the connection broke.
SUPPORT_ERROR_KIND(ConnectionError, Error);
/// A request or wait that ran past its bounded time-out.
SUPPORT_ERROR_KIND(TimeoutError, ConnectionError);
/// A file could not be read or written.
SUPPORT_ERROR_KIND(IoError, Error);

/// Input ended at a console prompt (closed standard input, no terminal).
SUPPORT_ERROR_KIND(EndOfInput, Error);

#undef SUPPORT_ERROR_KIND

/// An HTTP reply whose status the caller treats as failure; keeps the status code.
class HttpError : public Error {
 public:
  HttpError(int status, const std::string& message);
  [[nodiscard]] int status() const noexcept { return status_; }
  [[nodiscard]] std::string_view kind() const noexcept override { return "HttpError"; }

 private:
  int status_;
};

/// True for errors raised for a value that cannot be used (see ValueError): ours of that kind,
/// the library's refusals of text (std::stoi and friends) and JSON text that does not parse.
/// Look-up misses and values of the wrong type are not.
[[nodiscard]] bool is_value_error(const std::exception& error) noexcept;

/// The kind's name of any exception: ours by kind(), library errors by a readable name.
[[nodiscard]] std::string error_kind(const std::exception& error);

/// Trace text: the kind and message, then the frames captured where our error was made.
[[nodiscard]] std::string trace_text(const std::exception& error);

}  // namespace support
