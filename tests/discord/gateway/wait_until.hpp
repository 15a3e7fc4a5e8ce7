#pragma once
/// Waiting in a test for what another thread brings about, with a generous bound.

#include <chrono>
#include <functional>
#include <thread>

namespace test {

/// True once the condition holds; false when it still does not after the time-out.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace test
