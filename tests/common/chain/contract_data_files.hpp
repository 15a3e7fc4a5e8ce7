#pragma once
/// Test helpers for contract data packs: a scratch data folder pointed at by the settings.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "rig/paths.hpp"
#include "support/settings.hpp"

namespace qel::test {

/// The repository's own data folder.
inline std::filesystem::path shipped_data_dir() { return ::test::source_dir() / "data"; }

/// A fresh data folder under the test temp folder (one per process, as tests run in parallel), made
/// the "data_dir" setting while alive; `settings` gives the other settings of the test.
class ContractDataDir {
 public:
  explicit ContractDataDir(const std::string& name,
                           nlohmann::ordered_json settings = nlohmann::ordered_json::object())
      : root_(std::filesystem::path(testing::TempDir()) /
              ("pelk_contract_data_" + name + "_" + std::to_string(::getpid()))),
        settings_(support::Settings(with_data_dir(std::move(settings), root_))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "realms");
    std::filesystem::create_directories(root_ / "abi");
  }
  ~ContractDataDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ContractDataDir(const ContractDataDir&) = delete;
  ContractDataDir& operator=(const ContractDataDir&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
  [[nodiscard]] const support::Settings& settings() const noexcept { return settings_.get(); }
  /// Writes a file under the folder ("realms/cv.json").
  void write(const std::string& file, const std::string& content) const {
    std::ofstream(root_ / file, std::ios::binary) << content;
  }
  /// Copies one of the repository's ABI files into the folder.
  void copy_shipped_abi(const std::string& name) const {
    std::filesystem::copy_file(shipped_data_dir() / "abi" / (name + ".json"),
                               root_ / "abi" / (name + ".json"),
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  static nlohmann::ordered_json with_data_dir(nlohmann::ordered_json settings,
                                              const std::filesystem::path& root) {
    settings["data_dir"] = root.string();
    return settings;
  }

  std::filesystem::path root_;
  support::ScopedSettings settings_;
};

}  // namespace qel::test
