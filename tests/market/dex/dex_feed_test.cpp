// The price feed against a stub of the pairs API: batching, tries and waits, the apply step,
// the stamp, and replies that cannot be used.

#include "market/dex/dex_feed.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "market/dex/dex.hpp"
#include "market/dex/dex_fixture.hpp"
#include "rig/occurrences.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using qel::Dex;
using qel::DexEnum;
using qel::Token;
using qel::test::pair_reply;
using ::test::StubReply;

// All lower case, unlike the address below. The tests compare addresses letter for letter, so both
// must stay as the pair table writes them.
const std::string kCrystalGold = "0xca802e66bdf64317bf7404295ef96352bb7aae85";
const std::string kWJewelCrystal = "0x48658E69D741024b4686C8f7b236D3F1D291f386";

// The stub service, the controllable clock and the data directory used below come from the base
// fixture. Time moves only when a test advances the clock, so stamps expire on demand.
class DexFeed : public qel::test::DexFeedTest {
 protected:
  /// The pair of the CV row in the slot.
  static qel::DexInfo& cv_pair(Token row, std::size_t slot) {
    // Dereferences the list and then the slot's pointer without a check, so the slot must hold a
    // pair. In Gold's row slot 2 is the Crystal pair; in Crystal's row slot 3 is the Gold pair.
    return *(*Dex::get_info_list(DexEnum::CV, row))[slot];
  }

  /// The path of the one query the shipped CV table needs.
  static std::string query_path() {
    std::string path = "/latest/dex/pairs/avalancheqel/";
    // Takes the addresses from the feed's own function, so order and repeats match the real
    // request. One path is enough because the shipped table has 9 addresses, fewer than a batch of
    // 30.
    const auto addresses = qel::dex_feed::pair_addresses(*Dex::get_dict(DexEnum::CV));
    for (std::size_t i = 0; i < addresses.size(); ++i) path += (i > 0 ? "," : "") + addresses[i];
    return path;
  }

  /// Lets the stamp run out.
  void let_stamp_expire() { clock_.advance(Dex::kFreshFor); }
};

// One reply serves two rows. Gold in Crystal takes the values as sent, while Crystal in Gold takes
// the inverse price, 1 / 0.5 = 2.0, and the negated change, 4.0 to -4.0. Liquidity is the same
// both ways.
TEST_F(DexFeed, ReplyFillsItsPairDirectlyAndCrosswise) {
  api_.answer(kCrystalGold, pair_reply("QELGOLD", "CRYSTAL", "0.5", 1500.0, std::nullopt, 4.0));
  Dex::update();
  const auto& gold_in_crystal = cv_pair(Token::Gold, 2);
  EXPECT_EQ(gold_in_crystal.price, 0.5);
  EXPECT_EQ(gold_in_crystal.price_change, (qel::PriceChange{{"h24", 4.0}}));
  EXPECT_EQ(gold_in_crystal.liquidity_usd, 1500.0);
  EXPECT_EQ(gold_in_crystal.daily_volume, std::nullopt) << "the reply has no volume";
  const auto& crystal_in_gold = cv_pair(Token::Crystal, 3);
  EXPECT_EQ(crystal_in_gold.price, 2.0);
  EXPECT_EQ(crystal_in_gold.price_change, (qel::PriceChange{{"h24", -4.0}}));
  EXPECT_EQ(crystal_in_gold.liquidity_usd, 1500.0);
  EXPECT_FALSE(cv_pair(Token::Gold, 1).price) << "another pair is left alone";
  // The pair stands in both rows and is asked for twice, all in one query.
  const auto queries = api_.queries();
  // Stops the test before the lines below index the first query.
  ASSERT_EQ(queries.size(), 1U);
  EXPECT_EQ(std::count(queries[0].begin(), queries[0].end(), kCrystalGold), 2);
  EXPECT_EQ(queries[0].size(), 9U);

  // A later fetch without the pair keeps what the last one set; one with it overwrites.
  api_.answer(kCrystalGold, ordered_json::object());  // no longer a usable element
  // Without this the stamp would still be fresh and the update would fetch nothing.
  let_stamp_expire();
  {
    // Catches the warning about the unusable element, which would otherwise go into the test's
    // output.
    const support::CapturedOutput output;
    Dex::update();
  }
  EXPECT_EQ(cv_pair(Token::Gold, 2).price, 0.5);
  // The price is a JSON number here and a text in the first reply; both must be read. Its inverse,
  // 1 / 0.25, gives the 4.0 expected for Crystal below.
  api_.answer(kCrystalGold, pair_reply("QELGOLD", "CRYSTAL", 0.25, 10.0, 3.0));
  let_stamp_expire();
  Dex::update();
  EXPECT_EQ(cv_pair(Token::Gold, 2).price, 0.25) << "a number is read as well as a text";
  EXPECT_EQ(cv_pair(Token::Crystal, 3).price, 4.0);
  EXPECT_EQ(cv_pair(Token::Crystal, 3).daily_volume, 3.0);
}

TEST_F(DexFeed, WholePercentagesStayWholeUnlessTurnedCrosswise) {
  auto reply = pair_reply("QELGOLD", "CRYSTAL", "0.5", 1500.0);
  // Replaces the change map with whole numbers. Their type must survive on the direct side, while
  // the crosswise side becomes floating point, including a negative zero for h1.
  reply["priceChange"] = {{"h1", 0}, {"h24", 4}};
  api_.answer(kCrystalGold, reply);
  Dex::update();
  // The change maps as Python prints them: kept as sent, or multiplied by -1.0.
  EXPECT_NE(cv_pair(Token::Gold, 2).text().find("change={'h1': 0, 'h24': 4}"), std::string::npos)
      << cv_pair(Token::Gold, 2).text();
  EXPECT_NE(cv_pair(Token::Crystal, 3).text().find("change={'h1': -0.0, 'h24': -4.0}"),
            std::string::npos)
      << cv_pair(Token::Crystal, 3).text();
}
TEST_F(DexFeed, StampLastsStrictlyLessThanSixtySeconds) {
  EXPECT_FALSE(Dex::is_current());
  Dex::update();
  EXPECT_TRUE(Dex::is_current());
  // One millisecond short of the limit; the single millisecond added further down reaches exactly
  // 60 s.
  clock_.advance(59'999ms);
  EXPECT_TRUE(Dex::is_current());
  Dex::update();
  EXPECT_EQ(api_.queries().size(), 1U) << "a fresh stamp fetches nothing";
  clock_.advance(1ms);
  EXPECT_FALSE(Dex::is_current()) << "exactly 60 s is stale";
  Dex::update();
  EXPECT_EQ(api_.queries().size(), 2U);
  // Any caller may set the stamp; the market does after its own refresh.
  clock_.advance(Dex::kFreshFor);
  // The stamp has just run out, so without this call the two reads below would have a reason to
  // fetch; the query count shows that they do not.
  Dex::set_current();
  (void)Dex::get();
  (void)Dex::to_json();
  EXPECT_EQ(api_.queries().size(), 2U);
  EXPECT_EQ(Dex::get_list(), std::vector<DexEnum>{DexEnum::CV});
}

// A null list uses up a try but, unlike a failed request, is followed by no wait.
TEST_F(DexFeed, NullPairsAreAskedAgainAtOnce) {
  // Queued replies are used up before the standing answer set below, so the three tries see
  // nothing but null lists.
  for (int i = 0; i < 3; ++i)
    api_.http().enqueue("GET", query_path(), StubReply::json(R"({"pairs": null})"));
  // Would set the price if there were a fourth try, so the missing price below shows that the feed
  // stops at three.
  api_.answer(kCrystalGold, pair_reply("QELGOLD", "CRYSTAL", "0.5"));
  Dex::update();
  EXPECT_EQ(api_.queries().size(), 3U);
  EXPECT_TRUE(clock_.sleeps().empty()) << "no wait after a null reply";
  EXPECT_FALSE(cv_pair(Token::Gold, 2).price) << "three null replies add nothing";
  EXPECT_TRUE(Dex::is_current()) << "the stamp is set even when nothing came";
}

// The 503 is queued once, so the first try fails and the second gets the standing answer. The wait
// is recorded by the test clock and costs no real time.
TEST_F(DexFeed, FailedTryIsReportedAndWaitsOneSecond) {
  api_.http().enqueue("GET", query_path(), StubReply::text("busy", 503));
  api_.answer(kCrystalGold, pair_reply("QELGOLD", "CRYSTAL", "0.5"));
  const support::CapturedOutput output;
  Dex::update();
  EXPECT_EQ(api_.queries().size(), 2U);
  EXPECT_EQ(clock_.sleeps(), (std::vector<support::Clock::Duration>{1s}));
  EXPECT_EQ(cv_pair(Token::Gold, 2).price, 0.5) << "the second try is applied";
  // The failure line goes to standard output together with the reply's body; the error itself goes
  // to standard error.
  EXPECT_EQ(output.out(),
            fmt::format("DEX price query to {} failed (try 1 of 3)\nResponse: busy\n", api_.url()));
  EXPECT_NE(output.err().find("HttpError"), std::string::npos) << output.err();
}

TEST_F(DexFeed, FullTableIsAskedInBatchesOfThirty) {
  // Every CV pair the game has: all slots but the self-pairs and the pairs the game lacks.
  const std::map<Token, std::set<std::size_t>> missing = {
      {Token::HealthVial, {0, 2}},
      {Token::ManaVial, {0}},
      {Token::AntiPoisonPotion, {0, 2, 3}},
      {Token::AntiBlindingPotion, {0, 2, 3}},
      {Token::MagicResistancePotion, {0, 2, 3}},
      {Token::ToughnessPotion, {0, 2, 3}},
      {Token::FullHealthPotion, {0, 2, 3}},
      {Token::FullManaPotion, {0, 2, 3}},
      {Token::SwiftnessPotion, {0, 2, 3}},
      {Token::LesserAtonementCrystal, {0, 1, 2, 3}},
      {Token::GreaterAtonementCrystal, {0, 1, 3}},
  };
  std::vector<qel::test::PairLine> lines;
  int next = 0;
  for (const auto& row : *Dex::get_dict(DexEnum::CV)) {
    // These rows already come with the shipped file put in front below, and rows without pairs
    // have nothing to ask for.
    if (!row.pairs || row.token == Token::WJewel || row.token == Token::Crystal ||
        row.token == Token::Gold || row.token == Token::LesserAtonementCrystal) {
      continue;  // rows of the shipped file
    }
    // A dash marks a slot without a pair; the loop below overwrites those that have one.
    qel::test::PairLine line{"CV", std::string(row.token.name()), {"-", "-", "-", "-"}};
    for (std::size_t slot = 0; slot < 4; ++slot) {
      const auto gap = missing.find(row.token);
      if (gap == missing.end() || gap->second.count(slot) == 0) {
        // The counter rises before use, so the first address ends in d0001 and each made-up
        // address is different. The distinct count below depends on that.
        line.slots[slot] = fmt::format("0x{:040x}", 0xd0000 + ++next);  // made up for the test
      }
    }
    lines.push_back(line);
  }
  // Cuts the header and its newline from the generated part, so the joined file has one header,
  // the shipped one.
  write_pairs(qel::test::shipped_pair_file() +
              qel::test::pair_file(lines).substr(qel::test::kPairHeader.size() + 1));
  Dex::update();
  const auto queries = api_.queries();
  std::vector<std::size_t> sizes;
  std::set<std::string> distinct;
  for (const auto& query : queries) {
    sizes.push_back(query.size());
    distinct.insert(query.begin(), query.end());
  }
  // Nine full batches and a rest of 4 make 274 addresses, 3 more than the 271 distinct ones.
  // Repeats are therefore sent again and not removed before batching.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{30, 30, 30, 30, 30, 30, 30, 30, 30, 4}));
  EXPECT_EQ(distinct.size(), 271U);
  EXPECT_EQ(queries.front().front(), "0xcf329b34049033de26e4449aebcb41f1992724d3");
  EXPECT_EQ(queries.front()[1], kWJewelCrystal) << "letter case kept as the table gives it";
}

TEST_F(DexFeed, UnusableRepliesLeaveThePricesAlone) {
  // Sets known prices first, so that the cases below can show that nothing was overwritten.
  api_.answer(kCrystalGold, pair_reply("QELGOLD", "CRYSTAL", "0.5", 100.0, 20.0, 4.0));
  Dex::update();
  // Looks at both rows of the pair, since a reply applied halfway could change one and not the
  // other.
  const auto expect_unchanged = [&](const std::string& label) {
    EXPECT_EQ(cv_pair(Token::Gold, 2).price, 0.5) << label;
    EXPECT_EQ(cv_pair(Token::Gold, 2).liquidity_usd, 100.0) << label;
    EXPECT_EQ(cv_pair(Token::Gold, 2).daily_volume, 20.0) << label;
    EXPECT_EQ(cv_pair(Token::Crystal, 3).price, 2.0) << label;
    EXPECT_EQ(cv_pair(Token::Crystal, 3).price_change, (qel::PriceChange{{"h24", -4.0}})) << label;
  };

  // Replies of the whole query: each try fails and is printed.
  std::string deep(300, '[');
  // Closes all the brackets, so the text is well formed and its depth is the one thing wrong with
  // it.
  deep += std::string(300, ']');
  const std::vector<std::pair<std::string, StubReply>> replies = {
      {"not JSON", StubReply::html("<html>down</html>")},
      {"no pairs member", StubReply::json(R"({"schemaVersion": "1.0.0"})")},
      {"pairs is no list", StubReply::json(R"({"pairs": 5})")},
      {"a list at the top", StubReply::json("[]")},
      {"nested too deep", StubReply::json(R"({"pairs": )" + deep + "}")},
      {"cut short", StubReply::json(R"({"pairs": [{"baseToken": )")},
  };
  for (const auto& [label, reply] : replies) {
    api_.http().on("GET", query_path(), reply);
    // The stamp is set even after a failed update, so each case has to let it run out before the
    // next fetch.
    let_stamp_expire();
    const support::CapturedOutput output;
    Dex::update();
    // The third failure line shows that a reply unusable as a whole is tried again up to the
    // limit.
    EXPECT_NE(output.out().find("failed (try 3 of 3)"), std::string::npos) << label;
    expect_unchanged(label);
  }

  // Elements that cannot be applied: each is skipped with a warning.
  const auto element = [](const char* patch) {
    // Price, liquidity, volume and change all differ from the values set at the start, so a partly
    // applied element would show.
    ordered_json base = pair_reply("QELGOLD", "CRYSTAL", "8", 1.0, 1.0, 9.0);
    // In a merge patch, null removes the member, so the null cases test a missing member. Nested
    // maps are merged, not replaced.
    base.merge_patch(ordered_json::parse(patch));
    return base;
  };
  // A price given as text is converted before its range is checked, which is why "0" is reported
  // as 0.0 and "inf" counts as a number but is still refused.
  const std::vector<std::tuple<std::string, ordered_json, std::string>> elements = {
      {"no price", element(R"({"priceNative": null})"), "no \"priceNative\""},
      {"price text", element(R"({"priceNative": "eight"})"), "\"priceNative\" is no number"},
      {"zero price", element(R"({"priceNative": "0"})"), "\"priceNative\" 0.0 is not above 0"},
      {"negative price", element(R"({"priceNative": "-2"})"),
       "\"priceNative\" -2.0 is not above 0"},
      {"infinite price", element(R"({"priceNative": "inf"})"),
       "\"priceNative\" inf is not above 0"},
      {"no changes", element(R"({"priceChange": null})"), "no \"priceChange\" map"},
      {"change text", element(R"({"priceChange": {"h24": "up"}})"),
       "\"priceChange\".\"h24\" is no number"},
      {"liquidity text", element(R"({"liquidity": {"usd": "lots"}})"),
       "\"liquidity\".\"usd\" is no number"},
      {"volume no map", element(R"({"volume": 7})"), "\"volume\" is no map"},
      {"no base", element(R"({"baseToken": null})"), "no \"baseToken\".\"symbol\" text"},
      {"quote symbol number", element(R"({"quoteToken": {"symbol": 3}})"),
       "no \"quoteToken\".\"symbol\" text"},
      {"no map", ordered_json("QELGOLD"), "a pair that is no map"},
  };
  for (const auto& [label, reply, problem] : elements) {
    api_.http().on("GET", query_path(), StubReply::json(ordered_json{{"pairs", {reply}}}.dump()));
    let_stamp_expire();
    const support::CapturedOutput output;
    Dex::update();
    // The output must be this one line: a bad element is skipped with a warning and does not make
    // the try fail or repeat.
    EXPECT_EQ(output.out(), "Warning: DEX pair reply skipped: " + problem + "\n") << label;
    expect_unchanged(label);
  }

  // A skipped element does not stop the ones after it.
  api_.http().on(
      "GET", query_path(),
      StubReply::json(ordered_json{
          {"pairs", {element(R"({"priceNative": "x"})"), pair_reply("QELGOLD", "CRYSTAL", "0.8")}}}
                          .dump()));
  // Comes last because the good element changes the price that the earlier cases expect to find
  // unchanged.
  let_stamp_expire();
  {
    const support::CapturedOutput output;
    Dex::update();
  }
  EXPECT_EQ(cv_pair(Token::Gold, 2).price, 0.8);
}

TEST_F(DexFeed, UnreachableOrStalledServiceIsTriedThreeTimes) {
  // The first pass uses a port that refuses connections, the second a stub that accepts the
  // request and does not answer.
  for (const bool stalled : {false, true}) {
    // Declared outside the branch so that the port stays reserved until the pass ends.
    std::optional<::test::RefusingPort> refusing;
    std::string base = api_.url();
    if (stalled) {
      api_.http().stall("GET", query_path());
    } else {
      refusing.emplace();
      base = refusing->url("");
    }
    // Shortens the time-out to 0.2 s and points the feed at this pass's address. The data
    // directory is given again so that the pair table is still found.
    const support::ScopedSettings settings(support::Settings(qel::test::dex_settings(
        base, {{"data_dir", data_.root().string()}, {"timeouts", {{"dex_price", 0.2}}}})));
    let_stamp_expire();
    // The clock and the stub keep their records across both passes, so the checks below use
    // differences.
    const auto sleeps_before = clock_.sleeps().size();
    const auto queries_before = api_.queries().size();
    const support::CapturedOutput output;
    // Measures real time, because the network time-out does not run on the test clock.
    const auto started = std::chrono::steady_clock::now();
    Dex::update();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(output.out().find("failed (try 3 of 3)\nResponse: none"), std::string::npos)
        << output.out();
    // Three tries have two gaps between them; a third wait would mean sleeping after the last try.
    EXPECT_EQ(clock_.sleeps().size() - sleeps_before, 2U) << "a wait between tries only";
    if (stalled) {
      // The stub never answers: each try ended on the setting's time-out, as the traces say,
      // and not on the 10 s default (a bound that holds under load).
      EXPECT_EQ(api_.queries().size() - queries_before, 3U);
      EXPECT_EQ(test_rig::occurrences(output.err(), "timed out after 200 ms"), 3U) << output.err();
      // Three tries at 0.2 s take about 0.6 s and at the default about 30 s, so 20 s tells them
      // apart with room for a slow machine.
      EXPECT_LT(took, 20s);
    }
    // A failed update still sets the stamp, so a service that is down is not asked again on each
    // call.
    EXPECT_TRUE(Dex::is_current());
    EXPECT_FALSE(cv_pair(Token::Gold, 2).price);
  }
}

}  // namespace
