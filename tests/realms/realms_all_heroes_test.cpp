// Every hero of a wallet set, read from the hero cores of both realms on local nodes, with
// the game API's values from a stand-in.

#include "realms/realms.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "realms/interfaces/hero_core_fixture.hpp"
#include "rig/http_stub.hpp"

namespace {

using nlohmann::ordered_json;
using qel::Chain;
using qel::Realms;
using namespace std::chrono_literals;

const std::string kOther = "0x00000000000000000000000000000000000000b0";

class AllHeroes : public test::TokenChainTest {
 protected:
  AllHeroes() : TokenChainTest("all_heroes", /*with_klaytn=*/true) {
    std::filesystem::copy(qel::test::fixture_data_dir() / "game", data.root() / "game",
                          std::filesystem::copy_options::recursive);
    cv_core = test::deploy(qel_chain->node, "HeroCore", "HeroCore");
    cv_auction = test::deploy(qel_chain->node, "HeroCore", "SaleAuction");
    sd_core = test::deploy(klaytn->node, "HeroCore", "HeroCore");
    sd_auction = test::deploy(klaytn->node, "HeroCore", "SaleAuction");
    write_table("cv", "CV", cv_core, cv_auction);
    write_table("sd", "SD", sd_core, sd_auction);
    const ordered_json tree{{"chains", data.settings().json("chains")},
                            {"data_dir", data.root().string()},
                            {"game_api", {{"endpoint", api.url("")}}},
                            {"timeouts", {{"game_api", 5}}}};
    settings = std::make_unique<support::ScopedSettings>(support::Settings(tree));

    // Crystalvale: hero 1 the wallet's, hero 2 the other's, hero 3 on the wallet's auction
    // (held by the auction contract); Serendale: one hero of the other wallet.
    put_hero(*qel_chain, cv_core, {.id = 1}, wallet());
    put_hero(*qel_chain, cv_core, {.id = 2}, kOther);
    put_hero(*qel_chain, cv_core, {.id = 3}, cv_auction);
    call(*qel_chain, cv_auction, "createAuction(uint256,uint256)",
         {eth::uint256(3), eth::uint256(1)});
    put_hero(*klaytn, sd_core, {.id = 2000000000005, .mining = 80}, kOther);
  }

  void write_table(const std::string& file, const std::string& code, const std::string& core,
                   const std::string& auction) {
    data.write(
        "realms/" + file + ".json",
        ordered_json{{"realm", code}, {"contracts", {{"Barkeep", core}, {"HeroAgent", auction}}}}
            .dump());
  }

  void put_hero(test::LocalChain& chain, const std::string& core, const test::HeroFields& fields,
                const std::string& owner) {
    call(chain, core, "setHero(address," + test::hero_tuple_type() + ")",
         {eth::Address::parse(owner), test::hero_record(fields)});
  }

  // The names of the wallet (a0) and none for the other; API values of each asked hero.
  static ::test::StubReply answer(const ::test::RecordedRequest& request) {
    const std::string text = ordered_json::parse(request.body).at("query").get<std::string>();
    if (text.find("profiles") != std::string::npos) {
      return ::test::StubReply::json(R"({"data": {"a0": [{"name": "Alice"}], "a1": []}})");
    }
    // The ids asked for: "id_in: [1,2]" or "id: 1".
    const bool list = text.find("id_in: [") != std::string::npos;
    const auto start = list ? text.find('[') + 1 : text.find("id: ") + 4;
    std::istringstream asked(text.substr(start, text.find(list ? ']' : '}', start) - start));
    ordered_json heroes = ordered_json::array();
    for (std::string id; std::getline(asked, id, ',');) {
      heroes.push_back({{"id", id},
                        {"pjStatus", id == "1" ? "SURVIVED" : "NONE"},
                        {"hasValidCraftingGenes", false},
                        {"salePrice", id == "3" ? "5000000000000000000" : "0"},
                        {"assistingPrice", nullptr}});
    }
    return ::test::StubReply::json(ordered_json{{"data", {{"heroes", heroes}}}}.dump());
  }

  static std::vector<std::string> ids_of(const std::vector<qel::HeroRecord>& heroes) {
    std::vector<std::string> ids;
    for (const auto& hero : heroes) ids.push_back(hero->at("id").dump());
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return ids;
  }

  static const qel::HeroRecord& hero_of(const std::vector<qel::HeroRecord>& heroes,
                                        std::int64_t id) {
    const auto found = std::find_if(heroes.begin(), heroes.end(),
                                    [&](const auto& hero) { return hero->at("id") == id; });
    EXPECT_NE(found, heroes.end()) << id;
    return *found;
  }

  ::test::HttpStub api;
  std::unique_ptr<support::ScopedSettings> settings;
  std::string cv_core, cv_auction, sd_core, sd_auction;
};

// Each realm's values query waits until the other realm's has arrived too: both realms must
// be read at once for either to get an answer before the time-out.
TEST_F(AllHeroes, BothRealmsAreReadAtOnceAndTheirHeroesCarryOwnersAndApiValues) {
  std::mutex mutex;
  std::condition_variable both_arrived;
  int values_queries = 0;
  api.on("POST", "/graphql", [&](const ::test::RecordedRequest& request) {
    if (request.body.find("pjStatus") != std::string::npos) {
      std::unique_lock lock(mutex);
      ++values_queries;
      both_arrived.notify_all();
      both_arrived.wait_for(lock, 20s, [&] { return values_queries >= 2; });
    }
    return answer(request);
  });
  const auto heroes = Realms::get_all_heroes({wallet(), kOther}, std::nullopt, 30s);
  EXPECT_EQ(ids_of(heroes), (std::vector<std::string>{"1", "2", "3", "2000000000005"}));
  {
    const std::lock_guard lock(mutex);  // the stub's threads counted under it
    EXPECT_EQ(values_queries, 2);
  }

  const auto& first = hero_of(heroes, 1);
  EXPECT_EQ(first->at("user_address"), wallet());
  EXPECT_EQ(first->at("user_name"), "Alice");
  EXPECT_EQ(first->at("pjStatus"), "SURVIVED");
  EXPECT_EQ(first->at("network"), "qel");
  EXPECT_EQ(first->at("mining"), 12.5) << "cleaned once";
  const auto& on_sale = hero_of(heroes, 3);
  EXPECT_EQ(on_sale->at("user_address"), wallet()) << "a hero on auction is still its seller's";
  EXPECT_EQ(on_sale->at("salePrice"), 5.0);
  const auto& other = hero_of(heroes, 2);
  EXPECT_EQ(other->at("user_address"), kOther);
  EXPECT_EQ(other->at("user_name"), "");
  const auto& serendale = hero_of(heroes, 2000000000005);
  EXPECT_EQ(serendale->at("network"), "kla");
  EXPECT_EQ(serendale->at("mining"), 8.0);

  // One realm only when its chain is given.
  api.on("POST", "/graphql", &AllHeroes::answer);
  EXPECT_EQ(ids_of(Realms::get_all_heroes({wallet(), kOther}, Chain::Klaytn, 30s)),
            std::vector<std::string>{"2000000000005"});
}

// A stalled API costs the heroes their API values, not the heroes; a realm whose contract
// read fails adds none and the other still gives its own, all within the time-out.
TEST_F(AllHeroes, ASlowApiOrAFailedRealmLeavesTheRest) {
  api.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    if (request.body.find("pjStatus") != std::string::npos) return ::test::StubReply::stalled();
    return answer(request);
  });
  klaytn->proxy.fail_next("eth_call", 1000);
  support::CapturedOutput output;
  const auto started = std::chrono::steady_clock::now();
  const auto heroes = Realms::get_all_heroes({wallet(), kOther}, std::nullopt, 4s);
  // Not held by the stalled query nor by the failing realm's tries: a bound that shows no
  // more than that, wide enough for a loaded machine (the call itself ends at 4 s).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_EQ(ids_of(heroes), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(hero_of(heroes, 1)->contains("pjStatus"));
  EXPECT_TRUE(hero_of(heroes, 3)->at("salePrice").is_null());
  // The failed realm's worker reports its read's error once its tries are spent, which on a
  // loaded machine may come after the time-out; the values query gives up on its own time-out
  // and says so. Wait for both lines, so that nothing of this test is written after them: the
  // error's trace is the first the worker formats, which reads the program's debug
  // information, a second of CPU under ThreadSanitizer that load stretches many times.
  EXPECT_TRUE(output.wait_for_text(support::Stream::err, "500", 60s)) << output.err();
  EXPECT_TRUE(output.wait_for_text(support::Stream::out, "Warning:", 60s)) << output.out();
  EXPECT_NE(output.err().find("500"), std::string::npos) << output.err();
  EXPECT_NE(output.out().find("Warning:"), std::string::npos);
}

// Batches of 250 calls; the answers merge by hero id, so an id listed again gives one map.
TEST_F(AllHeroes, HeroRecordsAreReadInBatchesOf250) {
  std::vector<eth::uint256> ids(300, eth::uint256(1));
  ids[299] = eth::uint256(2);
  qel_chain->proxy.clear();
  const auto heroes = Realms::CV().get_heroes_from_list(ids);
  const auto methods = qel_chain->methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_call"), 2);
  ASSERT_EQ(heroes.size(), 2U);
  EXPECT_EQ(heroes[0]["id"], 1);
  EXPECT_EQ(heroes[0]["network"], "qel");
  EXPECT_EQ(heroes[0]["mining"], 125) << "not cleaned";
  EXPECT_EQ(heroes[1]["id"], 2);
}

}  // namespace
