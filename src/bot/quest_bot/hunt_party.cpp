/*
 * Builds a party's status texts hero by hero; any failed check clears the shared ready flag, and
 * nothing here sets it again.
 */
#include "bot/quest_bot/hunt_party.hpp"

#include <fmt/format.h>

namespace qel {

void add_hunter(PartyStatus& party, const Hunter& hunter, std::int64_t now) {
  if (hunter.busy) {
    party.cooldown.emplace_back("Busy");
    party.ready = false;
  } else if (now >= hunter.available_at) {
    party.cooldown.emplace_back("Ready");
  } else {
    party.cooldown.push_back(fmt::format("{}s", hunter.available_at - now));
    party.ready = false;
  }
  if (hunter.stamina >= kHuntStamina) {
    party.stamina.emplace_back("Ready");
  } else {
    // Stamina 18 shows as "18/25", even for a hero already reported busy.
    party.stamina.push_back(fmt::format("{}/{}", hunter.stamina, kHuntStamina));
    party.ready = false;
  }
}

}  // namespace qel
