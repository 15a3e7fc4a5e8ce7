/*
 * Takes a ready session through command registration, the server list and the nicknames, and
 * remembers how far it got. attempt() can therefore run again and resume at the step that failed,
 * without repeating finished ones. A passing failure books the next attempt on the gateway's
 * timer; begin() clears the progress and raises the session number, which turns timers from
 * earlier sessions into no-ops.
 */
#include "discord/bots/bot_start.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel::discord::bots {
namespace {

/// True for a failure that a later try may well not meet: the call got no answer, or Discord
/// said it could not serve it now.
bool passing(const std::exception& error) {
  if (dynamic_cast<const support::ConnectionError*>(&error)) return true;
  const auto* refused = dynamic_cast<const gateway::DiscordHttpError*>(&error);
  // So 429 and 503 are tried again, while 403 or 404 is final, as is an exception of any other
  // type.
  return refused && (refused->status() == 429 || refused->status() >= 500);
}

}  // namespace

ReadyAnnouncement::ReadyAnnouncement(gateway::RestClient& rest, gateway::GatewayClient& gateway,
                                     support::Clock& clock, nlohmann::json commands,
                                     std::string_view nickname)
    : rest_(rest),
      gateway_(gateway),
      clock_(clock),
      commands_(std::move(commands)),
      nickname_(nickname) {}

std::optional<support::Clock::Monotonic> ReadyAnnouncement::next_try() const {
  // The lock covers next_try_ alone, the one field read from other threads; the progress fields
  // belong to the loop's thread.
  const std::lock_guard lock(next_try_mutex_);
  return next_try_;
}

void ReadyAnnouncement::set_next_try(std::optional<support::Clock::Monotonic> when) {
  const std::lock_guard lock(next_try_mutex_);
  next_try_ = when;
}

void ReadyAnnouncement::begin(const gateway::ReadyInfo& ready) {
  ++session_;
  ready_ = ready;
  synced_ = false;
  guilds_.reset();
  named_ = 0;
  backoff_.reset();
  attempt(session_);
}

void ReadyAnnouncement::attempt(std::uint64_t session) {
  // After a second READY session_ is 2, so a timer still holding 1 returns here, before it can
  // clear the new session's retry time.
  if (session != session_) return;
  set_next_try(std::nullopt);
  try {
    if (!synced_) {
      rest_.sync_commands(ready_.application_id, commands_);
      synced_ = true;
    }
    if (!guilds_) {
      guilds_ = rest_.own_guilds();
      // One write for the whole list: the other bot's thread prints its own list meanwhile.
      std::string listing =
          fmt::format("{} is connected to the following guild:", ready_.user_name);
      for (const auto& guild : *guilds_) {
        listing += fmt::format("\n\t{} (id: {})", guild.name, guild.id);
      }
      support::out_line(listing);
    }
    // named_ moves on only after a call has succeeded: if the third of five servers fails, it
    // stays at 2 and the next attempt starts with that server.
    for (; named_ < guilds_->size(); ++named_) {
      rest_.set_own_nickname((*guilds_)[named_].id, nickname_);
    }
  } catch (const std::exception& error) {
    if (!passing(error)) {
      support::err_trace(error);
      return;
    }
    try_again(session, error);
  }
}

void ReadyAnnouncement::try_again(std::uint64_t session, const std::exception& error) {
  // backoff_ is reset only in begin(), so the waits keep growing across all steps of a session.
  const auto wait = backoff_.next();
  support::err_line(fmt::format("{} start-up: {}; trying again in {:.1f} s", nickname_,
                                error.what(), std::chrono::duration<double>(wait).count()));
  set_next_try(clock_.monotonic() + wait);
  gateway_.schedule(wait, [this, session] { attempt(session); });
}

}  // namespace qel::discord::bots
