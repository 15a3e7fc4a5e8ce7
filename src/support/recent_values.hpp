#pragma once
/// The last few values a costly function made, by what it made them from: for a thread that
/// asks for the same few results over and over (kept `thread_local`, so it needs no lock).

#include <array>
#include <cstddef>
#include <utility>

namespace support {

template <class Key, class Value, std::size_t N>
class RecentValues {
 public:
  /// The value kept for a key equal to `key`, or none.
  template <class Like>
  [[nodiscard]] const Value* find(const Like& key) const {
    for (const Entry& entry : entries_) {
      if (entry.used && entry.key == key) return &entry.value;
    }
    return nullptr;
  }

  /// Keeps the value in place of the oldest one kept.
  void keep(Key key, Value value) {
    entries_[next_] = Entry{std::move(key), std::move(value), true};
    next_ = (next_ + 1) % N;
  }

 private:
  struct Entry {
    Key key{};
    Value value{};
    bool used = false;
  };

  std::array<Entry, N> entries_{};
  std::size_t next_ = 0;
};

}  // namespace support
