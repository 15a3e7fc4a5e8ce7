#pragma once
/// Waiting in a test for a bot to come through its start-up on the test clock.

#include <chrono>

#include "discord/gateway/discord_stand_in.hpp"
#include "discord/gateway/wait_until.hpp"
#include "support/clock.hpp"

namespace test {

/// True once the local Discord has set the bot's nickname, the last step of its start-up. A
/// step that failed is tried again on the bot's timer: the clock moves on to that try once the
/// bot's loop is seen waiting for it, and only then.
template <class Bot>
bool wait_until_started(const DiscordStandIn& discord, const Bot& bot,
                        support::ManualClock& clock) {
  return wait_until(
      [&] {
        if (discord.nicknames_set() > 0) return true;
        const auto retry = bot.start_up_retry();
        if (retry && bot.waiting().next_timer == retry && *retry > clock.monotonic()) {
          clock.advance(*retry - clock.monotonic());
        }
        return false;
      },
      std::chrono::seconds(30));
}

}  // namespace test
