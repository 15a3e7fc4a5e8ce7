#pragma once
/// Game data files: where they live, reading them line by line, and warnings about gaps.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qel::game_info {

/// The folder of the game data files (`<data directory>/game`).
[[nodiscard]] std::filesystem::path game_data_dir();

/// Points the game data at another data directory (a complete data pack, a test fixture) and
/// drops every table loaded so far, so the next look-up reads the new files.
void use_data_dir(const std::filesystem::path& data_dir);

/// Counts changes of the data directory; a cached table reloads when its count is stale.
[[nodiscard]] std::uint64_t data_generation() noexcept;

/// The lines of a UTF-8 text file, without line ends ("\n" or "\r\n"). A file that cannot be
/// read is an IoError naming it; a line that is not UTF-8 or holds a control character is a
/// ValueError naming the file and line.
[[nodiscard]] std::vector<std::string> read_data_lines(const std::filesystem::path& file);

/// A ValueError "<file>:<line>: <problem>".
[[noreturn]] void raise_data_error(const std::filesystem::path& file, std::size_t line,
                                   std::string_view problem);

/// Warns once per process about a gap in the game data, keyed by table and id.
void warn_data_gap_once(std::string_view table, std::int64_t id, std::string_view message);

/// Where data warnings go; tests catch them. An empty sink restores the default (the log).
void set_data_warning_sink(std::function<void(std::string_view)> sink);

/// A table read from the game data folder on first use, and again after `use_data_dir`.
template <class T>
class CachedData {
 public:
  using Loader = T (*)(const std::filesystem::path& game_dir);
  explicit CachedData(Loader load) noexcept : load_(load) {}

  /// The loaded table; a load that fails raises and is tried again on the next call.
  [[nodiscard]] std::shared_ptr<const T> get() {
    const std::lock_guard lock(mutex_);
    const std::uint64_t current = data_generation();
    if (!data_ || generation_ != current) {
      data_ = std::make_shared<const T>(load_(game_data_dir()));
      generation_ = current;
    }
    return data_;
  }

 private:
  Loader load_;
  std::mutex mutex_;
  std::shared_ptr<const T> data_;
  std::uint64_t generation_ = 0;
};

}  // namespace qel::game_info
