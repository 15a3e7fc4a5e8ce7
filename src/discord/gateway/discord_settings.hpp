#pragma once
/// Where the bots reach Discord: REST and gateway addresses, trust and time-out, from settings.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/settings.hpp"

namespace qel::discord::gateway {

/// The Discord addresses of one run.
struct DiscordEndpoints {
  std::string api_base;     ///< "discord.api_base": REST calls append their paths to it
  std::string gateway_url;  ///< "discord.gateway_url": the wss:// address with its query
  std::optional<std::filesystem::path> ca_file;  ///< "discord.ca_file": extra trusted PEM
  std::chrono::milliseconds timeout;             ///< the webhook time-out: same service
};

/// Reads the endpoints; SettingError naming the key when one is missing.
[[nodiscard]] DiscordEndpoints discord_endpoints(
    const support::Settings& settings = support::settings());

}  // namespace qel::discord::gateway
