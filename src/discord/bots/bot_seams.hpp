#pragma once
/// What the bots take from outside: the hero card builder and the e-mail sender.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string_view>

#include "discord/cards/discord_embed.hpp"

namespace qel::discord::bots {

/// Builds the hero card of an alert record; none when the record makes no card.
using CardBuilder = std::function<std::optional<Embed>(const nlohmann::json& embed_data)>;

/// Sends one e-mail (subject, body, recipient).
using MailSender = std::function<void(std::string_view subject, std::string_view body,
                                      std::string_view recipient)>;

}  // namespace qel::discord::bots
