#pragma once
/// Long-lived threads for queries that run alongside another one (owners' profile names), so
/// that a pass does not start and end a thread per query.

#include <functional>

namespace qel::gql {

/// Runs `work` on one of the process's side threads: an idle one, or a new one while fewer
/// than a few exist (queued behind the busy ones past that). The threads live as long as the
/// process and never end it; `work` must own or share everything it touches and must not throw.
/// Throws std::system_error when no thread exists and none can be started.
void run_aside(std::function<void()> work);

}  // namespace qel::gql
