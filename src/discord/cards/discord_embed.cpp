/*
 * Turns an Embed into the JSON text of one embed object, with the keys in the order they are set
 * here; an empty title, description or timestamp is skipped, while the colour and the fields array
 * are written even when zero or empty.
 */
#include "discord/cards/discord_embed.hpp"

#include <nlohmann/json.hpp>

namespace qel::discord {

std::string embed_json_text(const Embed& embed) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (!embed.title.empty()) out["title"] = embed.title;
  if (!embed.description.empty()) out["description"] = embed.description;
  if (!embed.timestamp.empty()) out["timestamp"] = embed.timestamp;
  out["color"] = embed.colour;
  auto fields = nlohmann::ordered_json::array();
  for (const auto& field : embed.fields) {
    fields.push_back(
        {{"name", field.name}, {"value", field.value}, {"inline", field.inline_field}});
  }
  out["fields"] = std::move(fields);
  return out.dump();
}

}  // namespace qel::discord
