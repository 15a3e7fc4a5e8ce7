// The hero and auction queries of the barkeep and hero agent forward to the game API client.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/interfaces/barkeep.hpp"
#include "realms/interfaces/hero_agent.hpp"

namespace {

using nlohmann::ordered_json;
using qel::BarkeepInterface;
using qel::HeroAgentInterface;
using qel::test::GameApiTest;

// Each query is called through BarkeepInterface or HeroAgentInterface against a stubbed GraphQL
// endpoint, so a failure points at the forwarding layer or the client behind it. One test feeds
// every forwarder an unparsable reply and expects no value; the other feeds good records and
// checks what comes back.
const std::string kBarkeepWallet = "0x1111111111111111111111111111111111111111";

// Each forwarding operation, reporting whether it gave a value.
const std::vector<std::pair<std::string, std::function<bool()>>>& forwarders() {
  // Wrapping each call as a bool-returning lambda hides the differing result types, so one loop
  // can check them all. The name is printed when a check fails.
  static const std::vector<std::pair<std::string, std::function<bool()>>> all = {
      {"heroes from list", [] { return BarkeepInterface::get_heroes_from_list({3}).has_value(); }},
      {"heroes by user",
       [] { return BarkeepInterface::get_heroes_by_user(kBarkeepWallet).has_value(); }},
      {"heroes by users",
       [] { return BarkeepInterface::get_heroes_by_users({kBarkeepWallet}).has_value(); }},
      {"hero data", [] { return BarkeepInterface::get_hero_data(3).has_value(); }},
      {"hero auctions", [] { return HeroAgentInterface::get_hero_auctions({100}).has_value(); }},
      {"active auctions",
       [] { return HeroAgentInterface::get_active_hero_auctions(0, kBarkeepWallet).has_value(); }},
      {"completed auctions",
       [] { return HeroAgentInterface::get_completed_hero_auctions(0).has_value(); }},
  };
  return all;
}

TEST_F(GameApiTest, ForwardedQueriesGiveNoneWhenTheApiFails) {
  // The body is not JSON, so each forwarder has to turn the failure into an empty optional; an
  // escaping exception would fail the test.
  stub_.on("POST", "/graphql", ::test::StubReply::text("oops"));
  for (const auto& [name, forward] : forwarders()) EXPECT_FALSE(forward()) << name;
}

TEST_F(GameApiTest, ForwardedHeroQueriesGiveTheClientsCleanedRecords) {
  // One reply carries both keys, so it serves the single-hero query and the list query alike.
  reply_data({{"hero", qel::test::api_hero(3)}, {"heroes", {qel::test::api_hero(3)}}});
  const auto one = BarkeepInterface::get_hero_data(3);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ((*one)->at("mining"), 5.7) << "cleaned once";
  const auto listed = BarkeepInterface::get_heroes_from_list({3});
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_EQ((*listed)[0]->at("id"), 3);
}

}  // namespace
