#pragma once
/// What a run of the client in the world did, and whether it did what the demo promises.

#include <string>
#include <vector>

namespace world {

class World;
struct ClientRun;

struct RunVerdict {
  bool quest_started = false;
  bool quest_completed = false;
  bool reward_rows_written = false;
  bool rewards_posted = false;
  /// The configured hunt set out (only asked for when the configuration has one).
  bool hunt_started = false;
  /// No secret in the client's output, and none in the clear in its files.
  bool secrets_kept = true;
  /// Why the run falls short; empty when it did all of the above.
  std::vector<std::string> shortfalls;

  [[nodiscard]] bool ok() const noexcept { return shortfalls.empty(); }
};

/// Looks at the chains, the stand-ins and the client's files after the run.
[[nodiscard]] RunVerdict judge(World& world, const ClientRun& run);

/// Where a secret showed: in the client's output, or in the clear in a file of its working,
/// temporary or configuration folder. Empty when every secret was kept.
[[nodiscard]] std::vector<std::string> secret_shortfalls(const World& world, const ClientRun& run);

/// The summary text: the client's end, time and memory, quests, transactions, requests per
/// service, webhook lines, reward rows and posted results, and the verdict.
[[nodiscard]] std::string summary_text(World& world, const ClientRun& run,
                                       const RunVerdict& verdict);

/// The summary text without the verdict.
[[nodiscard]] std::string run_facts(World& world, const ClientRun& run);

}  // namespace world
