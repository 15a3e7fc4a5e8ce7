#pragma once
/// The world checked with the client's own code, without the client: sign-in, wallet key and
/// configuration through the service session, heroes through the game API client, a quest
/// started and completed through the quest core binding and seen through the game API, a
/// webhook message and the DEX prices.

namespace world {

class World;

/// Runs every check, printing one line per check; the number of failed checks.
[[nodiscard]] int self_check(World& world);

}  // namespace world
