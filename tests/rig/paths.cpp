/*
 * Turns three path macros into filesystem paths, each built once on first use and then shared by
 * reference.
 */
#include "rig/paths.hpp"

namespace test {

const std::filesystem::path& source_dir() {
  static const std::filesystem::path dir = PELK_SOURCE_DIR;
  return dir;
}

const std::filesystem::path& tools_dir() {
  static const std::filesystem::path dir = PELK_TOOLS_DIR;
  return dir;
}

const std::filesystem::path& contracts_dir() {
  static const std::filesystem::path dir = PELK_CONTRACTS_DIR;
  return dir;
}

}  // namespace test
