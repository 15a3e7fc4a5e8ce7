/*
 * Joins a meditation's gains into one comma-separated line; no entries give an empty text.
 */
#include "bot/quest_bot/meditation_text.hpp"

#include <fmt/format.h>

namespace qel {

std::string meditation_gains_text(const MeditationGains& gains) {
  std::string text;
  for (const auto& [key, value] : gains.entries()) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{}: {}", key, value);
  }
  return text;
}

}  // namespace qel
