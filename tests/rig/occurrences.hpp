#pragma once
/// Test helper: how often a text holds a part, for checks of what was printed or sent.

#include <cstddef>
#include <string_view>

namespace test_rig {

/// The places the part starts in the text, overlapping ones included.
[[nodiscard]] inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace test_rig
