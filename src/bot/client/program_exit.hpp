#pragma once
/// The console client's request to end the program with a given exit status.

#include <string>
#include <utility>

namespace qel::client {

/// Thrown where the client cannot go on (the service refused it, input ended at a prompt);
/// the program's entry catches it and returns its status. It is deliberately not a
/// std::exception: the bot loop's error handling, which reports and carries on, must let it
/// pass, as Python's SystemExit passes an `except Exception`. The reason has already been
/// shown to the user when it is thrown; `reason` repeats it for callers and tests.
class ProgramExit {
 public:
  ProgramExit(int status, std::string reason) : status_(status), reason_(std::move(reason)) {}

  [[nodiscard]] int status() const noexcept { return status_; }
  [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

 private:
  int status_;
  std::string reason_;
};

/// The service refused the client (an error text in its key or configuration reply) or gave
/// it no usable wallet key.
inline constexpr int kServiceRefusedStatus = -1;
/// The client stopped on a local cause: input ended at a console prompt (nobody is there to
/// answer), or a file it must use was refused.
inline constexpr int kStoppedStatus = 1;

}  // namespace qel::client
