#pragma once
/// Where the tests find the source tree, the npm test tools and the compiled test contracts.
/// The absolute paths live in one rig source only, so a clone at another path still reuses
/// the compiler cache for every other file.

#include <filesystem>

namespace test {

[[nodiscard]] const std::filesystem::path& source_dir();     // the repository's root
[[nodiscard]] const std::filesystem::path& tools_dir();      // tools/ (node_modules inside)
[[nodiscard]] const std::filesystem::path& contracts_dir();  // solcjs output of tests/contracts

}  // namespace test
