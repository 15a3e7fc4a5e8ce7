#pragma once
/// Game data files: where they live, reading them line by line, and warnings about gaps.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qel::game_info {

/// The folder of the game data files: "game" under the "data_dir" setting ("data" when the
/// setting is not set).
[[nodiscard]] std::filesystem::path game_data_dir();

/// The lines of a UTF-8 text file, without line ends ("\n" or "\r\n"). A file that cannot be
/// read is an IoError naming it; a line that is not UTF-8 or holds a control character is a
/// ValueError naming the file and line.
[[nodiscard]] std::vector<std::string> read_data_lines(const std::filesystem::path& file);

/// The tab-separated fields of a line (one field when it holds no tab).
[[nodiscard]] std::vector<std::string_view> split_tabs(std::string_view line);

/// A ValueError "<file>:<line>: <problem>".
[[noreturn]] void raise_data_error(const std::filesystem::path& file, std::size_t line,
                                   std::string_view problem);

/// Logs a warning about a gap in the game data once per process, data folder, table and id.
void warn_data_gap_once(std::string_view table, std::int64_t id, std::string_view message);

/// A table read from the game data folder on first use, and again when the folder changes.
template <class T>
class CachedData {
 public:
  using Loader = T (*)(const std::filesystem::path& game_dir);
  explicit CachedData(Loader load) noexcept : load_(load) {}

  /// The loaded table; a load that fails raises and is tried again on the next call.
  [[nodiscard]] std::shared_ptr<const T> get() {
    const std::filesystem::path dir = game_data_dir();
    const std::lock_guard lock(mutex_);
    if (!data_ || dir_ != dir) {
      data_ = std::make_shared<const T>(load_(dir));
      dir_ = dir;
    }
    return data_;
  }

 private:
  Loader load_;
  std::mutex mutex_;
  std::shared_ptr<const T> data_;
  std::filesystem::path dir_;
};

}  // namespace qel::game_info
