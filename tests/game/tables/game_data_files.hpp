#pragma once
/// Test helpers for the game data files: the fixture pack, scratch packs, caught warnings.

#include "game/tables/data_files.hpp"
#include "rig/paths.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qel::test {

/// The small data pack under tests/game/tables/fixtures/data.
inline std::filesystem::path fixture_data_dir() {
  return ::test::source_dir() / "tests/game/tables/fixtures/data";
}

/// Points the "data_dir" setting at a data directory for one test and catches the log.
class GameDataScope {
 public:
  explicit GameDataScope(const std::filesystem::path& data_dir = fixture_data_dir(),
                         nlohmann::ordered_json more_settings = nlohmann::ordered_json::object())
      : settings_(support::Settings(with_data_dir(std::move(more_settings), data_dir))) {}

  /// The log lines written so far.
  [[nodiscard]] std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output_.out());
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

 private:
  static nlohmann::ordered_json with_data_dir(nlohmann::ordered_json tree,
                                              const std::filesystem::path& data_dir) {
    tree["data_dir"] = data_dir.string();
    return tree;
  }

  support::ScopedSettings settings_;
  support::CapturedOutput output_;
};

/// A fresh data directory under the test temp folder; `write` puts a game data file in it.
/// Named after the process too: CTest runs the cases of one fixture side by side.
class ScratchDataDir {
 public:
  explicit ScratchDataDir(const std::string& name)
      : root_(std::filesystem::path(testing::TempDir()) /
              ("pelk_game_data_" + name + "_" + std::to_string(::getpid()))) {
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
