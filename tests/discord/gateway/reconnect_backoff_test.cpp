// The pause before each new gateway connection: doubling, capped, stretched by the jitter,
// and short again after a session that worked.

#include "discord/gateway/reconnect_backoff.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qel::discord::gateway::ReconnectBackoff;
using Duration = ReconnectBackoff::Duration;

std::vector<Duration> waits(ReconnectBackoff& backoff, int count) {
  std::vector<Duration> found;
  for (int i = 0; i < count; ++i) found.push_back(backoff.next());
  return found;
}

TEST(ReconnectBackoff, WaitsDoubleUpToTheCapStretchedByTheJitter) {
  // the jitter, the first eight waits
  const std::vector<std::tuple<double, std::vector<Duration>>> cases = {
      {0.0, {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}},
      {0.5, {1500ms, 3s, 6s, 12s, 24s, 48s, 90s, 90s}},
      {0.999, {1999ms, 3998ms, 7996ms, 15992ms, 31984ms, 63968ms, 119940ms, 119940ms}},
      {7.0, {2s, 4s, 8s, 16s, 32s, 64s, 120s, 120s}},  // a jitter out of range is held to 1
  };
  for (const auto& [jitter, expected] : cases) {
    ReconnectBackoff backoff([jitter = jitter] { return jitter; });
    const auto found = waits(backoff, 8);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(found[i]), expected[i])
          << "jitter " << jitter << ", wait " << i;
    }
  }
}

TEST(ReconnectBackoff, AResetStartsTheRowOver) {
  ReconnectBackoff backoff([] { return 0.0; });
  (void)waits(backoff, 5);
  backoff.reset();
  EXPECT_EQ(waits(backoff, 2), (std::vector<Duration>{1s, 2s}));
}

}  // namespace
