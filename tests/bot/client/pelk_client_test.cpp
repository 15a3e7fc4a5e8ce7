/*
 * Runs the console client against a scripted web service and checks its sign-in, wallet loading,
 * configuration, error reports and quest posts. Constructing a PelkClient already signs in and
 * fetches the key that opens the account file, so a failed start shows up as a ProgramExit from
 * the constructor. Later calls use that session, and a test changes the service's behaviour by
 * scripting a page again between calls. Captured output and the files in a scratch folder are then
 * searched for secrets.
 */
#include "bot/client/pelk_client.hpp"

#include <gtest/gtest.h>

#include "bot/client/client_fixture.hpp"
#include "bot/client/program_exit.hpp"
#include "bot/client/saved_login.hpp"
#include "eth/uint256.hpp"
#include "rig/thrown_message.hpp"
#include "support/log.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client_test::kPassword;
using client_test::kUser;
using client_test::kVersion;
using client_test::read_text;
using client_test::write_text;
using qel::client::PelkClient;
using qel::client::ProgramExit;
using test::StubReply;

// Each request's bound: ample for a stub on this machine under a sanitizer and load, and
// what a stalled request costs.
constexpr auto kTimeout = 3s;

// Each test gets its own folder, keys and service, because the test framework builds a new fixture
// object per test.
class PelkClientTest : public ::testing::Test {
 protected:
  // Sets up a service on which everything succeeds, so that a test needs to script only the reply
  // it wants to go wrong. The saved login is written as well, which lets tests see whether a
  // failed start removes it.
  void SetUp() override {
    service_.page("GET", "/wendrake/key/",
                  StubReply::json(R"({"key": ")" + std::string(wallet_key_.reveal()) + R"("})"));
    service_.page("GET", config_path_, StubReply::json(R"({"sleep": 30, "wallets": {}})"));
    service_.page("POST", "/wendrake/logs/", StubReply::text("ok"));
    service_.page("POST", "/oracle/quest/", StubReply::text("ok"));
    qel::client::write_saved_login(saved_login_,
                                   {std::string(kUser), support::Secret(std::string(kPassword))},
                                   support::fernet::Cipher(login_key_));
  }

  // An empty base_url selects the stub's address; a test passes its own only to reach a service
  // that does not answer.
  [[nodiscard]] qel::client::ClientSetup setup(std::string password = std::string(kPassword),
                                               std::string base_url = {}) const {
    return {.account_file = account_file_,
            .user = std::string(kUser),
            .password = support::Secret(std::move(password)),
            .version = std::string(kVersion),
            .base_url = base_url.empty() ? service_.base_url() : std::move(base_url),
            .saved_login_file = saved_login_,
            .timeout = kTimeout};
  }
  [[nodiscard]] std::unique_ptr<PelkClient> connect(support::Console* console = nullptr) const {
    return std::make_unique<PelkClient>(setup(), logger_, console);
  }
  // The exit that connecting with the setup throws; a test failure when it connects.
  [[nodiscard]] ProgramExit connect_fails(qel::client::ClientSetup with) const {
    // ProgramExit does not derive from std::exception, so it has to be caught by its own type. Any
    // other exception leaves this helper and fails the test.
    try {
      PelkClient client(std::move(with), logger_);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    ADD_FAILURE() << "connected";
    // ADD_FAILURE does not leave the function, so a value is still needed here. Its status 0 also
    // differs from the -1 that the callers expect.
    return ProgramExit(0, "");
  }
  // No captured output and no file in the folder holds the text.
  void expect_nowhere(std::string_view secret) const {
    EXPECT_EQ(output_.out().find(secret), std::string::npos) << output_.out();
    EXPECT_EQ(output_.err().find(secret), std::string::npos) << output_.err();
    for (const auto& [name, content] : client_test::all_files(folder_.path())) {
      EXPECT_EQ(content.find(secret), std::string::npos) << name;
    }
  }

  // The folder is declared before the two paths because members are initialised in declaration
  // order and both paths are built from it.
  client_test::ScratchFolder folder_;
  fs::path account_file_ = folder_ / "bot_data.json";
  fs::path saved_login_ = folder_ / ".wendrake_credentials.txt";
  // The path contains the same version that setup() hands to the client; with a different one the
  // client would ask for a page that is not scripted.
  std::string config_path_ = "/wendrake/config/" + std::string(kVersion) + "/";
  // Two separate keys: this one is handed out by the service and seals the wallets' keys, while
  // login_key_ seals the saved login and is not given to the service.
  support::Secret wallet_key_ = support::fernet::generate_key();
  support::Secret login_key_ = support::fernet::generate_key();
  client_test::ServiceStub service_;
  support::Logger logger_{"QuestBot"};
  support::CapturedOutput output_;
};

TEST_F(PelkClientTest, ConstructionSignsInAndTheServicesKeyOpensTheAccountFile) {
  const auto wallet = client_test::make_wallet();
  // The wallet's key is stored already sealed under the key the service will hand out, so loading
  // it back proves that the client used that key.
  write_text(account_file_, "{\"wallets\": {\"" + wallet.address + "\": \"" +
                                support::fernet::Cipher(wallet_key_).seal(wallet.key) + "\"}}");
  const auto client = connect();
  EXPECT_EQ(client->user(), kUser);
  // Both counts are taken before load_wallets, which shows that the requests belong to
  // construction.
  EXPECT_EQ(service_.requests("POST", "/accounts/login/").size(), 1U);
  EXPECT_EQ(service_.requests("GET", "/wendrake/key/").size(), 1U);

  const auto keys = client->load_wallets();
  // An entry that is already sealed needs no change, so the account file is not written again.
  EXPECT_FALSE(keys.rewritten);
  ASSERT_EQ(keys.wallets.size(), 1U);
  EXPECT_EQ(keys.wallets[0].private_key.reveal(), wallet.key);
  expect_nowhere(wallet_key_.reveal());
}

TEST_F(PelkClientTest, AKeyReplysErrorEndsWithMinusOneAndPasswordErrorsForgetTheSavedLogin) {
  const struct {
    std::string error;
    bool forgotten;
  } cases[] = {
      {"Invalid Username/Password", true},
      {"No subscription for this user", false},
  };
  for (const auto& [error, forgotten] : cases) {
    // The first row ends with the saved login deleted, so it is put back for the next one. Only
    // the file's existence is checked afterwards, so its content does not matter here.
    if (!fs::exists(saved_login_)) write_text(saved_login_, "alice\ntoken");
    service_.page("GET", "/wendrake/key/", StubReply::json(R"({"error": ")" + error + R"("})"));
    // A new capture for each row holds just that row's output, which allows an exact comparison
    // with the single error line.
    support::CapturedOutput output;
    const ProgramExit exit = connect_fails(setup());
    EXPECT_EQ(exit.status(), -1);
    EXPECT_EQ(exit.reason(), error);
    EXPECT_EQ(output.out(), error + "\n");
    EXPECT_EQ(fs::exists(saved_login_), !forgotten) << error;
  }
}

TEST_F(PelkClientTest, ARefusedSignInOrAnUnreachableServiceEndsWithMinusOne) {
  // The stand-in refuses a wrong password with 403: the key is then not asked for.
  const ProgramExit refused = connect_fails(setup("wrong password"));
  EXPECT_EQ(refused.status(), -1);
  EXPECT_NE(refused.reason().find("refused the sign-in of user 'alice'"), std::string::npos)
      << refused.reason();
  // The message names the saved login file, so the user can find the stored sign-in that was
  // refused.
  EXPECT_NE(refused.reason().find(saved_login_.string()), std::string::npos);
  EXPECT_TRUE(service_.requests("GET", "/wendrake/key/").empty());
  // A refusal at the sign-in form leaves the saved login in place, unlike an "Invalid
  // Username/Password" error in the key reply, which removes it.
  EXPECT_TRUE(fs::exists(saved_login_));

  const test::RefusingPort closed;
  const ProgramExit unreachable = connect_fails(setup(std::string(kPassword), closed.url("/")));
  EXPECT_EQ(unreachable.status(), -1);
  EXPECT_NE(unreachable.reason().find("cannot be reached"), std::string::npos)
      << unreachable.reason();
  expect_nowhere("wrong password");
  expect_nowhere(kPassword);
}

TEST_F(PelkClientTest, AKeyReplyWithoutAUsableKeyEndsWithMinusOneWithoutShowingIt) {
  const struct {
    StubReply reply;
    std::string expected;
  } cases[] = {
      {StubReply::json(R"({"key": "short-secret-key"})"), "is not a Fernet key"},
      {StubReply::json(R"({})"), "holds neither"},
      {StubReply::html("oops", 500), "(status 500) is not JSON"},
  };
  // The rows cover a key of the wrong form, a JSON object with neither a key nor an error, and a
  // body that is not JSON. In the last case the message carries the HTTP status.
  for (const auto& [reply, expected] : cases) {
    service_.page("GET", "/wendrake/key/", reply);
    const ProgramExit exit = connect_fails(setup());
    EXPECT_EQ(exit.status(), -1);
    EXPECT_NE(exit.reason().find(expected), std::string::npos) << exit.reason();
  }
  // The malformed key from the first row may still be a secret, so the message says what is wrong
  // with it without quoting it.
  expect_nowhere("short-secret-key");
  EXPECT_TRUE(fs::exists(saved_login_));
}

TEST_F(PelkClientTest, TheConfigurationComesFromTheServiceOnEveryCall) {
  const auto client = connect();
  const auto tree = client->load_configuration();
  EXPECT_EQ(tree, nlohmann::ordered_json::parse(R"({"sleep": 30, "wallets": {}})"));
  EXPECT_NE(
      output_.out().find("Reloaded bot configuration from url: " + service_.stub().url("") + "\n"),
      std::string::npos)
      << output_.out();
  (void)client->load_configuration();
  // Two calls make two requests: the configuration is not cached, so a change on the service takes
  // effect at the next load.
  EXPECT_EQ(service_.requests("GET", config_path_).size(), 2U);
}

TEST_F(PelkClientTest, APauseSkipsThePassAndAnErrorEndsTheProgramEvenWhenPaused) {
  const auto client = connect();
  service_.page("GET", config_path_, StubReply::json(R"({"pause": true})"));
  // A pause alone is reported as RuntimePaused, which is a different type from the ProgramExit
  // used for an error.
  EXPECT_THROW((void)client->load_configuration(), support::RuntimePaused);

  // Both flags are set, so this reply shows the precedence: the error is looked at before the
  // pause.
  service_.page("GET", config_path_,
                StubReply::json(R"({"pause": true, "error": "Version retired"})"));
  support::CapturedOutput output;
  try {
    (void)client->load_configuration();
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), -1);
    EXPECT_EQ(exit.reason(), "Version retired");
  }
  EXPECT_EQ(output.out(), "Version retired\n");
  // The bot loop's handlers must let the exit pass: it is no std::exception.
  static_assert(!std::is_base_of_v<std::exception, ProgramExit>);

  service_.page("GET", config_path_, StubReply::html("<h1>502</h1>", 502));
  EXPECT_NE(test_rig::thrown_message([&] {
              (void)client->load_configuration();
            }).find("(status 502) is not JSON"),
            std::string::npos);
}

TEST_F(PelkClientTest, ErrorsAreLoggedWithTheUserAndPostedWithTheTraceAsGiven) {
  const auto client = connect();
  EXPECT_EQ(client->logged_error_text("RuntimeError: boom\n#0 f at x.cpp:3\n"),
            "User 'alice' traceback:\nRuntimeError: boom\n#0 f at x.cpp:3\n");
  // Without a trace, the text is just the user, with no "traceback:" part and no line end.
  EXPECT_EQ(client->logged_error_text(std::nullopt), "User 'alice'");

  // The posted type comes from the exception object and the message from the trace argument. The
  // user travels in a field of its own, so the trace is posted without the "User 'alice'" prefix.
  client->report_error(support::ConnectionError("node gone"), "ConnectionError: node gone\n");
  const auto posts = service_.requests("POST", "/wendrake/logs/");
  ASSERT_EQ(posts.size(), 1U);
  EXPECT_EQ(posts[0].field("level"), "exception");
  EXPECT_EQ(posts[0].field("type"), "ConnectionError");
  EXPECT_EQ(posts[0].field("msg"), "ConnectionError: node gone\n");
  EXPECT_EQ(posts[0].field("user"), "alice");
}

TEST_F(PelkClientTest, AReportThatCannotBeSentIsWrittenToStandardErrorAndDropped) {
  const auto client = connect();
  // The post times out; its second try cannot even sign in again.
  service_.stub().stall("POST", "/wendrake/logs/");
  // The stalls are set only after connect(), which itself needs the sign-in page. Each stalled
  // request lasts until kTimeout, so this test is slow by design.
  service_.stub().stall("GET", "/accounts/login/");
  support::CapturedOutput output;
  // Reporting happens while another error is being dealt with, so a failure to report must not
  // throw a second one.
  EXPECT_NO_THROW(client->report_error(support::RuntimeError("boom"), "RuntimeError: boom\n"));
  EXPECT_NE(output.err().find("Posting an error to the service failed"), std::string::npos)
      << output.err();
}

TEST_F(PelkClientTest, QuestResultsThatTheServiceRefusesLogTheWarning) {
  const auto client = connect();
  const std::vector<qel::quests::QuestResult> results{qel::quests::QuestResult(eth::uint256(3))};
  EXPECT_TRUE(client->post_quest_results(results));
  EXPECT_EQ(output_.out().find("Failed post quest rewards"), std::string::npos);

  service_.page("POST", "/oracle/quest/", StubReply::text("error", 500));
  support::CapturedOutput output;
  // A refusal is returned as false and logged as a warning; it does not throw, so the caller can
  // carry on.
  EXPECT_FALSE(client->post_quest_results(results));
  EXPECT_EQ(output.out(), "Failed post quest rewards\n");
  EXPECT_EQ(service_.requests("POST", "/oracle/quest/").size(), 2U);  // never retried
}

TEST_F(PelkClientTest, EndOfInputAtTheKeyPromptEndsTheProgramClearly) {
  const auto wallet = client_test::make_wallet();
  // The stored value cannot be opened with the service's key and is no plain key either, so the
  // client has to ask for the key at the console.
  write_text(account_file_, "{\"wallets\": {\"" + wallet.address + "\": \"sealed-elsewhere\"}}");
  // A console scripted with no lines is at the end of its input from the first prompt on.
  support::ScriptedConsole closed;
  const auto client = connect(&closed);
  support::CapturedOutput output;
  try {
    (void)client->load_wallets();
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), qel::client::kStoppedStatus);
    EXPECT_NE(exit.reason().find("Input ended while asking for \"Private key\""), std::string::npos)
        << exit.reason();
  }
  EXPECT_NE(output.out().find("Enter Private key for Wallet Address " + wallet.address),
            std::string::npos);
  EXPECT_NE(output.out().find("the client stops"), std::string::npos) << output.out();
}

// The whole start as the program runs it: the sign-in asked for and saved, a plain key sealed,
// a pass's requests. Neither the password nor a key is ever in the clear in any output or file.
TEST_F(PelkClientTest, NoSecretAppearsInTheClearAnywhere) {
  // SetUp has saved a login; without it restore_or_ask_login has to ask, and the console's two
  // lines answer for the user and the password in that order.
  fs::remove(saved_login_);
  const auto wallet = client_test::make_wallet();
  write_text(account_file_, "{\"wallets\": {\"" + wallet.address + "\": \"" + wallet.key + "\"}}");
  support::ScriptedConsole console({std::string(kUser), std::string(kPassword)});
  const support::fernet::Cipher login_cipher(login_key_);
  auto login = qel::client::restore_or_ask_login(saved_login_, login_cipher, console);
  ASSERT_TRUE(fs::exists(saved_login_));

  auto with = setup(std::string(login.password.reveal()));
  PelkClient client(std::move(with), logger_, &console);
  // The account file holds the key in plain text, so loading seals it and writes the file again.
  // This must come before the search of the files below.
  EXPECT_TRUE(client.load_wallets().rewritten);
  (void)client.load_configuration();
  client.report_error(support::RuntimeError("boom"), client.logged_error_text("RuntimeError"));
  (void)client.post_quest_results(std::vector{qel::quests::QuestResult(eth::uint256(1))});

  expect_nowhere(kPassword);
  // Leaving out the first two characters finds the key also where it is written without a leading
  // 0x.
  expect_nowhere(wallet.key.substr(2));
  expect_nowhere(wallet_key_.reveal());
  expect_nowhere(login_key_.reveal());
  EXPECT_EQ(console.output().find(kPassword), std::string::npos);
  // Only the sign-in form carried the password.
  for (const auto& request : service_.stub().requests()) {
    // The sign-in post has to carry the password, so it is the one request left out of the search.
    if (request.method == "POST" && request.path == "/accounts/login/") continue;
    EXPECT_EQ(request.body.find(kPassword), std::string::npos) << request.path;
    EXPECT_EQ(request.target.find(kPassword), std::string::npos) << request.path;
  }
}

}  // namespace
