/*
 * Fills a DiscordEndpoints from the settings, cutting trailing slashes off the REST base so that a
 * path starting with "/" does not double them; the extra CA file is optional.
 */
#include "discord/gateway/discord_settings.hpp"

namespace qel::discord::gateway {

DiscordEndpoints discord_endpoints(const support::Settings& settings) {
  DiscordEndpoints endpoints;
  endpoints.api_base = settings.text("discord.api_base");
  while (endpoints.api_base.ends_with('/')) endpoints.api_base.pop_back();
  endpoints.gateway_url = settings.text("discord.gateway_url");
  if (settings.has("discord.ca_file")) endpoints.ca_file = settings.text("discord.ca_file");
  endpoints.timeout = settings.timeout(support::Service::webhook);
  return endpoints;
}

}  // namespace qel::discord::gateway
