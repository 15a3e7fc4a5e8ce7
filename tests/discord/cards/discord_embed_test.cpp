/*
 * Checks the JSON text made from an Embed by parsing it back, so that key order and spacing play
 * no part.
 */
#include "discord/cards/discord_embed.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qel::discord {
namespace {

TEST(DiscordEmbed, CarriesDiscordKeyNamesAndLeavesOutEmptyTexts) {
  Embed embed;
  embed.title = "**Rare: #7**";
  embed.colour = 0x3498DB;
  embed.fields.push_back({"**Level**", "5", true});
  embed.fields.push_back({"**Stats**", "`STR:12`", false});

  const auto json = nlohmann::json::parse(embed_json_text(embed));
  EXPECT_EQ(json["title"], "**Rare: #7**");
  // Neither text was set above; the key must be missing altogether, not present with an empty
  // value.
  EXPECT_FALSE(json.contains("description"));
  EXPECT_FALSE(json.contains("timestamp"));
  // The member is spelled colour, but Discord's key is color.
  EXPECT_EQ(json["color"], 0x3498DB);
  ASSERT_EQ(json["fields"].size(), 2U);
  EXPECT_EQ(json["fields"][0],
            nlohmann::json({{"name", "**Level**"}, {"value", "5"}, {"inline", true}}));
  EXPECT_EQ(json["fields"][1]["inline"], false);
}

TEST(DiscordEmbed, EscapesTextsAsJson) {
  Embed embed;
  embed.description = "line \"one\"\nline two";
  // An unescaped quote or line break would make this parse throw.
  const auto json = nlohmann::json::parse(embed_json_text(embed));
  EXPECT_EQ(json["description"], "line \"one\"\nline two");
}

}  // namespace
}  // namespace qel::discord
