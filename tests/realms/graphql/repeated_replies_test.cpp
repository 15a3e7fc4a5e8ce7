/*
 * Checks the layer above single heroes: when an owner's query brings the same reply again, the
 * whole list of records is given back without cleaning. The first tests read through
 * Hero::get_heroes_by_user and the shared repeated_replies(), with a stub whose level and profile
 * name can be changed between reads. They clear kept_heroes() after the first read, since that
 * store would otherwise hand back the same maps and hide whether the list was reused. The last
 * test drives a small RepeatedReplies directly to check its limit and its replacement rules.
 */
#include "realms/graphql/repeated_replies.hpp"

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/graphql/kept_heroes.hpp"
#include "realms/graphql/qel_graphql.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::HeroRecord;
using qel::gql::RepeatedReplies;
using qel::test::GameApiTest;
using Hero = qel::GraphQlInterface::Hero;

const std::string kOwner = "0x1111111111111111111111111111111111111111";

// The owner's two heroes at the level asked for, and the owner's profile name.
class RepeatedRepliesTest : public GameApiTest {
 protected:
  // The store of replies outlives a single test, so it is emptied here; a list left by an earlier
  // test with the same owner and reply could be found otherwise.
  RepeatedRepliesTest() {
    qel::gql::repeated_replies().clear();
    stub_.on("POST", "/graphql", [this](const ::test::RecordedRequest& request) {
      if (request.body.find("profiles") != std::string::npos) {
        return ::test::StubReply::json(ordered_json{
            {"data", {{"a0", {{{"id", "p1"}, {"name", name_.load() ? "Al" : "Alice"}}}}}}}
                                           .dump());
      }
      ordered_json first = qel::test::api_hero(8);
      first["owner"] = {{"id", kOwner}};
      first["level"] = level_.load();
      ordered_json second = qel::test::api_hero(9);
      second["owner"] = {{"id", kOwner}};
      return ::test::StubReply::json(ordered_json{{"data", {{"heroes", {first, second}}}}}.dump());
    });
  }

  // A failed read is recorded and gives an empty list, so the size check in each test stops it
  // before an element is used.
  [[nodiscard]] static std::vector<HeroRecord> read() {
    auto heroes = Hero::get_heroes_by_user(kOwner);
    EXPECT_TRUE(heroes.has_value());
    return heroes.value_or(std::vector<HeroRecord>{});
  }

  // The stub's handler reads these for each reply, so setting one changes the next answer without
  // registering the handler again. They are atomic because the handler may run on another thread
  // than the test.
  std::atomic<int> level_{5};
  std::atomic<bool> name_{false};
};

TEST_F(RepeatedRepliesTest, TheSameReplyGivesTheRecordsItGaveWithoutCleaningAgain) {
  const auto first = read();
  ASSERT_EQ(first.size(), 2U);
  // Without the kept list, cleaning again would make new maps.
  qel::gql::kept_heroes().clear();
  const auto again = read();
  ASSERT_EQ(again.size(), 2U);
  // The same address proves that nothing was cleaned again. `first` keeps its maps alive, so a new
  // map cannot land on the old address.
  EXPECT_EQ(&again[0].json(), &first[0].json());
  EXPECT_EQ(&again[1].json(), &first[1].json());
  EXPECT_EQ(again[0]->at("user_name"), "Alice");
}

TEST_F(RepeatedRepliesTest, AChangedReplyNameOrDataPackIsCleanedAfresh) {
  const auto first = read();
  ASSERT_EQ(first.size(), 2U);
  qel::gql::kept_heroes().clear();

  // Only hero 8 changes its level, yet hero 9 gets a new map as well: a reply is reused as a whole
  // or not at all.
  level_ = 6;
  const auto leveled = read();
  ASSERT_EQ(leveled.size(), 2U);
  EXPECT_EQ(leveled[0]->at("level"), 6);
  EXPECT_NE(&leveled[1].json(), &first[1].json());

  // The hero reply stays the same and only the profile name differs, so the names must take part
  // in deciding whether a list can be reused.
  name_ = true;
  const auto renamed = read();
  ASSERT_EQ(renamed.size(), 2U);
  EXPECT_EQ(renamed[0]->at("user_name"), "Al");

  // The new pack holds the same files in another directory. The records therefore come out equal
  // in content but at new addresses, which shows that the list was cleaned again for the pack and
  // not for its data.
  const qel::test::ScratchDataDir pack("repeated_replies_pack");
  for (const auto& file :
       std::filesystem::directory_iterator(qel::test::fixture_data_dir() / "game")) {
    std::filesystem::copy_file(file.path(), pack.game_dir() / file.path().filename());
  }
  // The endpoint and the time-out are passed along so that the client still reaches the stub while
  // the scratch pack is in use.
  const qel::test::GameDataScope scratch(pack.root(), {{"game_api", {{"endpoint", stub_.url("")}}},
                                                       {"timeouts", {{"game_api", 5.0}}}});
  const auto repacked = read();
  ASSERT_EQ(repacked.size(), 2U);
  EXPECT_NE(&repacked[0].json(), &renamed[0].json());
  EXPECT_EQ(repacked[0].json(), renamed[0].json());
}

TEST_F(RepeatedRepliesTest, AChangeToAGivenRecordNeverReachesTheKeptList) {
  auto first = read();
  ASSERT_EQ(first.size(), 2U);
  // The edit must work on a copy, since the untouched record is what the next equal reply is
  // answered with.
  first[0].edit()["level"] = 40;
  const auto again = read();
  ASSERT_EQ(again.size(), 2U);
  EXPECT_EQ(again[0]->at("level"), 5);
}

std::vector<HeroRecord> records(int count) {
  std::vector<HeroRecord> heroes;
  // Ids count up from 100, so the heroes of one list are distinct.
  for (int i = 0; i < count; ++i) heroes.push_back(Hero::clean(qel::test::api_hero(100 + i)));
  return heroes;
}

TEST_F(GameApiTest, KeptListsStayWithinTheirHeroesAndBusyListsStay) {
  // The limit counts heroes over all lists, not lists: a list of five can never fit into four and
  // is refused even while the store is empty.
  RepeatedReplies kept(4);
  const std::string pack = "pack";
  kept.keep("too long", "r", std::nullopt, pack, records(5));
  EXPECT_EQ(kept.heroes(), 0U);
  EXPECT_FALSE(kept.find("too long", "r", std::nullopt, pack).has_value());

  kept.keep("a", "ra", std::nullopt, pack, records(2));
  kept.keep("b", "rb", std::nullopt, pack, records(2));
  EXPECT_EQ(kept.heroes(), 4U);
  // Both lists were just kept: a third query waits for one to go unread.
  kept.keep("c", "rc", std::nullopt, pack, records(1));
  EXPECT_FALSE(kept.find("c", "rc", std::nullopt, pack).has_value());
  // One read more than the idle limit, all of them for "b", so that "a" has gone unread long
  // enough to be replaced while "b" stays fresh.
  for (std::uint64_t i = 0; i <= RepeatedReplies::kIdleReadsPerList; ++i) {
    ASSERT_TRUE(kept.find("b", "rb", std::nullopt, pack).has_value());
  }
  kept.keep("c", "rc", std::nullopt, pack, records(1));
  EXPECT_TRUE(kept.find("c", "rc", std::nullopt, pack).has_value());
  EXPECT_FALSE(kept.find("a", "ra", std::nullopt, pack).has_value()) << "the idle list stayed";
  EXPECT_TRUE(kept.find("b", "rb", std::nullopt, pack).has_value());
  // The two heroes of "b" and the one of "c"; the two of "a" were given up.
  EXPECT_EQ(kept.heroes(), 3U);

  // A new reply of a query replaces its list; another reply, name or pack finds nothing.
  kept.keep("b", "rb2", qel::gql::Names{{"x", "X"}}, pack, records(3));
  // The old two heroes of "b" are taken off before the new three are counted: 3 - 2 + 3 = 4, just
  // within the limit.
  EXPECT_EQ(kept.heroes(), 4U);
  EXPECT_FALSE(kept.find("b", "rb", std::nullopt, pack).has_value());
  EXPECT_FALSE(kept.find("b", "rb2", std::nullopt, pack).has_value());
  // A lookup with another pack misses but leaves the list in place, as the next line shows.
  // KeptHeroes differs here: it drops its maps on such a lookup.
  EXPECT_FALSE(kept.find("b", "rb2", qel::gql::Names{{"x", "X"}}, "other").has_value());
  EXPECT_TRUE(kept.find("b", "rb2", qel::gql::Names{{"x", "X"}}, pack).has_value());
}

}  // namespace
