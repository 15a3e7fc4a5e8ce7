#include "realms/graphql/side_workers.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace qel::gql {
namespace {

// Enough for the lookups of one pass at once; a peer that stalls holds a thread only until
// its query's own time-out.
constexpr std::size_t kMostThreads = 4;

class SideWorkers {
 public:
  void run(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (idle_ < queue_.size() && threads_ < kMostThreads) {
      try {
        std::thread([this] { serve(); }).detach();
        ++threads_;
      } catch (...) {
        if (threads_ == 0) {  // nothing would ever run it
          queue_.pop_back();
          throw;
        }
      }
    }
    ready_.notify_one();
  }

 private:
  [[noreturn]] void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      ready_.wait(lock, [&] { return !queue_.empty(); });
      --idle_;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

}  // namespace

void run_aside(std::function<void()> work) {
  // Never destroyed: its threads may still wait on it while the process ends.
  static auto* const workers = new SideWorkers;
  workers->run(std::move(work));
}

}  // namespace qel::gql
