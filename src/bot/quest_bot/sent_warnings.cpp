/*
 * Keeps the recorded texts in an unsorted list, compared by exact content; add checks contains
 * first, so no text is held twice.
 */
#include "bot/quest_bot/sent_warnings.hpp"

#include <algorithm>

namespace qel {

bool SentWarnings::add(std::string_view text) {
  if (contains(text)) return false;
  texts_.emplace_back(text);
  return true;
}

void SentWarnings::clear(std::string_view text) { std::erase(texts_, std::string(text)); }

bool SentWarnings::contains(std::string_view text) const noexcept {
  return std::find(texts_.begin(), texts_.end(), text) != texts_.end();
}

}  // namespace qel
