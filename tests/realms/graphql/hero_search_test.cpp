// The web service's hero and pet searches against a game API stand-in.

#include "realms/graphql/qel_graphql.hpp"

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/interfaces/barkeep.hpp"
#include "realms/interfaces/pet.hpp"
#include "realms/realms.hpp"
#include "support/pytext.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::Chain;
using qel::Realms;
using Hero = qel::GraphQlInterface::Hero;
using Pets = qel::GraphQlInterface::Pets;
using qel::gql::HeroFilterValues;
using qel::gql::HeroSearch;
using qel::QelTypes::ClassEnum;
using qel::QelTypes::RarityEnum;
using qel::test::GameApiTest;
using namespace std::chrono_literals;

// The comma depends on the text so far being non-empty, so the first part gets none: {"id", "xp"}
// gives "id,xp".
std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

// The expected field lists come from the same functions the queries use, so the tests below follow
// a changed field list by themselves and check only where the fields stand in the text.
std::string default_fields() { return join(Hero::default_fields()); }
std::string pet_fields() { return join(Pets::pet_fields()); }

// Both addresses consist of digits only. A checksum form changes just the case of letters, so
// these texts read the same in either form and can be compared as they stand.
const std::string kSearchAlice = "0x1111111111111111111111111111111111111111";
const std::string kSearchBob = "0x2222222222222222222222222222222222222222";
// The fixture pack's graveyard, as the alive-only clause lists it (checksum form).
const std::string kGraveyard =
    "[\"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed\","
    "\"0x000000000000000000000000000000000000dEaD\"]";

// Reads the query out of the JSON body, which undoes the escaping of its quotes. Handlers that
// look for texts such as network:"qel" need this, since the raw body holds those quotes with
// backslashes. A body without a query throws.
std::string query_of(const ::test::RecordedRequest& request) {
  return ordered_json::parse(request.body).at("query").get<std::string>();
}

::test::StubReply heroes_reply(const ordered_json& heroes) {
  // Wraps the list the way a GraphQL reply does, under data and then under the name of the queried
  // field.
  return ::test::StubReply::json(ordered_json{{"data", {{"heroes", heroes}}}}.dump());
}

// A hero of the network with sale and rental prices in wei texts (null for none).
ordered_json priced_hero(std::int64_t id, const std::string& network, ordered_json sale,
                         ordered_json rent = nullptr) {
  // Starts from the fixture's complete record and replaces just the network and the two prices, so
  // the other fields keep their usual values.
  ordered_json hero = qel::test::api_hero(id);
  hero["network"] = network;
  hero["salePrice"] = std::move(sale);
  hero["assistingPrice"] = std::move(rent);
  return hero;
}

// Builds the amount as text because it can outgrow 64 bits: 93 whole coins are 93 followed by 18
// zeros, while an unsigned 64-bit number ends near 18 followed by 18 zeros.
std::string wei(int whole) { return std::to_string(whole) + "000000000000000000"; }

// With no bound narrowed, the where part holds the price condition and the network alone. Passing
// false for the sale flag selects the rental price for both the order and the condition.
TEST(HeroFilterTexts, WidestBoundsGiveNoClause) {
  const auto texts = Hero::build_filter(50, false, {});
  // The builder returns a variant. Without its fourth argument it holds one named filter per
  // realm, and std::get throws if it holds the single text instead.
  const auto& filters = std::get<qel::GraphQlInterface::Filters>(texts);
  const std::string head =
      "first:50,orderDirection:asc,orderBy:assistingPrice,where:{"
      "assistingPrice_not:null";
  EXPECT_EQ(filters, (qel::GraphQlInterface::Filters{{"CV", head + ",network:\"qel\"}"},
                                                     {"SD", head + ",network:\"kla\"}"}}));
}

// The sale flag picks the order: true sorts by sale price, false by rental price, and nullopt
// sorts by id downwards with no price condition. In that last case the where part begins with a
// comma, because each clause brings its own leading one.
TEST(HeroFilterTexts, ClausesInTheirOrder) {
  // Masks turn into bit numbers: 0b10110 becomes [1,2,4]. Class, rarity and profession use the
  // plain form when one known value is left, so bits 2 and 3 of the profession mask give
  // profession:2. The gene and appearance masks keep the list form even for one bit, as in
  // hairStyle_in:[31]. The expected texts stop before the closing brace, so that the loop can end
  // them in two ways.
  const struct {
    std::optional<bool> sale;
    HeroFilterValues values;
    std::string expected;
  } rows[] = {
      {true,
       {.main_class_mask = 1U << 3},
       "first:7,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:null,mainClass:3"},
      {std::nullopt,
       {.main_class_mask = (1U << 0) | (1U << 28) | (1U << 12),  // 12 names no class
        .sub_class_mask = 1U << 16,
        .rarity_mask = 0b10110,
        .profession_mask = (1U << 2) | (1U << 3),  // 3 names no profession
        .min_gen = 1,
        .max_gen = 3,
        .min_level = 5,
        .max_level = 20,
        .min_summons = 2,
        .max_summons = 8,
        .active1_mask = 0b101,
        .hair_style_mask = 1U << 31},
       "first:7,orderDirection:desc,orderBy:id,where:{,mainClass_in:[0,28],subClass:16,"
       "rarity_in:[1,2,4],profession:2,generation_gte:1,generation_lte:3,level_gte:5,"
       "level_lte:20,summonsRemaining_gte:2,summonsRemaining_lte:8,active1_in:[0,2],"
       "hairStyle_in:[31]"},
      {false,
       {.passive2_mask = 1, .head_app_mask = 2, .back_app_mask = 4},
       "first:7,orderDirection:asc,orderBy:assistingPrice,where:{assistingPrice_not:null,"
       "passive2_in:[0],headAppendage_in:[1],backAppendage_in:[2]"},
  };
  for (const auto& [sale, values, expected] : rows) {
    // With true as the fourth argument the result is one text for all networks, closed directly
    // after the last clause.
    EXPECT_EQ(std::get<std::string>(Hero::build_filter(7, sale, values, true)), expected + "}");
    const auto per_realm =
        std::get<qel::GraphQlInterface::Filters>(Hero::build_filter(7, sale, values));
    // Entry 1 is the SD filter, whose network clause comes after the others.
    EXPECT_EQ(per_realm.at(1).second, expected + ",network:\"kla\"}");
  }
  // The registry's defaults are the widest bounds: level from 1.
  EXPECT_EQ(std::get<std::string>(Realms::build_hero_filter(50, std::nullopt, {}, true)),
            "first:50,orderDirection:desc,orderBy:id,where:{}");
}

// Runs calls for their requests only and throws their results away. A case lists its expected
// queries in sending order, so a search made per chain has two texts, qel before kla. The inputs
// also show some conversions: the id "0005" is sent as 5, and the last argument of query_alphas
// sets level_lte while first stays 10. A pet mask of 31 covers rarities 0 to 4 and so adds no
// clause.
TEST_F(GameApiTest, SearchQueryTextsArriveByteForByte) {
  const std::string fields = default_fields();
  const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> cases = {
      {[] { (void)Hero::get_latest_id(Chain::Klaytn); },
       {"{heroes(first:1,orderBy:id,orderDirection:desc,where:{id_lt:2999999999999}){id}}"}},
      {[] { (void)qel::BarkeepInterface::get_latest_hero_id(Chain::QelChain); },
       {"{heroes(first:1,orderBy:id,orderDirection:desc,where:{id_lt:1999999999999}){id}}"}},
      {[] { (void)Realms::get_hero_descendants("0005"); },
       {"query {a0 :heroes(orderBy:id,orderDirection:asc,where:{summonerId:5}) {...heroInfo} "
        "a1 :heroes(orderBy:id,orderDirection:asc,where:{assistantId:5}) {...heroInfo} } "
        "fragment heroInfo on Hero {" +
        fields + "}"}},
      {[] {
         (void)Realms::get_heroes_from_range(10, 20, {}, ",network:\"qel\"", {{"id", "xp"}});
       },
       {"query getHeroes{heroes(where:{id_gte:10 , id_lte:20,network:\"qel\"}){id,xp}}"}},
      {[] {
         (void)Realms::query_heroes_by_filters(
             std::get<qel::GraphQlInterface::Filters>(
                 Realms::build_hero_filter(5, true, {.rarity_mask = 1})),
             {{"id"}});
       },
       {"query {CV: heroes(first:5,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:"
        "null,rarity:0,network:\"qel\"}) {...info} SD: heroes(first:5,orderDirection:asc,"
        "orderBy:salePrice,where:{salePrice_not:null,rarity:0,network:\"kla\"}) {...info} } "
        "fragment info on Hero {id}"}},
      // Per chain, the list form even for one class, and the generation and level bounds
      // always.
      {[] {
         (void)Realms::get_heroes_from_filter({.limit = 3,
                                               .filter = {.main_class_mask = 2, .min_level = 0},
                                               .element_mask = 1U << 4});
       },
       {"query getHeroes{heroes(first:3,orderDirection:asc,orderBy:assistingPrice,where:{"
        "assistingPrice_not:null,mainClass_in:[1],generation_lte:11,level_lte:100,element_in:[4],"
        "network:\"qel\"}){" +
            fields + "}}",
        "query getHeroes{heroes(first:3,orderDirection:asc,orderBy:assistingPrice,where:{"
        "assistingPrice_not:null,mainClass_in:[1],generation_lte:11,level_lte:100,element_in:[4],"
        "network:\"kla\"}){" +
            fields + "}}"}},
      {[] {
         (void)Realms::get_heroes_from_filter({.limit = 4,
                                               .sale_over_rental = std::nullopt,
                                               .filter = {.min_gen = 2, .min_level = 3},
                                               .crafting2_mask = 1U << 6});
       },
       {"query getHeroes{heroes(first:4,orderDirection:asc,orderBy:id,where:{,generation_gte:2,"
        "generation_lte:11,level_gte:3,level_lte:100,hasValidCraftingGenes:true,"
        "statsUnknown2_in:[6],network:\"qel\"}){" +
            fields + "}}",
        "query getHeroes{heroes(first:4,orderDirection:asc,orderBy:id,where:{,generation_gte:2,"
        "generation_lte:11,level_gte:3,level_lte:100,hasValidCraftingGenes:true,"
        "statsUnknown2_in:[6],network:\"kla\"}){" +
            fields + "}}"}},
      // The strongest heroes: all 32 class bits, alive only, one query over all networks.
      {[] { (void)Realms::query_alphas("any", "Strength", 10); },
       {"query getHeroes{heroes(first:10,orderDirection:desc,orderBy:strength,where:{"
        ",owner_not_in:" +
        kGraveyard +
        ",mainClass_in:[0,1,2,3,4,5,6,7,8,9,10,11,16,17,18,19,20,21,24,25,26,28],"
        "generation_lte:11,level_lte:10}){" +
        fields + "}}"}},
      {[] { (void)Realms::query_alphas("Paladin", "Wisdom", 20); },
       {"query getHeroes{heroes(first:10,orderDirection:desc,orderBy:wisdom,where:{"
        ",owner_not_in:" +
        kGraveyard + ",mainClass_in:[16],generation_lte:11,level_lte:20}){" + fields + "}}"}},
      {[] { (void)Realms::get_pets_from_filter(12, 1.0, 2.0, 3.0, 31, 5); },
       {"query getPets{pets(first:12,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:"
        "null}){" +
        pet_fields() + "}}"}},
      {[] { (void)qel::PetInterface::get_pets_from_filter(12, 0, 0, 0, 0b100, 0); },
       {"query getPets{pets(first:12,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:"
        "null,rarity:2}){" +
        pet_fields() + "}}"}},
      {[] { (void)Pets::get_from_filter(12, 0, 0, 0, 0b11, 0); },
       {"query getPets{pets(first:12,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:"
        "null,rarity_in:[0,1]}){" +
        pet_fields() + "}}"}},
      // A mask selecting no rarity sends an empty list, which finds no pet.
      {[] { (void)Pets::get_from_filter(12, 0, 0, 0, 0, 0); },
       {"query getPets{pets(first:12,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:"
        "null,rarity_in:[]}){" +
        pet_fields() + "}}"}},
  };
  // An empty data object is enough here, because the calls need some reply to finish but nothing
  // in it is checked.
  reply_data(ordered_json::object());
  for (const auto& [call, expected] : cases) {
    // Without clearing, the queries of earlier cases would still be listed and the comparison
    // below would fail from the second case on.
    stub_.clear_requests();
    call();
    // Comparing whole vectors checks the number and order of the queries as well as their texts.
    EXPECT_EQ(query_texts(), expected);
  }
}

// One handler serves two kinds of query, the pets and the owners' profiles. In both, alias a0
// stands for the first address given and a1 for the second, which is how pets and names find their
// owner.
TEST_F(GameApiTest, OwnersPetsCarryTheirOwnersAndNames) {
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    // The raw body will do here, as the word searched for contains no quotes. Alice's profile list
    // is empty and Bob's holds a name, which covers both outcomes.
    if (request.body.find("profiles") != std::string::npos) {
      return ::test::StubReply::json(R"({"data": {"a0": [], "a1": [{"name": "Bob"}]}})");
    }
    // The id is a text while the test expects the number 42, and the owner differs from both
    // searched addresses, so a result that kept the API's owner would be noticed.
    ordered_json pet = ordered_json::parse(R"({
      "id": "42", "originId": 7, "name": "Fluff", "season": 3, "eggType": 0, "rarity": 2,
      "element": 1, "appearance": 1, "bonusCount": 2, "profBonus": 80, "profBonusScalar": 10,
      "craftBonus": 0, "craftBonusScalar": 0, "combatBonus": 0, "combatBonusScalar": 0,
      "background": 1, "shiny": true, "hungryAt": 1700000000, "salePrice": null,
      "owner": {"id": "0xaaaa", "name": "ignored"}, "currentRealm": "SER2",
      "equippedTo": null})");
    ordered_json other = pet;
    other["id"] = "43";
    // Each alias answers for its owner; the API's own owner is replaced.
    return ::test::StubReply::json(
        ordered_json{{"data", {{"a0", {pet}}, {"a1", {other, nullptr}}}}}.dump());
  });
  const auto pets =
      qel::PetInterface::get_pets_by_users({kSearchAlice, kSearchBob}, 5s, Chain::Klaytn);
  ASSERT_TRUE(pets.has_value());
  // The reply holds three entries, one of them null under a1. The null one is dropped and does not
  // turn into an empty pet.
  ASSERT_EQ(pets->size(), 2U);
  EXPECT_EQ((*pets)[0].id, 42);
  EXPECT_EQ((*pets)[0].user_address, kSearchAlice);
  // An owner without a profile gives an empty name, not the "ignored" one that came with the pet.
  EXPECT_EQ((*pets)[0].user_name, "");
  EXPECT_EQ((*pets)[1].id, 43);
  EXPECT_EQ((*pets)[1].user_address, kSearchBob);
  EXPECT_EQ((*pets)[1].user_name, "Bob");
  EXPECT_EQ((*pets)[1].network, Chain::Klaytn);

  const auto texts = query_texts();
  const std::string expected =
      "query { a0 :pets(where:{owner:\"" + kSearchAlice +
      "\",currentRealm:\"SER2\"}) {...info} a1 :pets(" + "where:{owner:\"" + kSearchBob +
      "\",currentRealm:\"SER2\"}) {...info}} fragment info on Pet {" + pet_fields() + "}";
  // Looks for the pet query anywhere in the list, because the profile query is recorded too and
  // the test does not rely on which comes first.
  EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << texts.back();
  // The handler is still in place and answers under a0 and a1 only. The id lookup then gives no
  // value instead of an empty list.
  EXPECT_EQ(Realms::get_pet_ids_by_user(kSearchAlice), std::nullopt);
}

// Sale searches price each hero in its chain's currency and sort both chains together; a
// hero for sale and for rent at once is priced by its rental.
TEST_F(GameApiTest, SaleSearchPricesInDollarsAndSortsAcrossChains) {
  // The two chains are asked separately, so the handler tells them apart by the network clause and
  // lets the other query stand for kla.
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    if (query_of(request).find("network:\"qel\"") != std::string::npos) {
      return heroes_reply({priced_hero(1, "qel", wei(10)), priced_hero(2, "qel", wei(1), wei(4))});
    }
    return heroes_reply({priced_hero(3, "kla", wei(3)), priced_hero(4, "kla", wei(2))});
  });
  // Crystal $1, Jade $2: hero 1 $10, hero 2 $4 (rent), hero 3 $6, hero 4 $4.
  const HeroSearch search{
      .limit = 3, .rates = {.jewel = 5.0, .crystal = 1.0, .jade = 2.0}, .sale_over_rental = true};
  // The replies hold four heroes for a limit of 3, so the cut must come after both chains are
  // merged and sorted: hero 1 at $10 falls out although its chain answered with it first.
  const auto heroes = Realms::get_heroes_from_filter(search);
  ASSERT_EQ(heroes.size(), 3U);
  std::vector<std::pair<int, double>> got;
  for (const auto& hero : heroes) {
    got.emplace_back(hero->at("id").get<int>(), hero->at("_usd_price").get<double>());
  }
  // Heroes 2 and 4 tie at $4 and are expected in reply order, qel before kla. The prices are small
  // whole numbers, so comparing doubles exactly is fine. The jewel rate of 5 enters none of them;
  // hero 1, for instance, would cost $50 with it.
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{2, 4.0}, {4, 4.0}, {3, 6.0}}));

  // With a sort of its own: one query, no prices, the API's order.
  stub_.clear_requests();
  // Registering the same path again replaces the handler above. Both networks now come in a single
  // reply.
  stub_.on("POST", "/graphql",
           heroes_reply({priced_hero(7, "qel", wei(9)), priced_hero(8, "kla", wei(1))}));
  const auto sorted =
      Realms::get_heroes_from_filter({.limit = 5, .sort_by = "level", .sort_dir = "asc"});
  ASSERT_EQ(sorted.size(), 2U);
  // Hero 7 costs 9 coins and hero 8 only 1, so finding hero 7 first shows that the reply was not
  // sorted again by price.
  EXPECT_EQ(sorted[0]->at("id"), 7);
  EXPECT_FALSE(sorted[0]->contains("_usd_price"));
  const auto texts = query_texts();
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].find(",network:"), std::string::npos) << texts[0];
}

// The comparables search narrows while a level finds more than the limit, and gives the last
// level that did: here level 2 finds one hero, so level 1's two cheapest are given.
TEST_F(GameApiTest, ComparablesNarrowUntilALevelFindsTooFew) {
  // Gives heroes unique ids across requests, and is atomic so that the count holds even if the
  // handler runs on another thread. Level 0 uses ids 1 to 6, level 1 uses 7 to 9 and level 2 uses
  // 10.
  std::atomic<int> next_id{1};
  stub_.on("POST", "/graphql", [&](const ::test::RecordedRequest& request) {
    const std::string text = query_of(request);
    // Clauses add up from level to level, so the rarity clause is also present at level 2. That is
    // why the count below tests level2 first.
    const bool level1 = text.find(",rarity:2") != std::string::npos;
    const bool level2 = text.find(",summonsRemaining_gte:4") != std::string::npos;
    const std::string network = text.find("\"hmy\"") != std::string::npos   ? "hmy"
                                : text.find("\"qel\"") != std::string::npos ? "qel"
                                                                            : "kla";
    ordered_json heroes = ordered_json::array();
    // The three chains together give 6 heroes at level 0, 3 at level 1 and 1 at level 2. Against a
    // limit of 2 the first two are more than enough and the third is too few.
    const int count = level2 ? (network == "kla" ? 1 : 0) : level1 ? 1 : 2;
    for (int i = 0; i < count; ++i) {
      const int id = next_id++;
      // A later id means a lower price, so the expected order by price is the reverse of the order
      // in which the heroes were made.
      heroes.push_back(priced_hero(id, network, wei(100 - id)));
    }
    return heroes_reply(heroes);
  });
  const auto heroes =
      Hero::get_comps_for_sale(2, ClassEnum::Warrior, RarityEnum::Rare, 7, 4, 1.0, 1.0, 1.0);
  ASSERT_TRUE(heroes.has_value());
  // Level 1 found heroes 7 (hmy, $93), 8 (qel, $92) and 9 (kla, $91).
  ASSERT_EQ(heroes->size(), 2U);
  // Of $93, $92 and $91 the two lowest stay, cheapest first, and hero 7 is cut by the limit.
  EXPECT_EQ((*heroes)[0]->at("id"), 9);
  EXPECT_EQ((*heroes)[1]->at("id"), 8);

  const auto texts = query_texts();
  ASSERT_EQ(texts.size(), 9U) << "three levels of three chains";
  const std::string level0 =
      ",orderBy:salePrice,orderDirection:asc,where:{salePrice_not:null,mainClass:\"Warrior\"";
  // The query asks for 3 where the limit is 2. With the extra row even a single chain can show
  // that a level finds more than the limit.
  EXPECT_EQ(texts[0], "query getHeroes{heroes(first:3" + level0 + ",network:\"hmy\"}){" +
                          default_fields() + "}}");
  // The ninth query is the kla one of level 2, and it carries the clauses of both narrowing steps.
  EXPECT_EQ(texts[8], "query getHeroes{heroes(first:3" + level0 +
                          ",rarity:2,summonsRemaining_gte:4,network:\"kla\"}){" + default_fields() +
                          "}}");
}

// Here no level falls short, so the search runs through to its last step and must give that step's
// heroes.
TEST_F(GameApiTest, ComparablesOfTheNarrowestLevels) {
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    // Every level finds more than the limit; the last one is the narrowest.
    const std::string text = query_of(request);
    // Ids from 100 mark the replies to the narrowest level and ids from 200 the wider ones. The
    // text ",level:7" does not match the level_in clause of the step before.
    const int base = text.find(",level:7") != std::string::npos ? 100 : 200;
    return heroes_reply(
        {priced_hero(base + 1, "qel", wei(5)), priced_hero(base + 2, "qel", wei(4))});
  });
  const auto heroes =
      Hero::get_comps_for_sale(1, ClassEnum::Warrior, RarityEnum::Rare, 7, 4, 1.0, 1.0, 1.0);
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 1U);
  // Id 102 proves two things at once: the hero comes from the last level, and it is the cheaper of
  // the pair, at 4 against 5.
  EXPECT_EQ((*heroes)[0]->at("id"), 102);
  const auto texts = query_texts();
  // Five levels of three chains each.
  ASSERT_EQ(texts.size(), 15U);
  EXPECT_NE(texts[14].find(",summonsRemaining_gte:4,level_in:[6,7,8],level:7,network:\"kla\""),
            std::string::npos)
      << texts[14];
}

TEST_F(GameApiTest, DescendantsOfBothParentRolesSortedById) {
  // The heroes under a0 are deliberately out of order and a1 holds an id between them, so neither
  // the API's order nor joining the two lists would give 10, 20, 30.
  reply_data({{"a0", {qel::test::api_hero(30), qel::test::api_hero(10)}},
              {"a1", {qel::test::api_hero(20)}}});
  const auto heroes = Realms::get_hero_descendants(5);
  std::vector<int> ids;
  for (const auto& hero : heroes) ids.push_back(hero->at("id").get<int>());
  EXPECT_EQ(ids, (std::vector<int>{10, 20, 30}));
}

TEST_F(GameApiTest, EmptyOrFailedRepliesGiveTheFailureValues) {
  // Kept as a lambda because the same expectations must hold twice, for a reply with empty lists
  // and for a failed request.
  const auto failure_values = [] {
    EXPECT_EQ(Hero::get_latest_id(Chain::QelChain), -1);
    EXPECT_EQ(qel::BarkeepInterface::get_latest_hero_id(Chain::QelChain), -1);
    EXPECT_TRUE(Realms::get_hero_descendants(5).empty());
    EXPECT_TRUE(Realms::get_heroes_from_filter().empty());
    EXPECT_TRUE(Realms::get_heroes_from_range(1, 5).empty());
    EXPECT_TRUE(Realms::get_pets_from_filter(5, 0, 0, 0, 31, 0).empty());
    // The same search through Realms gives an empty list, one line above. Callers of Pets must
    // check for a value before reading.
    EXPECT_EQ(Pets::get_from_filter(5, 0, 0, 0, 31, 0), std::nullopt);
  };
  reply_data({{"heroes", ordered_json::array()}, {"pets", ordered_json::array()}});
  failure_values();
  // The data object has neither CV nor SD in it, yet both names come back in the order given.
  const auto by_filter = Realms::query_heroes_by_filters({{"CV", "first:1"}, {"SD", "first:1"}});
  ASSERT_EQ(by_filter.size(), 2U) << "a filter without result has an empty list";
  EXPECT_EQ(by_filter[1].first, "SD");
  EXPECT_TRUE(by_filter[1].second.empty());
  stub_.on("POST", "/graphql", ::test::StubReply::text("down", 503));
  failure_values();
  // A failed request differs from an empty reply here: no entry is left, not even one with an
  // empty list.
  EXPECT_TRUE(Realms::query_heroes_by_filters({{"CV", "first:1"}}).empty());
  EXPECT_EQ(Hero::get_comps_for_sale(2, ClassEnum::Knight, RarityEnum::Common, 1, 0, 1, 1, 1),
            std::nullopt);
  EXPECT_EQ(Realms::get_summarized_pets_by_user(kSearchAlice), std::nullopt);
  EXPECT_EQ(Realms::get_summarized_heroes_by_users({kSearchAlice}), std::nullopt);

  // The latest id is the first entry's.
  reply_data({{"heroes", {{{"id", "1000000000042"}}}}});
  // The id arrives as text and is beyond 32 bits, so it must be read into a 64-bit number.
  EXPECT_EQ(Hero::get_latest_id(Chain::QelChain), 1000000000042);
}

// Each case returns true when the call gave its failure value. The inputs hold brackets, commas or
// quotes that would end an argument and start other query text, names that are not allowed, or
// negative limits.
TEST_F(GameApiTest, HostileSearchValuesAreRefusedBeforeAnyRequest) {
  const std::vector<std::pair<std::function<bool()>, std::string>> cases = {
      {[] {
         return Realms::query_heroes_by_filters({{"CV", "first:1}) {id} x: heroes(first:1"}})
             .empty();
       },
       "filter closing its arguments"},
      {[] {
         return Realms::query_heroes_by_filters({{"C V", "first:1"}}).empty();
       },
       "alias"},
      {[] {
         return Realms::query_heroes_by_filters({{"CV", "first:1"}}, {{"id}x{"}}).empty();
       },
       "field list"},
      {[] {
         return Realms::get_heroes_from_filter({.sort_by = "strength){id}}", .sort_dir = "desc"})
             .empty();
       },
       "sort field"},
      {[] {
         return Realms::get_heroes_from_filter({.sort_by = "nosuchfield", .sort_dir = "desc"})
             .empty();
       },
       "sort field not listed"},
      {[] {
         return Realms::get_heroes_from_filter({.sort_by = "level", .sort_dir = "desc,first:9"})
             .empty();
       },
       "sort direction"},
      {[] { return Realms::get_heroes_from_range("1 , id_lte:9", 5).empty(); }, "range id"},
      {[] { return Realms::get_heroes_from_range(1, 5, {}, "}){x}").empty(); }, "range filter"},
      {[] { return Realms::get_hero_descendants("5}){x}").empty(); }, "parent id"},
      {[] { return !qel::PetInterface::get_pets_by_user("0x12\"}", Chain::QelChain).has_value(); },
       "pet owner"},
      {[] { return Realms::get_pets_from_filter(-1, 0, 0, 0, 1, 0).empty(); }, "pet limit"},
      {[] { return Realms::get_heroes_from_filter({.limit = -3}).empty(); }, "hero limit"},
  };
  // With this reply a search that was sent would come back empty as well. The empty result alone
  // proves little, so the warning and the list of requests are the checks that count.
  reply_data(ordered_json::object());
  for (const auto& [call, label] : cases) {
    // Made anew in each round, so that it holds the warning of this call alone.
    support::CapturedOutput output;
    EXPECT_TRUE(call()) << label;
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(output.out().rfind("Warning: Invalid", 0), 0U) << label << ": " << output.out();
  }
  EXPECT_TRUE(stub_.requests().empty());
  // A class that names none is an error of the strongest-heroes search: an empty list.
  EXPECT_TRUE(Realms::query_alphas("Jester", "Strength", 10).empty());
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(GameApiTest, StrongestHeroesCarryTheirStatTotalInTheKindOfItsStats) {
  // The texts json.dumps gives for Python's sum of the same stats.
  const struct {
    // Held as JSON so that one row can be an integer and the other a floating-point number. The
    // hero's other stats add up to 98, giving 108 and 108.1. The first total must stay an integer
    // and not be written as 108.0.
    ordered_json strength;
    const char* total;
  } cases[] = {{10, "108"}, {10.1, "108.1"}};
  for (const auto& c : cases) {
    auto hero = qel::test::api_hero(3);
    hero["strength"] = c.strength;
    reply_data({{"heroes", {hero}}});
    const auto heroes = Realms::query_alphas("Knight", "Luck", 5);
    ASSERT_EQ(heroes.size(), 1U);
    EXPECT_EQ(support::py::dumps(heroes[0]->at("total_stats")), c.total);
  }
}

// Ancestors are read one query each; the summoner's line comes before the assistant's.
TEST_F(GameApiTest, AncestryListsEachAncestorAsANestedItem) {
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    const std::string text = query_of(request);
    // Takes the number after the first "id:" in the query. The conversion stops at the first
    // character that is not a digit, so the rest of the query does no harm.
    const auto id = std::stoi(text.substr(text.find("id:") + 3));
    ordered_json hero = qel::test::api_hero(id);
    // Builds a family of three: hero 50 of generation 1 with parents 5 and 40, both of generation
    // 0 and with parent id 0.
    hero["generation"] = id == 50 ? 1 : 0;
    hero["summonerId"] = {{"id", id == 50 ? "5" : "0"}};
    hero["assistantId"] = {{"id", id == 50 ? "40" : "0"}};
    return ::test::StubReply::json(ordered_json{{"data", {{"hero", hero}}}}.dump());
  });
  // The label contains markup on purpose, to see it escaped in the HTML below.
  const auto ancestry = Realms::get_hero_ancestry(50, "<b>Hero</b>");
  ASSERT_EQ(ancestry.entries.size(), 3U);
  EXPECT_TRUE(ancestry.has_early_parent) << "hero 5 is one of the first heroes";
  // The names are taken from the result itself, so their values are not checked. The handler gives
  // the three heroes the same names, which lets the expected HTML use this pair throughout.
  const std::string first = ancestry.entries[0]["firstName"].get<std::string>();
  const std::string last = ancestry.entries[0]["lastName"].get<std::string>();
  EXPECT_EQ(ancestry.entries[0], (ordered_json{{"id", 50},
                                               {"firstName", first},
                                               {"lastName", last},
                                               {"gender", "Male"},
                                               {"generation", 1},
                                               {"summonerId", 5},
                                               {"assistantId", 40}}));
  EXPECT_EQ(ancestry.entries[1]["id"], 5);
  EXPECT_FALSE(ancestry.entries[1].contains("summonerId")) << "a generation-0 entry";
  EXPECT_EQ(ancestry.entries[2]["id"], 40);
  // Opens a list item and its nested list but closes neither, because the ancestors have to go
  // inside before the closing tags.
  const auto item = [&](const std::string& label, int id, int generation) {
    return "<li class=\"ancestry_li\"><span class=\"ancestry_caret\">" + label +
           " <a href=\"/heroes/" + std::to_string(id) + "/\">" + std::to_string(id) +
           "</a>: " + first + " " + last + " (Gen" + std::to_string(generation) +
           ")</span><ul class=\"ancestry_nested\">\n";
  };
  // The parents' items are closed one after the other inside hero 50's list, and the final closing
  // tags belong to hero 50.
  EXPECT_EQ(ancestry.html, item("&lt;b&gt;Hero&lt;/b&gt;", 50, 1) + item("Summoner - Hero ", 5, 0) +
                               "</ul></li>\n" + item("Assistant - Hero ", 40, 0) + "</ul></li>\n" +
                               "</ul></li>\n");
  // One query per hero, so the parent id 0 of the two oldest was not looked up.
  EXPECT_EQ(query_texts().size(), 3U);

  // A hero that cannot be read has no ancestry.
  reply_data({{"hero", nullptr}});
  const auto none = Realms::get_hero_ancestry(9);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.html, "");
  EXPECT_FALSE(none.has_early_parent);
}

// A reply claiming a hero is its own parent is not followed for ever.
TEST_F(GameApiTest, AncestryStopsWhereGenerationsDoNotGoDown) {
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest&) {
    ordered_json hero = qel::test::api_hero(50);
    hero["generation"] = 3;
    hero["summonerId"] = {{"id", "50"}};
    hero["assistantId"] = {{"id", "50"}};
    return ::test::StubReply::json(ordered_json{{"data", {{"hero", hero}}}}.dump());
  });
  const auto ancestry = Realms::get_hero_ancestry(50);
  // The hero itself and its two parents are listed. The parents are again of generation 3, not
  // below 3, so their own parents are not read.
  EXPECT_EQ(ancestry.entries.size(), 3U);
  EXPECT_EQ(query_texts().size(), 3U);
}

TEST_F(GameApiTest, IdleCheckOfAHeroOnAQuestOrWithoutARealm) {
  const qel::ChainData context(Chain::QelChain);
  ordered_json questing = qel::test::api_hero(3);
  questing["currentQuest"] = "0x0000000000000000000000000000000000000abc";
  // The record is moved into clean, so questing must not be used after this line.
  const auto on_quest = Hero::clean(std::move(questing));
  // A record passed by pointer is used in place of a lookup, which the check for no requests below
  // confirms.
  EXPECT_FALSE(Realms::is_hero_idle(context, 3, &on_quest));
  ordered_json harmony = qel::test::api_hero(4);
  harmony["network"] = "hmy";
  const auto record = Hero::clean(std::move(harmony));
  EXPECT_FALSE(Realms::is_hero_idle(context, 4, &record));
  EXPECT_TRUE(stub_.requests().empty());
  // Not found: not idle, and not moved.
  reply_data({{"hero", nullptr}});
  // Without a record the hero is looked up. The null reply counts as not idle, so a caller does
  // not act on a hero that could not be read.
  EXPECT_FALSE(Realms::is_hero_idle(context, 5));
  EXPECT_FALSE(Realms::transfer_hero(context, kSearchBob, 5).sent);
}

}  // namespace
