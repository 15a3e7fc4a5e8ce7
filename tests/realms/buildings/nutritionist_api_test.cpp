// The nutritionist's hungry-pet look-up through the game API stub.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "realms/buildings/realm_nutritionist.hpp"
#include "realms/graphql/game_api_fixture.hpp"

namespace {

using nlohmann::ordered_json;

// Pins down the two outcomes a caller must tell apart: an answered query gives an optional that
// holds a list, even an empty one, while an HTTP failure gives an empty optional and a printed
// warning.
class HungryPets : public qel::test::GameApiTest {};

// The ids arrive as JSON strings and are expected as integers; 9 before 4 means that sorting by id
// would fail the second case.
TEST_F(HungryPets, IdsComeInTheApisOrder) {
  // pets the API sends, ids expected
  const std::vector<std::pair<ordered_json, std::vector<std::uint64_t>>> cases = {
      {ordered_json::array(), {}},  // no hungry pets: an empty list, not none
      {ordered_json::parse(R"([{"id": "9", "hungryAt": 10, "currentRealm": "CRY"},
                               {"id": "4", "hungryAt": 20, "currentRealm": "CRY"}])"),
       {9, 4}},
  };
  for (const auto& [pets, ids] : cases) {
    reply_data({{"pets", pets}});
    const auto got = qel::RealmNutritionist::get_hungry_pet_ids(
        "0x1111111111111111111111111111111111111111", qel::Chain::QelChain, 600.0);
    // Stops the test here on an empty optional, since the next line dereferences it.
    ASSERT_TRUE(got.has_value()) << pets.dump();
    EXPECT_EQ(*got, ids);
  }
}

TEST_F(HungryPets, AFailedQueryGivesNone) {
  stub_.on("POST", "/graphql", ::test::StubReply::text("down", 502));
  EXPECT_EQ(qel::RealmNutritionist::get_hungry_pet_ids("0x1111111111111111111111111111111111111111",
                                                       qel::Chain::QelChain),
            std::nullopt);
  // Must be fatal, because back() on an empty container is undefined.
  ASSERT_FALSE(out_lines().empty());
  EXPECT_TRUE(out_lines().back().starts_with("Warning: ")) << out_lines().back();
}

}  // namespace
