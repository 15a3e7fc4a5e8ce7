#pragma once
/// ASCII case folding, as addresses, names and keys are compared (other bytes pass unchanged).

#include <string>
#include <string_view>

namespace support {

[[nodiscard]] inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace support
