#pragma once
/// What either bot does when its session is ready: its commands, its servers, its nickname.

#include <nlohmann/json_fwd.hpp>

#include <string_view>

#include "qel_ambrel/qel_discord/gateway/gateway_client.hpp"
#include "qel_ambrel/qel_discord/gateway/rest_client.hpp"

namespace qel::discord::bots {

/// Replaces the application's slash commands with `commands`, prints the bot's name and every
/// server it belongs to, and sets its nickname in each.
void announce_ready(gateway::RestClient& rest, const gateway::ReadyInfo& ready,
                    const nlohmann::json& commands, std::string_view nickname);

}  // namespace qel::discord::bots
