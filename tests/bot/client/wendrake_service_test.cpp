/*
 * Exercises the client's requests to the web service against a local stub: signing in, fetching
 * the wallet key and the configuration, and posting errors and quest results. A test puts a
 * prepared reply on a route, makes a client for the stub's address, and then checks the returned
 * value, the requests the stub recorded, or both. An error text sent by the service comes back as
 * a ServiceRefusal value, while an unreadable reply or none at all is thrown as an exception. The
 * last test needs no stub and covers the choice and checking of the base address in the settings.
 */
#include "bot/client/wendrake_service.hpp"

#include <gtest/gtest.h>

#include "bot/client/client_fixture.hpp"
#include "eth/uint256.hpp"
#include "rig/thrown_message.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using client_test::kPassword;
using client_test::kUser;
using client_test::kVersion;
using qel::client::ServiceConfiguration;
using qel::client::ServiceRefusal;
using qel::client::WendrakeService;
using test::StubReply;

// Each request's bound: ample for a stub on this machine under a sanitizer and load, and
// what a stalled request costs.
constexpr auto kServiceTimeout = 3s;

class WendrakeServiceTest : public ::testing::Test {
 protected:
  // Makes a new client on each call, so the rows of a table share the stub but no client state.
  [[nodiscard]] WendrakeService service(std::string password = std::string(kPassword)) const {
    return WendrakeService(service_.base_url(), std::string(kUser),
                           support::Secret(std::move(password)), std::string(kVersion),
                           kServiceTimeout);
  }
  // Joins method and path, as in "GET /wendrake/key/", so that one comparison covers which
  // requests came, how many and in what order.
  [[nodiscard]] std::vector<std::string> routes() const {
    std::vector<std::string> seen;
    for (const auto& request : service_.stub().requests()) {
      seen.push_back(request.method + " " + request.path);
    }
    return seen;
  }

  client_test::ServiceStub service_;
  support::CapturedOutput output_;
};

TEST_F(WendrakeServiceTest, TheWalletKeyIsFetchedAfterTheFormSignIn) {
  service_.page("GET", "/wendrake/key/", StubReply::json(R"({"key": "the-wallet-key"})"));
  auto client = service();
  ASSERT_TRUE(client.sign_in());
  const auto answer = client.fetch_wallet_key();
  ASSERT_TRUE(std::holds_alternative<support::Secret>(answer));
  EXPECT_EQ(std::get<support::Secret>(answer).reveal(), "the-wallet-key");
  // Signing in accounts for the first three requests and the key for the fourth. The full list is
  // compared, so an extra or repeated request fails too.
  EXPECT_EQ(routes(), (std::vector<std::string>{"GET /accounts/login/", "POST /accounts/login/",
                                                "GET /", "GET /wendrake/key/"}));
  // The key is handed to the caller only; the captured output must not show it.
  EXPECT_EQ(output_.out().find("the-wallet-key"), std::string::npos);
}

TEST_F(WendrakeServiceTest, KeyRepliesAreTheKeyOrTheServicesErrorText) {
  // A row without a key expects a refusal. An error wins even when a key stands beside it, and an
  // error that is not a text is passed on as its JSON, as with the code 3 row. names_password()
  // depends on the exact wording: "Invalid Username/Password" counts, "wrong password" does not.
  const struct {
    StubReply reply;
    std::optional<std::string> key;
    std::optional<std::string> refusal;
    bool names_password = false;
  } cases[] = {
      {StubReply::json(R"({"error": "Invalid Username/Password"})"),
       {},
       "Invalid Username/Password",
       true},
      {StubReply::json(R"({"error": "Subscription expired", "key": "k"})"),
       {},
       "Subscription expired",
       false},
      {StubReply::json(R"({"error": "wrong password"})"), {}, "wrong password", false},  // case
      // An empty or null error is none, as the service's own truth test reads it.
      {StubReply::json(R"({"error": "", "key": "k1"})"), "k1", {}},
      {StubReply::json(R"({"error": null, "key": "k2"})"), "k2", {}},
      {StubReply::json(R"({"error": {"code": 3}})"), {}, R"({"code": 3})", false},
  };
  for (const auto& [reply, key, refusal, names_password] : cases) {
    // Set again on each turn, so this row's client is answered with this row's reply.
    service_.page("GET", "/wendrake/key/", reply);
    auto client = service();
    const auto answer = client.fetch_wallet_key();
    if (key) {
      ASSERT_TRUE(std::holds_alternative<support::Secret>(answer)) << reply.body;
      EXPECT_EQ(std::get<support::Secret>(answer).reveal(), *key);
    } else {
      ASSERT_TRUE(std::holds_alternative<ServiceRefusal>(answer)) << reply.body;
      EXPECT_EQ(std::get<ServiceRefusal>(answer).text, *refusal);
      EXPECT_EQ(std::get<ServiceRefusal>(answer).names_password(), names_password);
    }
  }
}

TEST_F(WendrakeServiceTest, UnreadableKeyRepliesAreValueErrorsNamingTheRequest) {
  // Three kinds of unreadable reply: an object without a usable text, where the number 12 as a key
  // counts as none; a body that is not JSON; and JSON that is not an object. The last two put the
  // status into the message, which tells a gateway's 502 page from a malformed 200 reply.
  const struct {
    StubReply reply;
    std::string expected;
  } cases[] = {
      {StubReply::json("{}"), "wendrake/key/ holds neither an \"error\" nor a \"key\" text"},
      {StubReply::json(R"({"key": 12})"), "holds neither"},
      {StubReply::html("<h1>Bad gateway</h1>", 502), "wendrake/key/ (status 502) is not JSON"},
      {StubReply::json(R"(["key"])"), "wendrake/key/ (status 200) is not a JSON object"},
  };
  for (const auto& [reply, expected] : cases) {
    service_.page("GET", "/wendrake/key/", reply);
    auto client = service();
    const std::string message = test_rig::thrown_message([&] { (void)client.fetch_wallet_key(); });
    EXPECT_NE(message.find(expected), std::string::npos) << message;
  }
}

TEST_F(WendrakeServiceTest, NoReplyAfterBothTriesIsAConnectionError) {
  // The stub leaves the request unanswered, so each try runs until the client's own timeout of 3
  // seconds and the two together take about 6.
  service_.stub().stall("GET", "/wendrake/key/");
  auto client = service();
  const std::string message =
      test_rig::thrown_message<support::ConnectionError>([&] { (void)client.fetch_wallet_key(); });
  EXPECT_NE(message.find("No reply from " + service_.stub().url("") + " to wendrake/key/"),
            std::string::npos)
      << message;
  // Exactly two: one would mean no second try, three that the client goes on too long.
  EXPECT_EQ(service_.requests("GET", "/wendrake/key/").size(), 2U);
}

TEST_F(WendrakeServiceTest, TheConfigurationIsAskedForByVersionAndKeptWhole) {
  const std::string path = "/wendrake/config/" + std::string(kVersion) + "/";
  // The pause may be a flag or a text for one, and a missing pause means not paused. In the last
  // row the paused column is not looked at, because a refusal carries no configuration.
  const struct {
    std::string body;
    bool paused;
    std::optional<std::string> refusal;
  } cases[] = {
      {R"({"sleep": 90, "wallets": {"0xA": {}}, "QuestBot": {"enabled": true}})", false, {}},
      {R"({"pause": true, "sleep": 5})", true, {}},
      {R"({"pause": false})", false, {}},
      {R"({"pause": "False"})", false, {}},  // a text "False" never pauses
      {R"({"pause": "true"})", true, {}},
      // The error wins over the pause.
      {R"({"pause": true, "error": "Client version too old"})", false, "Client version too old"},
  };
  for (const auto& [body, paused, refusal] : cases) {
    service_.page("GET", path, StubReply::json(body));
    auto client = service();
    const auto answer = client.fetch_configuration();
    if (refusal) {
      ASSERT_TRUE(std::holds_alternative<ServiceRefusal>(answer)) << body;
      EXPECT_EQ(std::get<ServiceRefusal>(answer).text, *refusal);
      // A refused answer holds no ServiceConfiguration, so the checks below do not apply to it.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ServiceConfiguration>(answer)) << body;
    const auto& configuration = std::get<ServiceConfiguration>(answer);
    EXPECT_EQ(configuration.paused, paused) << body;
    EXPECT_EQ(configuration.tree, nlohmann::ordered_json::parse(body));
    // Guards the order of the keys. The first row starts with "sleep"; a map sorted by key would
    // start with "QuestBot", since capitals sort before small letters.
    EXPECT_EQ(configuration.tree.begin().key(), nlohmann::ordered_json::parse(body).begin().key());
  }
  // One request for each of the six rows, so neither a pause nor a refusal makes the client ask
  // again.
  EXPECT_EQ(service_.requests("GET", path).size(), std::size(cases));
}

TEST_F(WendrakeServiceTest, APauseThatIsNoFlagIsAValueError) {
  service_.page("GET", "/wendrake/config/" + std::string(kVersion) + "/",
                StubReply::json(R"({"pause": "maybe"})"));
  auto client = service();
  // The message quotes the value as JSON, with its quotation marks, so a text can be told from a
  // bare word or number.
  EXPECT_NE(test_rig::thrown_message([&] {
              (void)client.fetch_configuration();
            }).find(R"(The service's "pause" is not a flag: "maybe")"),
            std::string::npos);
}

TEST_F(WendrakeServiceTest, AnErrorIsPostedWithItsFourFieldsAndTheCsrfToken) {
  service_.page("POST", "/wendrake/logs/", StubReply::text("ok"));
  auto client = service();
  // The caller gives only the type and the message; the client adds the level, the user and the
  // token. The line breaks in the message must come through the form encoding unchanged.
  EXPECT_TRUE(client.post_error("ConnectionError", "ConnectionError: gone\n#0 f at a.cpp:1\n"));
  const auto posts = service_.requests("POST", "/wendrake/logs/");
  ASSERT_EQ(posts.size(), 1U);
  // Compares the fields as a sequence of pairs, so a further field or a different order fails as
  // well.
  EXPECT_EQ(posts[0].form, (test::Pairs{{"level", "exception"},
                                        {"type", "ConnectionError"},
                                        {"msg", "ConnectionError: gone\n#0 f at a.cpp:1\n"},
                                        {"user", "alice"},
                                        {"csrfmiddlewaretoken", "tok123"}}));
}

TEST_F(WendrakeServiceTest, QuestResultsArePostedAsOneFieldHoldingTheListAndOnly200Counts) {
  qel::quests::QuestResult first(eth::uint256(7));
  first.quest_name = "Fishing";
  first.stamina_spent = 5;
  first.rewards().set("Gold", 12.5);
  // This id is 2 to the power 128, too large for a 64-bit integer. It must still reach the service
  // as a plain run of digits, neither rounded nor in exponent form.
  qel::quests::QuestResult second(
      eth::uint256_from_decimal("340282366920938463463374607431768211456"));
  const std::vector<qel::quests::QuestResult> results{first, second};

  // 201 is a success in HTTP terms but is not accepted here: anything other than 200 counts as not
  // stored.
  const struct {
    int status;
    bool accepted;
  } cases[] = {{200, true}, {201, false}, {500, false}};
  for (const auto& [status, accepted] : cases) {
    // The stub keeps its requests across the loop, so without this the second row would find two
    // posts instead of one.
    service_.stub().clear_requests();
    service_.page("POST", "/oracle/quest/", StubReply::text("stored", status));
    auto client = service();
    EXPECT_EQ(client.post_quest_results(results), accepted) << status;
    const auto posts = service_.requests("POST", "/oracle/quest/");
    ASSERT_EQ(posts.size(), 1U);
    // An ASSERT, because the lines below index into the form.
    ASSERT_EQ(posts[0].form.size(), 2U);  // "rewards" and the CSRF token
    EXPECT_EQ(posts[0].form[0].first, "rewards");
    const std::string& rewards = posts[0].form[0].second;
    // The first 40 characters end just after "stamina_spent", which fixes the list wrapper, the
    // order of the first two keys and the blank after each colon and comma.
    EXPECT_EQ(rewards.substr(0, 40), R"({"list": [{"hero_id": 7, "stamina_spent")");
    EXPECT_NE(rewards.find(R"("quest_name": "Fishing")"), std::string::npos) << rewards;
    // Spans the end of the first result and the start of the second, so it shows that the rewards
    // come last in a result and that the large id is written without quotation marks.
    EXPECT_NE(rewards.find(R"("rewards": {"Gold": 12.5}}, {"hero_id": )"
                           R"(340282366920938463463374607431768211456, )"),
              std::string::npos)
        << rewards;
    EXPECT_EQ(nlohmann::ordered_json::parse(rewards).at("list").size(), 2U);
  }
}

TEST_F(WendrakeServiceTest, TheVersionMustBeAnIdentifierBeforeItGoesIntoAPath) {
  // The constructor itself refuses, before any request. The version becomes a path segment, and
  // "../admin" would lead from the configuration route to another one.
  EXPECT_NE(test_rig::thrown_message([&] {
              WendrakeService bad(service_.base_url(), "alice", support::Secret(std::string("pw")),
                                  "../admin", kServiceTimeout);
            }).find("40 lowercase hexadecimal digits"),
            std::string::npos);
}

TEST(ServiceBaseUrl, TheSettingsGiveTheAddressAndLocalPicksTheDevelopmentOne) {
  const auto settings = support::Settings::from_text(
      R"({"service": {"base_url": "https://svc.example/", "local_url": "http://127.0.0.1:8000/"}})");
  EXPECT_EQ(qel::client::service_base_url(settings, false), "https://svc.example/");
  // Plain http is accepted for the local address, while the same scheme is refused for the base
  // address in the rows below.
  EXPECT_EQ(qel::client::service_base_url(settings, true), "http://127.0.0.1:8000/");

  // The first two rows lack the setting that is asked for. The second has a valid base address but
  // asks for the local one, so there is no falling back from one to the other. The rest have an
  // address of the wrong form: the scheme, or the final slash.
  const struct {
    std::string settings;
    bool local;
    std::string expected;
  } refused[] = {
      {R"({"service": {}})", false, "service.base_url"},
      {R"({"service": {"base_url": "https://svc.example/"}})", true, "service.local_url"},
      // The password goes to the base address: never in the clear.
      {R"({"service": {"base_url": "http://svc.example/"}})", false,
       "service.base_url in settings text must be an https address ending in \"/\""},
      {R"({"service": {"base_url": "https://svc.example"}})", false, "ending in \"/\""},
      {R"({"service": {"local_url": "ftp://127.0.0.1/"}})", true, "an http or https address"},
  };
  for (const auto& [text, local, expected] : refused) {
    const auto bad = support::Settings::from_text(text);
    const std::string message = test_rig::thrown_message<support::SettingError>(
        [&] { (void)qel::client::service_base_url(bad, local); });
    EXPECT_NE(message.find(expected), std::string::npos) << message;
  }
}

}  // namespace
