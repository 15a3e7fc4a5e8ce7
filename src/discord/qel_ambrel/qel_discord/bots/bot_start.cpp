#include "qel_ambrel/qel_discord/bots/bot_start.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/log.hpp"

namespace qel::discord::bots {

void announce_ready(gateway::RestClient& rest, const gateway::ReadyInfo& ready,
                    const nlohmann::json& commands, std::string_view nickname) {
  rest.sync_commands(ready.application_id, commands);
  support::out_line(fmt::format("{} is connected to the following guild:", ready.user_name));
  for (const auto& guild : rest.own_guilds()) {
    support::out_line(fmt::format("\t{} (id: {})", guild.name, guild.id));
    rest.set_own_nickname(guild.id, nickname);
  }
}

}  // namespace qel::discord::bots
