#pragma once
/// The hand-over of records from a watcher's thread to their consumer on another.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qel {

/// A first-in first-out queue that any number of threads may fill and empty at once.
template <class Record>
class EventQueue {
 public:
  void put(Record record) {
    const std::lock_guard guard(mutex_);
    records_.push_back(std::move(record));
  }

  /// The oldest record, taken off the queue; none when it is empty.
  [[nodiscard]] std::optional<Record> try_get() {
    const std::lock_guard guard(mutex_);
    if (records_.empty()) return std::nullopt;
    std::optional<Record> oldest(std::move(records_.front()));
    records_.pop_front();
    return oldest;
  }

  /// Every record, oldest first, leaving the queue empty.
  [[nodiscard]] std::vector<Record> drain() {
    const std::lock_guard guard(mutex_);
    std::vector<Record> all(std::make_move_iterator(records_.begin()),
                            std::make_move_iterator(records_.end()));
    records_.clear();
    return all;
  }

  [[nodiscard]] std::size_t size() const {
    const std::lock_guard guard(mutex_);
    return records_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Record> records_;
};

}  // namespace qel
