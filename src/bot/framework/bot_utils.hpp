#pragma once
/// Number text for the bot's logs, webhook texts and rewards CSV.

#include <optional>
#include <string>

namespace qel {

/// Class-level helpers; never instantiated.
class BotUtils {
 public:
  BotUtils() = delete;

  /// Fixed-point text rounded to `digits` places (halves to even), trailing zeros stripped
  /// but one digit kept after the point; none for no value, so a missing value stays missing.
  [[nodiscard]] static std::optional<std::string> format_float(std::optional<double> value,
                                                               int digits = 6);
};

}  // namespace qel
