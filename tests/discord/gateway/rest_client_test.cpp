// The REST calls against a local stand-in: what each sends, refusals, look-ups that find nobody,
// per-route rate limits and 429 retries on the test clock.

#include "discord/gateway/rest_client.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "discord/gateway/rate_limits.hpp"
#include "rig/http_stub.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"

namespace {

using namespace std::chrono_literals;
using qel::discord::gateway::DiscordHttpError;
using qel::discord::gateway::RestClient;
using qel::discord::gateway::route_key;
using test::StubReply;

// Drives the REST client against an HTTP stub that records requests and plays back prepared
// replies, with a manual clock that records each sleep. A test prepares the replies, makes its
// calls, then reads the stub's requests and the clock's sleeps, so a wait of a minute is checked
// without passing. Limits are remembered between calls, so a test about them has to make its calls
// through one client. The route key cases at the end need neither stub nor clock and pin the form
// of route name that the error texts also show.
constexpr const char* kRestToken = "rest-token-never-shown";

// GoogleTest builds a new fixture for each test, so replies, recorded requests and sleeps never
// carry over from one test to the next.
class Rest : public testing::Test {
 protected:
  // Builds a new client at each call, with no limits remembered yet. It works with the fixture's
  // stub and clock, so it must not outlive the test. The base address ends in a slash, and the
  // recorded paths still have just one after "/api".
  RestClient client() {
    return RestClient(stub.url("/api/"), support::Secret(std::string(kRestToken)), 5s, clock);
  }

  test::HttpStub stub;
  support::ManualClock clock;
};

TEST_F(Rest, EachCallSendsItsMethodPathAndBody) {
  // One reply serves the whole table: calls that return an id must read "77" from it, and the
  // others have to cope with a body they do not need.
  stub.fallback([](const test::RecordedRequest&) { return StubReply::json(R"({"id": "77"})"); });
  auto rest = client();
  qel::discord::Embed card;
  card.title = "Hero 5";
  // the call, method, path, JSON body (null for none)
  const std::vector<std::tuple<std::function<void()>, std::string, std::string, nlohmann::json>>
      cases = {
          {[&] {
             rest.sync_commands("800", nlohmann::json::array({{{"name", "alert"}}}));
           },
           "PUT", "/api/applications/800/commands", nlohmann::json::array({{{"name", "alert"}}})},
          {[&] { rest.reply_to_interaction("31", "tok_en-1.x", "done", true); },
           "POST",
           "/api/interactions/31/tok_en-1.x/callback",
           {{"type", 4}, {"data", {{"content", "done"}, {"flags", 64}}}}},
          {[&] { EXPECT_EQ(rest.send_followup("800", "tok", "later", true), "77"); },
           "POST",
           "/api/webhooks/800/tok",
           {{"content", "later"}, {"flags", 64}}},
          {[&] { rest.delete_followup("800", "tok", "77"); }, "DELETE",
           "/api/webhooks/800/tok/messages/77", nullptr},
          {[&] { EXPECT_EQ(rest.open_dm("42"), "77"); },
           "POST",
           "/api/users/@me/channels",
           {{"recipient_id", "42"}}},
          {[&] { (void)rest.send_message("55", "hi", card); },
           "POST",
           "/api/channels/55/messages",
           {{"content", "hi"},
            {"embeds",
             {{{"title", "Hero 5"}, {"color", 0}, {"fields", nlohmann::json::array()}}}}}},
          {[&] { (void)rest.send_message("55", "plain"); },
           "POST",
           "/api/channels/55/messages",
           {{"content", "plain"}}},
          {[&] { rest.delete_message("55", "66"); }, "DELETE", "/api/channels/55/messages/66",
           nullptr},
          {[&] { rest.set_own_nickname("111", "PELK Alert Bot"); },
           "PATCH",
           "/api/guilds/111/members/@me",
           {{"nick", "PELK Alert Bot"}}},
      };
  for (const auto& [action, method, path, body] : cases) {
    // Cleared before each action, so that requests[0] belongs to this case and the count of one
    // shows that the call sent nothing extra.
    stub.clear_requests();
    action();
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 1U) << path;
    EXPECT_EQ(requests[0].method, method);
    EXPECT_EQ(requests[0].path, path);
    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bot ") + kRestToken) << path;
    // A null in the table stands for no body at all: the client must send nothing, not the JSON
    // text "null".
    if (body.is_null()) {
      EXPECT_EQ(requests[0].body, "") << path;
    } else {
      EXPECT_EQ(nlohmann::json::parse(requests[0].body), body) << path;
      EXPECT_EQ(requests[0].header("Content-Type"), "application/json") << path;
    }
  }
  // A follow-up waits for its message, so that it can be deleted later.
  stub.clear_requests();
  (void)rest.send_followup("800", "tok", "later", false);
  // The recorded path leaves out the query, which is why the table matches "/api/webhooks/800/tok"
  // and the parameter is checked by itself here.
  EXPECT_EQ(stub.requests()[0].param("wait"), "true");
}

TEST_F(Rest, UserLookUpFindsOrGivesNone) {
  // A discriminator of "0" leaves the bare name, "ann"; any other, as with 1234 below, is
  // appended: "bob#1234".
  stub.on("GET", "/api/users/42",
          StubReply::json(R"({"id": "42", "username": "ann", "discriminator": "0"})"));
  stub.on("GET", "/api/users/43",
          StubReply::json(R"({"id": "43", "username": "bob", "discriminator": "1234"})"));
  // For a look-up, a 404 is an answer: it comes back as an empty optional, where other refusals
  // throw DiscordHttpError.
  stub.on("GET", "/api/users/44",
          StubReply::json(R"({"message": "Unknown User", "code": 10013})", 404));
  auto rest = client();
  EXPECT_EQ(rest.get_user("42")->text(), "ann");
  EXPECT_EQ(rest.get_user("43")->text(), "bob#1234");
  EXPECT_FALSE(rest.get_user("44").has_value());
}

TEST_F(Rest, RefusalsNameTheRouteAndDiscordsCodeButNoToken) {
  stub.on(
      "POST", "/api/webhooks/800/secret-interaction-token",
      StubReply::json(R"({"message": "Cannot send messages to this user", "code": 50007})", 403));
  auto rest = client();
  try {
    (void)rest.send_followup("800", "secret-interaction-token", "x", false);
    // Without this line a call that returned normally would skip the catch block and the test
    // would pass with nothing checked.
    FAIL() << "nothing thrown";
  } catch (const DiscordHttpError& error) {
    const std::string text = error.what();
    EXPECT_TRUE(error.forbidden());
    EXPECT_EQ(error.code(), 50007);
    // The whole text is compared, so it also proves that the interaction token, part of the real
    // path, was replaced by ":token" while the webhook id 800 stayed.
    EXPECT_EQ(text,
              "Discord refused POST /webhooks/800/:token: 403 Cannot send messages to this user "
              "(code 50007)");
    EXPECT_EQ(text.find(kRestToken), std::string::npos);
  }
}

TEST_F(Rest, IdsThatAreNotNumbersNeverReachAPath) {
  auto rest = client();
  // In turn: an id that would climb to another path, an empty one, one with a trailing space and a
  // token with a slash in it. The third would travel in the body, not the path, and is refused
  // just the same.
  const std::vector<std::function<void()>> cases = {
      [&] { (void)rest.get_user("../guilds/1"); },
      [&] { rest.delete_message("55", ""); },
      [&] { (void)rest.open_dm("42 "); },
      [&] { rest.reply_to_interaction("31", "a/b", "x", true); },
  };
  for (const auto& action : cases) EXPECT_THROW(action(), support::ValueError);
  // No request at all was recorded, so the check comes before sending and not from a refusal by
  // the server.
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(Rest, A429IsWaitedOutForItsRetryAfterAndTriedAgain) {
  // A queued reply is used up once, before the standing one set below: the first DELETE gets the
  // 429, the second the 204.
  stub.enqueue("DELETE", "/api/channels/55/messages/66",
               StubReply::json(R"({"message": "You are being rate limited.", "retry_after": 1.5,
                                   "global": false})",
                               429));
  stub.on("DELETE", "/api/channels/55/messages/66", StubReply::text("", 204));
  auto rest = client();
  rest.delete_message("55", "66");
  EXPECT_EQ(stub.requests().size(), 2U);
  // Exactly one sleep, and of the 1.5 s in the reply, not a default of the client's own.
  EXPECT_EQ(clock.sleeps(), (std::vector<support::Clock::Duration>{1500ms}));
}

TEST_F(Rest, RateLimitingThatLastsGivesUpWithAClearError) {
  // A standing reply, so each retry meets the same 429. Its body has no "code", which is why the
  // error text ends in "code 0".
  stub.on("GET", "/api/users/@me/guilds",
          StubReply::json(R"({"message": "rate limited", "retry_after": 0.25})", 429));
  auto rest = client();
  const auto message = test_rig::thrown_message<DiscordHttpError>([&] { (void)rest.own_guilds(); });
  EXPECT_EQ(message, "Discord refused GET /users/@me/guilds: 429 rate limited (code 0)");
  EXPECT_EQ(stub.requests().size(), 3U);  // bounded tries
}

TEST_F(Rest, AnExhaustedRouteWaitsForItsResetButOtherRoutesDoNot) {
  // The reply is a success that uses up the route's budget, so the first call must succeed and
  // only the next one on this route has to wait.
  stub.on("DELETE", "/api/channels/55/messages/66",
          StubReply::text("", 204)
              .with_header("X-RateLimit-Remaining", "0")
              .with_header("X-RateLimit-Reset-After", "2.5"));
  stub.on("DELETE", "/api/channels/56/messages/66", StubReply::text("", 204));
  auto rest = client();
  rest.delete_message("55", "66");
  rest.delete_message("56", "66");  // another channel: its own budget
  EXPECT_TRUE(clock.sleeps().empty());
  // The manual clock has not moved since the first reply, so the full 2.5 s are still due and are
  // slept before this request goes out.
  rest.delete_message("55", "66");
  EXPECT_EQ(clock.sleeps(), (std::vector<support::Clock::Duration>{2500ms}));
}

// Waits a peer names beyond a minute are never sat out in the event loop: the call fails, its
// route stays closed for its own calls only.
TEST_F(Rest, WaitsBeyondAMinuteFailTheCallInsteadOfSleeping) {
  const StubReply exhausted = StubReply::text("", 204)
                                  .with_header("X-RateLimit-Remaining", "0")
                                  .with_header("X-RateLimit-Reset-After", "1e9");
  // what the first reply on the route says, whether a second call may wait for it
  const std::vector<std::tuple<std::string, StubReply, bool>> cases = {
      {"bucket reset of 1e9 s", exhausted, false},
      {"bucket reset of 61 s",
       StubReply::text("", 204)
           .with_header("X-RateLimit-Remaining", "0")
           .with_header("X-RateLimit-Reset-After", "61"),
       false},
      {"bucket reset of 60 s",
       StubReply::text("", 204)
           .with_header("X-RateLimit-Remaining", "0")
           .with_header("X-RateLimit-Reset-After", "60"),
       true},
  };
  // Each case has its own stub, clock and client, since a route closed by one case would otherwise
  // fail the first call of the next.
  for (const auto& [name, first, waits] : cases) {
    test::HttpStub local;
    support::ManualClock local_clock;
    RestClient rest(local.url("/api/"), support::Secret(std::string(kRestToken)), 5s, local_clock);
    // Only the first reply carries the limit; the standing 204 lets the second call of the 60 s
    // case through once it has waited.
    local.enqueue("DELETE", "/api/channels/55/messages/66", first);
    local.on("DELETE", "/api/channels/55/messages/66", StubReply::text("", 204));
    local.on("DELETE", "/api/channels/56/messages/66", StubReply::text("", 204));
    rest.delete_message("55", "66");
    // The bound is inclusive: 60 s is still slept, 61 s already fails the call.
    if (waits) {
      rest.delete_message("55", "66");
      EXPECT_EQ(local_clock.sleeps(), (std::vector<support::Clock::Duration>{60s})) << name;
      continue;
    }
    const auto message =
        test_rig::thrown_message<DiscordHttpError>([&] { rest.delete_message("55", "66"); });
    EXPECT_NE(message.find("DELETE /channels/55/messages/:id: rate limited for"), std::string::npos)
        << name << ": " << message;
    // The count stays at one because the client refuses from what it remembers of the first reply,
    // without asking the server again.
    EXPECT_EQ(local.requests().size(), 1U) << name << ": the refused call went out";
    rest.delete_message("56", "66");  // another route goes on
    EXPECT_EQ(local.requests().size(), 2U) << name;
    EXPECT_TRUE(local_clock.sleeps().empty()) << name;
  }
}

TEST_F(Rest, A429WithARetryBeyondAMinuteIsAnErrorAtOnce) {
  // the reply's JSON body, its Retry-After header (empty for none)
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {R"({"message": "slow down", "retry_after": 1e9})", ""},
      {R"({"message": "slow down", "retry_after": 1e9, "global": true})", ""},
      {R"({"message": "slow down"})", "1000000000"},
  };
  // The delay comes from the body in the first two cases and from the header alone in the third,
  // so both sources must be held to the limit.
  for (const auto& [body, header] : cases) {
    test::HttpStub local;
    support::ManualClock local_clock;
    RestClient rest(local.url("/api/"), support::Secret(std::string(kRestToken)), 5s, local_clock);
    StubReply reply = StubReply::json(body, 429);
    if (!header.empty()) reply.with_header("Retry-After", header);
    // A standing 429: had the client tried again, the count below would exceed one.
    local.on("GET", "/api/users/@me/guilds", reply);
    local.on("GET", "/api/users/42", StubReply::json(R"({"id": "42", "username": "ann"})"));
    EXPECT_THROW((void)rest.own_guilds(), DiscordHttpError) << body;
    EXPECT_EQ(local.requests().size(), 1U) << body;
    EXPECT_TRUE(local_clock.sleeps().empty()) << body;
    // The second case marks its limit as global. Even so, a call on another route must go through
    // at once, or one absurd reply would stop the whole client.
    EXPECT_TRUE(rest.get_user("42").has_value()) << body << ": a global pause of 1e9 s was kept";
  }
}

// Channel, guild and webhook ids stay in the key, so channels 55 and 56 have separate budgets,
// while messages 66 and 67 of channel 55 would share one. User, message and interaction ids become
// ":id", tokens become ":token", and the query is dropped. "@me" is not an id and stays as it is.
TEST(RouteKeys, KeepMajorIdsAndHideTheRest) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"DELETE", "/channels/55/messages/66", "DELETE /channels/55/messages/:id"},
      {"POST", "/interactions/31/abc.def/callback", "POST /interactions/:id/:token/callback"},
      {"POST", "/webhooks/800/abc?wait=true", "POST /webhooks/800/:token"},
      {"DELETE", "/webhooks/800/abc/messages/9", "DELETE /webhooks/800/:token/messages/:id"},
      {"GET", "/users/42", "GET /users/:id"},
      {"PATCH", "/guilds/111/members/@me", "PATCH /guilds/111/members/@me"},
      {"GET", "/", "GET /"},
  };
  for (const auto& [method, path, key] : cases) EXPECT_EQ(route_key(method, path), key) << path;
}

}  // namespace
