#pragma once
/// What either bot does when its session is ready: its commands, its servers, its nickname.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discord/gateway/gateway_client.hpp"
#include "discord/gateway/reconnect_backoff.hpp"
#include "discord/gateway/rest_client.hpp"
#include "support/clock.hpp"

namespace qel::discord::bots {

/// Replaces the application's slash commands, prints the bot's name and every server it
/// belongs to, and sets its nickname in each. A step that fails for a passing reason (no
/// answer in time, a broken connection, Discord's 5xx or a long rate limit) is tried again on
/// the loop's timer, after waits that grow as the gateway's reconnects do: given up after one
/// lost call, the bot would run its whole session without its commands or its name. Any other
/// refusal is printed to standard error and ends the announcement. Loop's thread only.
class ReadyAnnouncement {
 public:
  ReadyAnnouncement(gateway::RestClient& rest, gateway::GatewayClient& gateway,
                    support::Clock& clock, nlohmann::json commands, std::string_view nickname);

  /// Announces a new session from the start; what an earlier one still had to do is dropped.
  void begin(const gateway::ReadyInfo& ready);
  /// When the step that failed is tried again, by the bot's clock; none when no try waits.
  /// Safe from any thread.
  [[nodiscard]] std::optional<support::Clock::Monotonic> next_try() const;

 private:
  void attempt(std::uint64_t session);
  void try_again(std::uint64_t session, const std::exception& error);
  void set_next_try(std::optional<support::Clock::Monotonic> when);

  gateway::RestClient& rest_;
  gateway::GatewayClient& gateway_;
  support::Clock& clock_;
  const nlohmann::json commands_;
  const std::string nickname_;
  gateway::ReconnectBackoff backoff_;
  std::uint64_t session_ = 0;  // counts READY events: a retry of an earlier session does nothing
  gateway::ReadyInfo ready_;
  bool synced_ = false;
  std::optional<std::vector<gateway::Guild>> guilds_;
  std::size_t named_ = 0;  // servers whose nickname is set, in the order of guilds_
  mutable std::mutex next_try_mutex_;
  std::optional<support::Clock::Monotonic> next_try_;
};

}  // namespace qel::discord::bots
