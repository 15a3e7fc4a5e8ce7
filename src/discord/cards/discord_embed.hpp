#pragma once
/// A Discord message card (an embed): what the alert cards build and the REST client sends.

#include <cstdint>
#include <string>
#include <vector>

namespace qel::discord {

struct EmbedField {
  std::string name;
  std::string value;
  bool inline_field = false;
};

struct Embed {
  std::string title;
  std::string description;
  /// ISO 8601 time in UTC ("2026-12-16T14:05:09+00:00"); empty for none.
  std::string timestamp;
  std::uint32_t colour = 0;
  std::vector<EmbedField> fields;
};

/// The embed object of a Discord message payload as JSON text, with Discord's key names
/// ("title", "description", "timestamp", "color", "fields" of {"name", "value", "inline"});
/// empty texts are left out.
[[nodiscard]] std::string embed_json_text(const Embed& embed);

}  // namespace qel::discord
