/*
 * Idle curl handles sit in one vector in the order they came back. Taking one moves it out of the
 * vector, so no two threads share it; giving it back appends it, after evicting older ones at the
 * caps.
 */
#include "support/http_pool.hpp"

#include <algorithm>
#include <iterator>

#include "support/errors.hpp"

namespace support::http::detail {

EasyHandle new_handle() {
  EasyHandle handle(curl_easy_init());
  if (!handle) throw RuntimeError("libcurl could not make a transfer handle");
  return handle;
}

HandlePool& HandlePool::shared() {
  // Never destroyed: threads that outlive main's return may still give handles back.
  static auto* pool = new HandlePool();
  return *pool;
}

EasyHandle HandlePool::take(const std::string& origin) {
  {
    const std::lock_guard guard(mutex_);
    const auto found = std::find_if(idle_.rbegin(), idle_.rend(),
                                    [&origin](const auto& entry) { return entry.first == origin; });
    if (found != idle_.rend()) {
      EasyHandle handle = std::move(found->second);
      // A reverse iterator's base() lies one past its element: for a match at index 1,
      // found.base() is index 2 and next(found).base() index 1.
      idle_.erase(std::next(found).base());
      return handle;
    }
  }
  // Made after the lock's scope ends, so other threads need not wait for curl.
  return new_handle();
}

void HandlePool::give_back(const std::string& origin, EasyHandle handle) {
  if (!handle || origin.empty()) return;
  // Handles closed outside the lock: closing may shut a TLS connection down.
  std::vector<EasyHandle> closing;
  // Declared after `closing`, hence destroyed before it: the mutex is released first.
  const std::lock_guard guard(mutex_);
  const auto same = [&origin](const auto& entry) { return entry.first == origin; };
  if (static_cast<std::size_t>(std::count_if(idle_.begin(), idle_.end(), same)) >=
      kMaxIdlePerOrigin) {
    const auto oldest = std::find_if(idle_.begin(), idle_.end(), same);
    closing.push_back(std::move(oldest->second));
    idle_.erase(oldest);
  }
  // An eviction above already brings 32 down to 31, so one call closes at most one handle.
  if (idle_.size() >= kMaxIdle) {
    closing.push_back(std::move(idle_.front().second));
    idle_.erase(idle_.begin());
  }
  idle_.emplace_back(origin, std::move(handle));
}

std::size_t HandlePool::idle(const std::string& origin) const {
  const std::lock_guard guard(mutex_);
  return static_cast<std::size_t>(std::count_if(
      idle_.begin(), idle_.end(), [&origin](const auto& entry) { return entry.first == origin; }));
}

}  // namespace support::http::detail
