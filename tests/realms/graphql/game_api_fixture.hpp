#pragma once
/// A game API stub on 127.0.0.1 with the settings pointing at it, and readers of what it got.

#include "game/rules/gene_encoder.hpp"
#include "game/tables/game_data_files.hpp"
#include "rig/http_stub.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qel::test {

class GameApiTest : public ::testing::Test {
 protected:
  GameApiTest()
      : settings_(support::Settings(nlohmann::ordered_json{
            {"game_api", {{"endpoint", stub_.url("")}, {"art_host", "http://art.test/"}}},
            {"timeouts", {{"game_api", 5.0}}},  // a time-out a loaded machine's stub meets
            {"data_dir", fixture_data_dir().string()}})) {}

  /// The "query" member of every request body, in order; fails the test on another shape.
  [[nodiscard]] std::vector<std::string> query_texts() const {
    std::vector<std::string> texts;
    for (const auto& request : stub_.requests()) {
      EXPECT_EQ(request.method, "POST");
      EXPECT_EQ(request.path, "/graphql");
      const auto body = nlohmann::ordered_json::parse(request.body);
      EXPECT_EQ(body.size(), 1U) << request.body;
      texts.push_back(body.at("query").get<std::string>());
    }
    return texts;
  }

  /// Lines written to standard output so far.
  [[nodiscard]] std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output_.out());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  /// Answers every query with {"data": data}; big integers are written as numbers.
  void reply_data(const nlohmann::ordered_json& data) {
    stub_.on("POST", "/graphql",
             ::test::StubReply::json(support::py::dumps(nlohmann::ordered_json{{"data", data}})));
  }

  ::test::HttpStub stub_;
  support::ScopedSettings settings_;
  support::CapturedOutput output_;
};

/// A value of `levels` nested maps {"id": ...} (or lists) around a 1. Built from the inside
/// out by moves: a copy of such a value recurses once per level.
inline nlohmann::ordered_json nested(std::size_t levels, bool maps) {
  nlohmann::ordered_json value = 1;
  for (std::size_t level = 0; level < levels; ++level) {
    nlohmann::ordered_json outer =
        maps ? nlohmann::ordered_json::object() : nlohmann::ordered_json::array();
    if (maps) {
      outer["id"] = std::move(value);
    } else {
      outer.push_back(std::move(value));
    }
    value = std::move(outer);
  }
  return value;
}

/// How deep a hostile reply nests in the tests: far past any stack's recursion.
inline constexpr std::size_t kHostileDepth = 100'000;

/// Decimal text of the gene number whose traits hold these genes (others zero).
inline std::string gene_text(const std::vector<std::pair<unsigned, TraitGenes>>& traits) {
  std::array<TraitGenes, 12> genes{};
  for (const auto& [trait, values] : traits) genes[trait] = values;
  return eth::to_decimal(encode_genes(genes));
}

/// A hero as the API sends it for the default fields: a level-1 male Knight, gardener.
inline nlohmann::ordered_json api_hero(std::int64_t id = 1) {
  return nlohmann::ordered_json::parse(R"({
    "id": ")" + std::to_string(id) + R"(",
    "owner": {"id": "0x1111111111111111111111111111111111111111", "name": "Alice"},
    "summonedTime": 1650000000, "summonerId": {"id": "12"}, "assistantId": {"id": "0"},
    "statGenes": ")" + gene_text({{0, {1, 0, 0, 0}}, {2, {2, 0, 0, 0}}}) +
                                       R"(",
    "visualGenes": ")" + gene_text({{0, {1, 1, 1, 1}}}) +
                                       R"(",
    "pjStatus": null, "rarity": 2, "shiny": false, "shinyStyle": 0, "xp": 500,
    "generation": 1, "summons": 0, "summonsRemaining": 10, "level": 1,
    "mining": 57, "gardening": 120, "fishing": 5, "foraging": 0,
    "strength": 10, "agility": 11, "endurance": 12, "wisdom": 13, "dexterity": 14,
    "vitality": 15, "intelligence": 16, "luck": 17, "maxSummons": 10,
    "strengthGrowthP": 7500, "strengthGrowthS": 1250, "dexterityGrowthP": 5000,
    "dexterityGrowthS": 1000, "agilityGrowthP": 6000, "agilityGrowthS": 1500,
    "vitalityGrowthP": 5500, "vitalityGrowthS": 1750, "enduranceGrowthP": 6500,
    "enduranceGrowthS": 1250, "intelligenceGrowthP": 4000, "intelligenceGrowthS": 750,
    "wisdomGrowthP": 3000, "wisdomGrowthS": 500, "luckGrowthP": 7000, "luckGrowthS": 2500,
    "hp": 150, "hpFullAt": 0, "mp": 30, "mpFullAt": 0, "sp": 0,
    "firstName": 1, "lastName": 0, "network": "qel", "stamina": 25, "staminaFullAt": 0,
    "currentQuest": "0x0000000000000000000000000000000000000000",
    "salePrice": "1500000000000000000", "assistingPrice": null,
    "hasValidCraftingGenes": false, "nextSummonTime": 0, "status": "OK",
    "darkSummoned": false, "pet": {"id": "77"}
  })");
}

}  // namespace qel::test
