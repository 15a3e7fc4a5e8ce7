/*
 * Supplies the build's commit id, the line that displays it and a check of its form.
 */
#include "bot/client/version.hpp"

#include <algorithm>

#include "pelk_commit_id.hpp"  // written by the build (cmake/CommitId.cmake)

namespace qel::client {

std::string_view client_version() noexcept { return PELK_COMMIT_ID; }

std::string version_line(std::string_view version) {
  return "PELK Wendrake Version: " + std::string(version);
}

bool is_version_identifier(std::string_view text) noexcept {
  // A shortened id fails on its length, and upper-case A to F fail as well.
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace qel::client
