/*
 * Runs the game API client against a stub HTTP server and checks both ends of each call: the query
 * text that goes out and the records, empty results or warnings that come back. The fixture's
 * stub_ plays the API; a test sets its reply, makes the call, then reads the recorded requests or
 * the captured output. The rule behind most failure cases is that a query that cannot be answered
 * gives std::nullopt and one warning line. Values that could break the query's syntax are refused
 * before anything is sent.
 */
#include "realms/graphql/qel_graphql.hpp"

#include "realms/graphql/auctions.hpp"
#include "realms/graphql/game_api_fixture.hpp"
#include "realms/interfaces/quest.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::GraphQlInterface;
using Hero = qel::GraphQlInterface::Hero;
using qel::test::GameApiTest;
using namespace std::chrono_literals;

// The field lists exactly as the game API is asked for them.
const std::string kDefaultFields =
    "id,owner{id,name},summonedTime,summonerId{id},assistantId{id},statGenes,visualGenes,"
    "pjStatus,rarity,shiny,shinyStyle,xp,generation,summons,summonsRemaining,level,mining,"
    "gardening,fishing,foraging,strength,agility,endurance,wisdom,dexterity,vitality,"
    "intelligence,luck,maxSummons,strengthGrowthP,strengthGrowthS,dexterityGrowthP,"
    "dexterityGrowthS,agilityGrowthP,agilityGrowthS,vitalityGrowthP,vitalityGrowthS,"
    "enduranceGrowthP,enduranceGrowthS,intelligenceGrowthP,intelligenceGrowthS,wisdomGrowthP,"
    "wisdomGrowthS,luckGrowthP,luckGrowthS,hp,hpFullAt,mp,mpFullAt,sp,firstName,lastName,"
    "network,stamina,staminaFullAt,currentQuest,salePrice,assistingPrice,"
    "hasValidCraftingGenes,nextSummonTime,status,darkSummoned,pet{id}";
// A shorter list than the default one: it has no growth fields, currentQuest or staminaFullAt, so
// a caller who wants those has to pass them as extra fields.
const std::string kOwnerFields =
    "id,summonedTime,summonerId{id},assistantId{id},owner{id},statGenes,visualGenes,pjStatus,"
    "rarity,shiny,xp,generation,summons,summonsRemaining,level,mining,gardening,fishing,"
    "foraging,strength,agility,endurance,wisdom,dexterity,vitality,intelligence,luck,"
    "maxSummons,hp,mp,firstName,lastName,network,stamina,salePrice,assistingPrice,"
    "hasValidCraftingGenes,nextSummonTime,pet{id}";
const std::string kAuctionFields =
    "id,winner{id},tokenId{id},startingPrice,endingPrice,startedAt,endedAt,purchasePrice";
const std::string kGraphqlAlice = "0x1111111111111111111111111111111111111111";
const std::string kGraphqlBob = "0x2222222222222222222222222222222222222222";

// A nested selection counts as one field: `owner{id,name}` is one of the 63, not two.
TEST(GameApiFields, ListsHoldTheGameFieldsInOrder) {
  EXPECT_EQ(Hero::default_fields().size(), 63U);
  EXPECT_EQ(Hero::owner_fields().size(), 39U);
  EXPECT_EQ(GraphQlInterface::Pets::pet_fields().size(), 22U);
}

TEST_F(GameApiTest, QueryTextsArriveByteForByte) {
  // Each case pairs a call with the exact text it must send, down to the leading space of the
  // owners' query. Extra fields are appended without looking for repeats: hero 42 asks for
  // currentQuest twice, once from the default list and once as the extra.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { (void)Hero::get(7); }, "{hero(id:7){" + kDefaultFields + "}}"},
      {[] { (void)Hero::get("0042", {"currentQuest"}); },  // leading zeros dropped
       "{hero(id:42){" + kDefaultFields + ",currentQuest}}"},
      {[] { (void)Hero::get_list({7}); },  // one id: no id_in list
       "query getHeroes{heroes(where:{id: 7}){" + kDefaultFields + "}}"},
      {[] {
         (void)Hero::get_list({1, 2, 3}, {}, ",network:\"qel\"", {{"id", "level"}}, {"xp"});
       },
       "query getHeroes{heroes(where:{id_in: [1,2,3],network:\"qel\"}){id,level,xp}}"},
      {[] {
         (void)qel::QuestInterface::get_quests_from_hero_list({5, 6});
       },
       "query getHeroes{heroes(where:{id_in: [5,6]}){" + kDefaultFields + "}}"},
      {[] {
         (void)Hero::get_by_users({kGraphqlAlice, kGraphqlBob}, qel::Chain::QelChain, {},
                                  {"currentQuest", "staminaFullAt"});
       },
       " {heroes(where:{owner_in:[\"" + kGraphqlAlice + "\",\"" + kGraphqlBob +
           "\"],network:\"qel\"}) {" + kOwnerFields + ",currentQuest,staminaFullAt}}"},
      {[] {
         (void)GraphQlInterface::Profile::get_names({kGraphqlAlice, kGraphqlBob});
       },
       "query {a0: profiles(first:1,where:{owner:\"" + kGraphqlAlice +
           "\"}) {...info} a1: profiles(" + "first:1,where:{owner:\"" + kGraphqlBob +
           "\"}) {...info} } fragment info on Profile {id,name}"},
      {[] { (void)qel::GqlAuctions::get_completed_hero_auctions(1700000000); },
       "{saleAuctions(orderBy:endedAt,orderDirection:asc,first:100,where:{winner_not:null,"
       "purchasePrice_not:null,open:false,endedAt_gt:1700000000}){" +
           kAuctionFields + "}}"},
      {[] { (void)qel::GqlAuctions::get_hero_auctions({9}); },
       "query getAuction{saleAuctions(where:{id:9}){" + kAuctionFields + "}}"},
      {[] {
         (void)qel::GqlAuctions::get_hero_auctions({9, 10});
       },
       "query getAuction{saleAuctions(where:{id_in:[9,10]}){" + kAuctionFields + "}}"},
      {[] { (void)qel::GqlAuctions::get_active_hero_auctions(5, kGraphqlBob); },
       "query getAuction{saleAuctions(first:100,orderBy:startedAt,orderDirection:asc,where:{"
       "startedAt_gt:5,seller:\"" +
           kGraphqlBob + "\",open:true}){" + kAuctionFields + "}}"},
  };
  // An empty data object is a valid reply to each of these calls, so they end normally and only
  // the sent text is judged.
  reply_data(ordered_json::object());
  for (const auto& [call, expected] : cases) {
    // Without this a text sent by an earlier case could satisfy the search below.
    stub_.clear_requests();
    call();
    // The owners' query also sends the profile query; the last one sent is the one wanted.
    ASSERT_TRUE(stub_.wait_for_requests(1, 30s)) << expected;
    // The text is looked for among everything sent rather than at a fixed place, since the owners'
    // call sends two queries. The wait above makes sure that texts.back() has an element to read.
    const auto texts = query_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << "expected: " << expected << "\nsent: " << texts.back();
  }
}

// Replies to a hero list query with one hero per asked id, in the order asked.
::test::StubReply heroes_for_ids(const ::test::RecordedRequest& request) {
  // Reads the ids from between the first square brackets of the query, so it fits only queries
  // with an id_in list; a single id is sent as `id: 7`, without brackets.
  const std::string text = ordered_json::parse(request.body).at("query").get<std::string>();
  ordered_json heroes = ordered_json::array();
  const auto start = text.find('[');
  const auto end = text.find(']');
  // The brackets themselves are left out: `[1,2,3]` has its ends six places apart, and a length of
  // 6 - 1 = 5 gives `1,2,3`.
  std::istringstream ids(text.substr(start + 1, end - start - 1));
  for (std::string id; std::getline(ids, id, ',');) {
    // Only the fields the test asks for, as the API answers: whole records cost the stub and
    // the cleaning seconds a thousand under the sanitizers.
    heroes.push_back({{"id", id}, {"level", 1}, {"xp", 0}});
  }
  return ::test::StubReply::json(ordered_json{{"data", {{"heroes", heroes}}}}.dump());
}

TEST_F(GameApiTest, LongHeroListGoesOutInSlicesOfAThousand) {
  stub_.on("POST", "/graphql", heroes_for_ids);
  std::vector<qel::gql::QueryId> ids;
  // 2500 ids make two full slices and a rest of 500, so both the cut at a thousand and the short
  // last slice are covered.
  for (int id = 1; id <= 2500; ++id) ids.emplace_back(id);
  // A bound for a stuck stub only: three slices of a thousand heroes are slow to write under
  // the sanitizers.
  const auto heroes = Hero::get_list(ids, 60s, ",network:\"qel\"", {{"id", "level"}}, {"xp"});
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 2500U);
  // The stub answers in the order asked, so hero i must have id i + 1. The first slip at a border,
  // such as index 1000 with id 1001, would show here.
  for (std::size_t i = 0; i < heroes->size(); ++i) {
    ASSERT_EQ((*heroes)[i]->at("id"), i + 1) << "heroes keep slice order";
  }
  const auto texts = query_texts();
  // The texts are compared by position below, so the slices must also be sent in order, not only
  // joined in order.
  ASSERT_EQ(texts.size(), 3U);
  const std::vector<std::pair<int, int>> slices = {{1, 1000}, {1001, 2000}, {2001, 2500}};
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const auto& [first, last] = slices[i];
    std::string ids_text;
    for (int id = first; id <= last; ++id)
      ids_text += (id == first ? "" : ",") + std::to_string(id);
    EXPECT_EQ(texts[i], "query getHeroes{heroes(where:{id_in: [" + ids_text +
                            "],network:\"qel\"}){id,level,xp}}");
  }
}

TEST_F(GameApiTest, FailedSliceFailsTheWholeList) {
  // Queued replies are used in turn: the slice 1 to 1000 gets a good, empty list and the slice
  // 1001 to 1500 gets the 502.
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(R"({"data": {"heroes": []}})"));
  stub_.enqueue("POST", "/graphql", ::test::StubReply::text("Bad gateway", 502));
  std::vector<qel::gql::QueryId> ids;
  for (int id = 1; id <= 1500; ++id) ids.emplace_back(id);
  // The good first slice is dropped as well. A partial list would look to the caller like a full
  // answer in which the other heroes do not exist.
  EXPECT_EQ(Hero::get_list(ids), std::nullopt);
  EXPECT_EQ(out_lines().size(), 1U);
}

TEST_F(GameApiTest, HeroReplyIsCleanedAndNullHeroesSkipped) {
  // Three ids are asked and two heroes come back, so a place in the result says nothing about the
  // place in the ids; callers have to go by each record's id.
  reply_data({{"heroes", {qel::test::api_hero(3), nullptr, qel::test::api_hero(4)}}});
  const auto heroes = Hero::get_list({3, 4, 5});
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 2U);
  EXPECT_EQ((*heroes)[0]->at("id"), 3);
  EXPECT_EQ((*heroes)[1]->at("mining"), 5.7);

  // A hero the API does not know is an ordinary answer: no value and, as the last check of this
  // test shows, no warning.
  reply_data({{"hero", nullptr}});
  EXPECT_EQ(Hero::get(5), std::nullopt);
  reply_data(ordered_json::object());  // no list at all
  // A reply without the list gives an empty list, not std::nullopt, which is left for failures.
  // value() would throw on the latter.
  EXPECT_EQ(Hero::get_list({1, 2}).value().size(), 0U);
  EXPECT_TRUE(out_lines().empty());
}

TEST_F(GameApiTest, FailuresPrintOneWarningAndGiveNone) {
  // Each reply arrives with a good HTTP status and is wrong at a later stage: as JSON, as an
  // object, or in the type of its data.
  const std::vector<std::pair<::test::StubReply, std::string>> cases = {
      {::test::StubReply::text("<html>busy</html>"), "not JSON"},
      {::test::StubReply::json("[1, 2]"), "not an object"},
      {::test::StubReply::json(R"({"data": [1]})"), "data not a map"},
  };
  for (const auto& [reply, label] : cases) {
    stub_.on("POST", "/graphql", reply);
    // Made anew for each case, so the count below covers only this reply.
    support::CapturedOutput output;
    EXPECT_EQ(GraphQlInterface::query("{x}"), std::nullopt) << label;
    EXPECT_EQ(Hero::get(1), std::nullopt) << label;
    const std::string out = output.out();
    EXPECT_EQ(out.rfind("Warning: ", 0), 0U) << label << ": " << out;
    // Two calls were made, the bare query and Hero::get, and each prints exactly one line, so one
    // failure is not reported again on its way up.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << label << ": " << out;
  }
  // A reply without data (errors only) is a none result, not a failure.
  stub_.on("POST", "/graphql", ::test::StubReply::json(R"({"errors": [{"message": "x"}]})"));
  support::CapturedOutput quiet;
  EXPECT_EQ(GraphQlInterface::query("{x}"), std::nullopt);
  EXPECT_EQ(quiet.out(), "");
}

// A refusal of the API names its status, whatever its body holds.
TEST_F(GameApiTest, RefusedQueriesWarnWithTheHttpStatus) {
  // The last body is valid JSON with errors and null data. With a good status such a reply ends
  // quietly with no value, so the warning here must come from the status, which is looked at
  // whatever the body says.
  const std::vector<std::pair<::test::StubReply, std::string>> cases = {
      {::test::StubReply::text("slow down", 429), "429 Too Many Requests"},
      {::test::StubReply::html("<html>oops</html>", 500), "500 Internal Server Error"},
      {::test::StubReply::json(R"({"errors": [{"message": "x"}], "data": null})", 502),
       "502 Bad Gateway"},
  };
  for (const auto& [reply, status] : cases) {
    stub_.on("POST", "/graphql", reply);
    support::CapturedOutput output;
    EXPECT_EQ(GraphQlInterface::query("{x}"), std::nullopt) << status;
    const std::string out = output.out();
    // The position argument 0 makes rfind test only the start of the text, so the warning has to
    // begin with the status and the stub's address.
    EXPECT_EQ(out.rfind("Warning: HTTP " + status + " from " + stub_.url(""), 0), 0U) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// A 200 KB reply whose hero or pet nests 100,000 levels deep: refused (by the transport with a
// warning, or by the cleaning with a value error), and the process goes on.
TEST_F(GameApiTest, ADeeplyNestedReplyIsRefusedAndTheProcessLives) {
  // The brackets are balanced, so the text is valid JSON and depth is the only reason left to
  // refuse it.
  const std::string deep =
      std::string(qel::test::kHostileDepth, '[') + "1" + std::string(qel::test::kHostileDepth, ']');
  const struct {
    const char* name;
    std::string reply;
    std::function<bool()> ask;  // true when a value came back
  } rows[] = {
      {"hero", R"({"data": {"hero": {"id": "1", "owner": )" + deep + "}}}",
       [] { return Hero::get(1).has_value(); }},
      {"hero list", R"({"data": {"heroes": [{"id": "1", "pet": )" + deep + "}]}}",
       [] {
         return Hero::get_list({1, 2}).has_value();
       }},
      {"pet", R"({"data": {"pet": {"id": "1", "owner": )" + deep + "}}}",
       [] { return GraphQlInterface::Pets::get(1).has_value(); }},
  };
  for (const auto& [name, reply, ask] : rows) {
    stub_.on("POST", "/graphql", ::test::StubReply::json(reply));
    support::CapturedOutput output;
    // Either refusal is accepted: no value with a warning, or a ValueError whose message speaks of
    // nesting. Another kind of exception is not caught here and fails the test.
    try {
      EXPECT_FALSE(ask()) << name;
      EXPECT_EQ(output.out().rfind("Warning: ", 0), 0U) << name << ": " << output.out();
    } catch (const support::ValueError& error) {
      EXPECT_NE(std::string(error.what()).find("nest"), std::string::npos)
          << name << ": " << error.what();
    }
  }
}

TEST_F(GameApiTest, StalledEndpointTimesOutWithAWarning) {
  stub_.stall("POST", "/graphql");
  // Scoped settings take the place of the fixture's instead of adding to them, so the stub's
  // endpoint has to be given again beside the time-out.
  const support::ScopedSettings short_timeout(support::Settings(ordered_json{
      {"game_api", {{"endpoint", stub_.url("")}}}, {"timeouts", {{"game_api", 0.5}}}}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Hero::get_list({1, 2}), std::nullopt);  // the 0.5 s setting
  // A time-out passed to the call goes before the setting, as the 200 ms in the second warning
  // shows.
  EXPECT_EQ(Hero::get_list({1, 2}, 200ms), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - started;
  const auto lines = out_lines();
  ASSERT_EQ(lines.size(), 2U);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("Warning: ", 0), 0U) << line;
  // The stub never answers: each query ended on its own time-out, not the 30 s default (a
  // bound that holds under load).
  EXPECT_NE(lines[0].find("timed out after 500 ms"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("timed out after 200 ms"), std::string::npos) << lines[1];
  // The two time-outs add up to 0.7 s. The bound lies far above that for slow machines, yet below
  // the 30 s that a single query on the default would take.
  EXPECT_LT(waited, 20s);
}

TEST_F(GameApiTest, MissingEndpointSettingIsAWarningNamingIt) {
  // Hides the fixture's settings, endpoint included, until the end of the test. The warning must
  // name the missing key, so that a user knows what to set.
  support::ScopedSettings empty(support::Settings(ordered_json::object()));
  EXPECT_EQ(GraphQlInterface::query("{x}"), std::nullopt);
  const auto lines = out_lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("game_api.endpoint"), std::string::npos) << lines[0];
}

TEST_F(GameApiTest, HostileValuesAreRefusedBeforeAnyRequest) {
  // Starts with a complete, well-formed address and then closes the string and the filter around
  // it, so a check that looks only at the beginning would let it pass.
  const std::string hostile_address = "0x1111111111111111111111111111111111111111\"}){x}";
  // Each call gives true when it brought no value. get_orders returns a plain list, where refused
  // and merely empty look alike; the warning checked below tells them apart.
  const std::vector<std::pair<std::function<bool()>, std::string>> cases = {
      {[] { return !Hero::get("1){x}").has_value(); }, "id with braces"},
      {[] { return !Hero::get("-1").has_value(); }, "negative id"},
      {[] { return !Hero::get("").has_value(); }, "empty id"},
      {[] {
         return !Hero::get_list({1, "2\""}).has_value();
       },
       "id with a quote"},
      {[] {
         // The filter is put inside the where braces as it stands, so a closing brace without its
         // opening one would end the where clause early.
         return !Hero::get_list({1, 2}, {}, "}){evil").has_value();
       },
       "filter closing where"},
      {[] {
         // The brace stands inside a string that never ends, so counting braces alone is not
         // enough: the quotes have to be followed too.
         return !Hero::get_list({1, 2}, {}, ",a:\"}").has_value();
       },
       "unclosed string"},
      {[] { return !Hero::get(1, {"id}evil{"}).has_value(); }, "extra field with braces"},
      {[&] {
         return !Hero::get_by_users({kGraphqlAlice, hostile_address}).has_value();
       },
       "owner address with quote"},
      {[] { return !Hero::get_by_users({"0x123"}).has_value(); }, "short address"},
      {[&] { return !GraphQlInterface::Profile::get_names({hostile_address}).has_value(); },
       "profile address"},
      {[&] {
         return !GraphQlInterface::Pets::get_hungry_ids(hostile_address, qel::Chain::Klaytn)
                     .has_value();
       },
       "pet owner"},
      {[&] { return !qel::GqlAuctions::get_active_hero_auctions(1, hostile_address).has_value(); },
       "seller"},
      {[] { return !qel::GqlAuctions::get_hero_auctions({"1]"}).has_value(); }, "auction id"},
      {[&] { return GraphQlInterface::Bazaar::get_orders(true, hostile_address).empty(); },
       "token address"},
      {[] {
         return !GraphQlInterface::query_by_fragment({{"a b", "first:1"}}, "profiles", "Profile",
                                                     "{id}")
                     .has_value();
       },
       "alias"},
  };
  // The stub would answer a query that did get out, so a refusal cannot be mistaken for a
  // connection that failed.
  reply_data(ordered_json::object());
  for (const auto& [call, label] : cases) {
    support::CapturedOutput output;
    EXPECT_TRUE(call()) << label;
    // The word "Invalid" marks a refused value; other failures also begin with "Warning: " but go
    // on differently.
    EXPECT_EQ(output.out().rfind("Warning: Invalid", 0), 0U) << label << ": " << output.out();
  }
  // Checked once after the loop, since the stub has recorded requests through all the cases.
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(GameApiTest, OwnersHeroesCarryProfileNames) {
  // One address serves both queries, so the handler tells them apart by the word "profiles" in the
  // body. The aliases a0 and a1 stand for the addresses in the order asked.
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    if (request.body.find("profiles") != std::string::npos) {
      return ::test::StubReply::json(
          R"({"data": {"a0": [{"id": "p1", "name": "Alice"}], "a1": []}})");
    }
    ordered_json hero = qel::test::api_hero(8);
    hero["owner"] = {{"id", "0x1111111111111111111111111111111111111111"}};
    ordered_json other = qel::test::api_hero(9);
    other["owner"] = {{"id", "0x2222222222222222222222222222222222222222"}};
    return ::test::StubReply::json(ordered_json{{"data", {{"heroes", {hero, other}}}}}.dump());
  });
  const auto heroes = Hero::get_by_users({kGraphqlAlice, kGraphqlBob});
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 2U);
  EXPECT_EQ((*heroes)[0]->at("user_address"), kGraphqlAlice);
  EXPECT_EQ((*heroes)[0]->at("user_name"), "Alice");
  // An empty name means that the names came and this owner has no profile. Names that did not come
  // at all leave a null instead, as the next test shows.
  EXPECT_EQ((*heroes)[1]->at("user_name"), "");  // no profile
  // The nested owner gives way to the flat user_address and user_name, so code that reads these
  // records must not look for it.
  EXPECT_FALSE((*heroes)[0]->contains("owner"));
}

// The names never come and their query's time-out is far off: the heroes come without them
// after the short wait for the names.
TEST_F(GameApiTest, OwnersHeroesDoNotWaitLongForSlowNames) {
  // These settings replace the fixture's, so the data directory is repeated for the cleaning. The
  // 60 s time-out makes a wait for the names long enough to notice.
  const support::ScopedSettings patient_names(
      support::Settings(ordered_json{{"game_api", {{"endpoint", stub_.url("")}}},
                                     {"timeouts", {{"game_api", 60}}},
                                     {"data_dir", qel::test::fixture_data_dir().string()}}));
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    // Only the names query is left hanging; the hero query is answered at once, so a delay can
    // come from the names alone.
    if (request.body.find("profiles") != std::string::npos) return ::test::StubReply::stalled();
    ordered_json hero = qel::test::api_hero(8);
    hero["owner"] = {{"id", "0x1111111111111111111111111111111111111111"}};
    return ::test::StubReply::json(ordered_json{{"data", {{"heroes", {hero}}}}}.dump());
  });
  const auto started = std::chrono::steady_clock::now();
  const auto heroes = Hero::get_heroes_by_user(kGraphqlAlice, std::nullopt, 10s);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 1U);
  EXPECT_TRUE((*heroes)[0]->at("user_name").is_null());
  EXPECT_EQ((*heroes)[0]->at("user_address"), kGraphqlAlice);
  EXPECT_LT(waited, 20s);  // a wait for the names would last their minute
}

TEST_F(GameApiTest, ProfileNamesPairWithAddresses) {
  // Alias a0 has no profile and a1 has one. Pairing by position must give the first address an
  // empty name, not leave it out or move Bob up to it.
  reply_data({{"a0", ordered_json::array()}, {"a1", {{{"id", "p"}, {"name", "Bob"}}}}});
  const auto names = GraphQlInterface::Profile::get_names({kGraphqlAlice, kGraphqlBob});
  ASSERT_TRUE(names.has_value());
  // The parentheses around the expected map keep its commas from being read as further macro
  // arguments.
  EXPECT_EQ(*names,
            (std::map<std::string, std::string>{{kGraphqlAlice, ""}, {kGraphqlBob, "Bob"}}));
}

}  // namespace
