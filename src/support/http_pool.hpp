#pragma once
/// Transfer handles kept between requests, each with the open connections to one origin, so
/// that a connection outlives the request and the session that made it. Internal to the HTTP
/// client.

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace support::http::detail {

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

/// A new transfer handle; RuntimeError when libcurl cannot make one.
[[nodiscard]] EasyHandle new_handle();

/// Idle handles by origin ("scheme://host:port"), the most recently used last. Bounded: the
/// handles of the least recently used origins go first. Safe to use from any thread; a handle
/// taken out belongs to its taker alone.
class HandlePool {
 public:
  /// Idle handles kept in all, and for one origin (one per thread that talks to it at once).
  static constexpr std::size_t kMaxIdle = 32;
  static constexpr std::size_t kMaxIdlePerOrigin = 8;

  /// The one pool of the process.
  static HandlePool& shared();

  /// An idle handle of the origin with its open connections, or a new one.
  [[nodiscard]] EasyHandle take(const std::string& origin);
  /// Keeps the handle for the next request to the origin.
  void give_back(const std::string& origin, EasyHandle handle);
  /// Idle handles now held for the origin.
  [[nodiscard]] std::size_t idle(const std::string& origin) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, EasyHandle>> idle_;
};

/// A handle taken from the pool for one origin. `keep()` says the transfer ended well and the
/// handle may serve again; a lease that ends without it closes the handle and its connections.
class Lease {
 public:
  explicit Lease(std::string origin)
      : origin_(std::move(origin)), handle_(HandlePool::shared().take(origin_)) {}
  ~Lease() {
    if (kept_) HandlePool::shared().give_back(origin_, std::move(handle_));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  [[nodiscard]] CURL* get() const noexcept { return handle_.get(); }
  void keep() noexcept { kept_ = true; }

 private:
  std::string origin_;
  EasyHandle handle_;
  bool kept_ = false;
};

}  // namespace support::http::detail
