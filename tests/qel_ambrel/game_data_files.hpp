#pragma once
/// Test helpers for the game data files: the fixture pack, scratch packs, caught warnings.

#include "qel_ambrel/game_info/data_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qel::test {

/// The small data pack under tests/qel_ambrel/fixtures/data.
inline std::filesystem::path fixture_data_dir() {
  return std::filesystem::path(PELK_SOURCE_DIR) / "tests/qel_ambrel/fixtures/data";
}

/// Uses a data directory and catches data warnings for one test; restores the fixture pack.
class GameDataScope {
 public:
  explicit GameDataScope(const std::filesystem::path& data_dir = fixture_data_dir()) {
    game_info::use_data_dir(data_dir);
    game_info::set_data_warning_sink(
        [this](std::string_view message) { warnings.emplace_back(message); });
  }
  ~GameDataScope() {
    game_info::set_data_warning_sink({});
    game_info::use_data_dir(fixture_data_dir());
  }
  GameDataScope(const GameDataScope&) = delete;
  GameDataScope& operator=(const GameDataScope&) = delete;

  std::vector<std::string> warnings;
};

/// A fresh data directory under the test temp folder; `write` puts a game data file in it.
class ScratchDataDir {
 public:
  explicit ScratchDataDir(const std::string& name)
      : root_(std::filesystem::path(testing::TempDir()) / ("pelk_game_data_" + name)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "game");
  }
  ~ScratchDataDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
  [[nodiscard]] std::filesystem::path game_dir() const { return root_ / "game"; }
  void write(const std::string& file, const std::string& content) const {
    std::ofstream(game_dir() / file, std::ios::binary) << content;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace qel::test
