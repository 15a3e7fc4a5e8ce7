#pragma once
/// The text of a meditation's gains in the quest bot's messages.

#include <string>

#include "realms/interfaces/wanderer.hpp"

namespace qel {

/// "STR: 1, AGI: 0, ..., Level: 6": each gain as "<key>: <value>", in the gains' order.
[[nodiscard]] std::string meditation_gains_text(const MeditationGains& gains);

}  // namespace qel
