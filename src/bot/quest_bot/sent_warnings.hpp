#pragma once
/// Webhook notices of a lasting condition, sent once: a text goes out when its condition
/// starts, and again only after a pass in which the condition cleared.

#include <string>
#include <string_view>
#include <vector>

namespace qel {

class SentWarnings {
 public:
  /// Records the text; true when it was not yet recorded (so it is to be sent now).
  bool add(std::string_view text);
  /// Forgets the text, so that a recurrence is sent again.
  void clear(std::string_view text);
  [[nodiscard]] bool contains(std::string_view text) const noexcept;
  [[nodiscard]] const std::vector<std::string>& texts() const noexcept { return texts_; }

 private:
  std::vector<std::string> texts_;
};

}  // namespace qel
