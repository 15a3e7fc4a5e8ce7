#include "qel_ambrel/qel_discord/bots/bot_start.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/log.hpp"

namespace qel::discord::bots {

void announce_ready(gateway::RestClient& rest, const gateway::ReadyInfo& ready,
                    const nlohmann::json& commands, std::string_view nickname) {
  rest.sync_commands(ready.application_id, commands);
  const auto guilds = rest.own_guilds();
  // One write for the whole list: the other bot's thread prints its own list meanwhile.
  std::string listing = fmt::format("{} is connected to the following guild:", ready.user_name);
  for (const auto& guild : guilds) listing += fmt::format("\n\t{} (id: {})", guild.name, guild.id);
  support::out_line(listing);
  for (const auto& guild : guilds) rest.set_own_nickname(guild.id, nickname);
}

}  // namespace qel::discord::bots
