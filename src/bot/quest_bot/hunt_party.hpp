#pragma once
/// Whether a void hunt's party may set out: each hero's cooldown and stamina as the hunt log
/// shows them.

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

/// The stamina a hunter needs.
inline constexpr std::int64_t kHuntStamina = 25;

/// One hero of a party as the check sees it.
struct Hunter {
  bool busy = false;
  std::int64_t stamina = 0;
  /// Unix time from which the hero may join the hunt kind.
  std::int64_t available_at = 0;
};

/// The party's statuses in party order: "Ready", "Busy" or the seconds left ("40s") for the
/// cooldown, "Ready" or "<stamina>/25" for the stamina; ready when every hero is.
struct PartyStatus {
  std::vector<std::string> cooldown;
  std::vector<std::string> stamina;
  bool ready = true;
};

/// One hero's two statuses, added to the party's; a hero that is not ready makes the party
/// not ready.
void add_hunter(PartyStatus& party, const Hunter& hunter, std::int64_t now);

}  // namespace qel
