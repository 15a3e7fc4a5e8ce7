// The spreadsheet source's sign-in and Sheets calls against a local stand-in for Google:
// the browser sign-in through the loopback redirect, refresh, the token file, the request
// options, and error replies. No secret may show in any output.

#include "bot/sheets/sheets.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bot/sheets/google_stub.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;
using test::GoogleStub;
using test::StubReply;

// The id mixes letters, a digit, "-" and "_", so the ordinary reads also show that every kind of
// character the id check allows gets through.
constexpr const char* kSheet = "sheet-1_Ab";

// Each test gets its own stub, scratch folder, clock and captured output. The folder starts with
// the client's credentials but no token file, so a test that writes no token begins at the browser
// sign-in, and one that calls write_token picks its path by how the expiry lies against the clock.
class SheetsTest : public ::testing::Test {
 protected:
  // The stub wipes and recreates its folder, so nothing carries over between tests, and the
  // process id in the folder's name keeps parallel test processes apart.
  SheetsTest() : google("sheets"), settings_scope(google.settings()), clock_scope(clock) {
    google.write_credentials();
  }
  // The body runs before the members are destroyed, so the captured text can still be read. Every
  // test gets this check on its output, even one that says nothing about secrets.
  ~SheetsTest() override {
    GoogleStub::expect_no_secret(output.out(), "standard output");
    GoogleStub::expect_no_secret(output.err(), "standard error");
  }

  /// The error text of what the action throws, checked for secrets as well.
  template <class Error, class Action>
  std::string error_of(Action&& action) {
    auto message = test_rig::thrown_message<Error>(std::forward<Action>(action));
    GoogleStub::expect_no_secret(message, "an error text");
    return message;
  }

  // A request without the header gives an empty string, so a comparison fails plainly instead of
  // throwing on an empty optional.
  [[nodiscard]] std::string bearer_of(const test::RecordedRequest& request) const {
    return request.header("Authorization").value_or("");
  }

  // Declared first because settings_scope is built from the stub's address. Members go in reverse
  // order, so the settings scope ends while the stub still exists.
  GoogleStub google;
  support::ScopedSettings settings_scope;
  // 2024-01-01T00:00:00Z: the token files below are dated around it.
  support::ManualClock clock;
  // Takes the clock above it, so the clock must be declared earlier and outlive it.
  support::ScopedClock clock_scope;
  support::CapturedOutput output;
};

TEST_F(SheetsTest, AFirstSignInGoesThroughTheBrowserAndSavesThePrivateTokenFile) {
  // The browser has to be started first: get_sheets_api blocks until the redirect comes back, and
  // with nobody visiting the address it would wait out its 20 seconds. The helper polls the output
  // every 10 ms for the prompt. Its thread holds a reference to `output`; a failed ASSERT may
  // still leave early, because a future from std::async waits for its thread when destroyed.
  auto browser = test::play_browser(output);
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  const auto visit = browser.get();

  // The printed address is the loopback listener's, without a query; it sends the browser
  // on to the authorisation page, which sends it back with the code.
  EXPECT_TRUE(visit.visited.starts_with("http://127.0.0.1:")) << visit.visited;
  EXPECT_TRUE(visit.visited.ends_with("/")) << visit.visited;
  EXPECT_EQ(visit.visited.find('?'), std::string::npos);
  EXPECT_EQ(visit.last.status, 200);
  EXPECT_EQ(visit.last.body, "The authentication flow has completed. You may close this window.");
  const auto asked = google.stub.requests("GET", "/auth");
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].param("response_type"), "code");
  EXPECT_EQ(asked[0].param("client_id"), "client-1.apps.example");
  // The listener whose address was printed is also the one that receives the code. The stub's
  // token endpoint compares the exchange's redirect_uri with this same value.
  EXPECT_EQ(asked[0].param("redirect_uri"), visit.visited);
  EXPECT_EQ(asked[0].param("scope"), "https://www.googleapis.com/auth/spreadsheets");
  EXPECT_EQ(asked[0].param("access_type"), "offline");
  EXPECT_EQ(asked[0].param("code_challenge_method"), "S256");
  // The state should differ from one sign-in to the next, so only its length can be checked here.
  // That the answer's state is compared with it is tested with the "forged" case below.
  EXPECT_GE(asked[0].param("state").value_or("").size(), 32U);
  // The stub's token endpoint accepted the code only with the matching PKCE verifier.
  ASSERT_EQ(google.stub.requests("POST", "/token").size(), 1U);

  const auto token = google.token();
  EXPECT_EQ(token["token"], GoogleStub::kFirstAccess);
  EXPECT_EQ(token["refresh_token"], GoogleStub::kFirstRefresh);
  EXPECT_EQ(token["token_uri"], google.stub.url("/token"));
  EXPECT_EQ(token["client_secret"], GoogleStub::kClientSecret);
  // The stub's reply says expires_in 3599 and the clock stands at midnight: 3599 s is 59 min 59 s,
  // so the expiry is 00:59:59.
  EXPECT_EQ(token["expiry"], "2024-01-01T00:59:59Z");
  // The sign-in itself created this file, so the mode comes from the code under test and not from
  // write_token. The mask 07777 keeps the special bits too, so nothing beyond owner read and write
  // is accepted.
  EXPECT_EQ(google.token_mode(), 0600U);

  // The new token signs the requests.
  google.stub.on("GET", GoogleStub::values_path(kSheet, "BotConfig"),
                 StubReply::json(R"({"range": "BotConfig!A1:Z2", "values": [["sleep", 60]]})"));
  // The number 60 must come back as a number, not as the text "60".
  EXPECT_EQ(qel::read_sheet_column(*sheet, kSheet, "BotConfig"), (qel::SheetRows{{"sleep", 60}}));
  const auto reads = google.stub.requests("GET", GoogleStub::values_path(kSheet, "BotConfig"));
  ASSERT_EQ(reads.size(), 1U);
  EXPECT_EQ(bearer_of(reads[0]), std::string("Bearer ") + GoogleStub::kFirstAccess);
}

TEST_F(SheetsTest, AValidSavedTokenIsUsedAsItIs) {
  // Two hours ahead of the clock, so no renewal is due.
  google.write_token("2024-01-01T02:00:00Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  // Asked without a method or path, so a request to any of the stub's addresses would fail the
  // test.
  EXPECT_TRUE(google.stub.requests().empty()) << "no sign-in and no refresh";
  EXPECT_EQ(output.out().find(test::kVisitPrompt), std::string::npos);
}

TEST_F(SheetsTest, AnExpiredTokenIsRefreshedWithoutTheBrowser) {
  // An hour in the past, and with a fraction of a second, which the expiry parser has to accept
  // and drop.
  google.write_token("2023-12-31T23:00:00.250000Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  const auto refreshes = google.stub.requests("POST", "/token");
  ASSERT_EQ(refreshes.size(), 1U);
  EXPECT_EQ(refreshes[0].field("grant_type"), "refresh_token");
  EXPECT_EQ(refreshes[0].field("refresh_token"), GoogleStub::kSavedRefresh);
  EXPECT_EQ(refreshes[0].field("client_id"), "client-1.apps.example");
  EXPECT_TRUE(google.stub.requests("GET", "/auth").empty());
  EXPECT_EQ(output.out().find(test::kVisitPrompt), std::string::npos);

  const auto token = google.token();
  // The refresh reply carries only a new access token. The saved refresh token has to be carried
  // over into the file, or the next expiry would need the browser again.
  EXPECT_EQ(token["token"], GoogleStub::kRenewedAccess);
  EXPECT_EQ(token["refresh_token"], GoogleStub::kSavedRefresh) << "kept: the reply had none";
  // Midnight plus the reply's expires_in of 3600 s is exactly 01:00:00.
  EXPECT_EQ(token["expiry"], "2024-01-01T01:00:00Z");
  EXPECT_EQ(google.token_mode(), 0600U);
}

TEST_F(SheetsTest, ATokenAboutToEndIsRefreshedAsWell) {
  // The token still has 30 s to run by the clock, so only a margin before the expiry explains the
  // renewal. Without one, a token could run out between the check and the request that uses it.
  google.write_token("2024-01-01T00:00:30Z");
  ASSERT_NE(qel::get_sheets_api(google.files()), nullptr);
  EXPECT_EQ(google.token()["token"], GoogleStub::kRenewedAccess);
}

TEST_F(SheetsTest, ARevokedRefreshTokenStartsTheSignInAgain) {
  google.write_token("2023-12-31T23:00:00Z");
  // Replaces the handler set by the stub's constructor. Only refreshes are refused; the code
  // exchange still works, which the new sign-in needs. The token endpoint is thus called twice:
  // the refused refresh, then the exchange.
  google.token_endpoint(GoogleStub::Refresh::revoked);
  auto browser = test::play_browser(output);
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(browser.get().last.status, 200);
  // The user is told why the browser is needed again. The text names the endpoint's host and the
  // OAuth error code, but not the token that was refused.
  EXPECT_NE(
      output.out().find("The saved sign-in was refused (The token endpoint " + google.stub.url("") +
                        " refused the request: 400 Bad Request: invalid_grant); signing in "
                        "again"),
      std::string::npos)
      << output.out();
  EXPECT_EQ(google.token()["token"], GoogleStub::kFirstAccess);
  EXPECT_EQ(google.token()["refresh_token"], GoogleStub::kFirstRefresh);
}

// A 500 says nothing about the refresh token, unlike invalid_grant, so it must not push the user
// into a new sign-in. The caller gets a null service and a printed error, whereas a sign-in that
// fails throws.
TEST_F(SheetsTest, AnEndpointThatFailsGivesNoServiceAndNoBrowser) {
  google.write_token("2023-12-31T23:00:00Z");
  google.token_endpoint(GoogleStub::Refresh::broken);
  EXPECT_EQ(qel::get_sheets_api(google.files()), nullptr);
  EXPECT_NE(output.out().find("An error occurred: The token endpoint " + google.stub.url("") +
                              " refused the request: 500 Internal Server Error"),
            std::string::npos)
      << output.out();
  EXPECT_EQ(output.out().find(test::kVisitPrompt), std::string::npos);
  // The saved refresh token may still be good, so a later run can try it again.
  EXPECT_EQ(google.token()["token"], GoogleStub::kSavedAccess) << "the file is left alone";
}

TEST_F(SheetsTest, ASignInThatDoesNotCompleteIsAnError) {
  struct Case {
    std::string name;
    std::function<void(GoogleStub&)> script;
    std::string message;
  };
  // The forged case still sends the right code, so the state comparison alone can refuse it. In
  // the refused case the state is right and there is no code.
  const std::vector<Case> cases = {
      {"refused", [](GoogleStub& stub) { stub.refuse_sign_in(); },
       "The sign-in was refused: access_denied"},
      {"another sign-in's answer", [](GoogleStub& stub) { stub.answer_with_state("forged"); },
       "The sign-in answer does not belong to this sign-in (its state differs)"},
  };
  for (const auto& [name, script, message] : cases) {
    // A new stub for each case, since a refusal or a state override stays set once given. The
    // short names keep the folders apart from each other and from the fixture's "sheets" folder.
    GoogleStub other(name == "refused" ? "refused" : "forged");
    other.write_credentials();
    script(other);
    const support::ScopedSettings scope(other.settings());
    // Each case needs its own capture: play_browser takes the first prompt it finds, so in shared
    // output the second browser would visit the first case's address, whose listener is gone.
    const support::CapturedOutput captured;
    auto browser = test::play_browser(captured);
    EXPECT_EQ(error_of<support::ValueError>([&] { (void)qel::get_sheets_api(other.files()); }),
              message)
        << name;
    (void)browser.get();
    // A failed sign-in must leave no half-made token file for the next run to load.
    EXPECT_FALSE(std::filesystem::exists(other.token_file())) << name;
    // The fixture's destructor looks only at its own `output`, so this capture is checked here.
    GoogleStub::expect_no_secret(captured.out(), name);
  }
}

TEST_F(SheetsTest, TheBrowserWaitEnds) {
  // Shortens the wait from the fixture's 20 s. No browser is started, so nothing ever answers.
  const support::ScopedSettings quick(google.settings(0.3));
  EXPECT_EQ(error_of<support::TimeoutError>([&] { (void)qel::get_sheets_api(google.files()); }),
            "No answer to the sign-in came back within 0.3 seconds");
  // The prompt shows that the listener was up and waiting, and that the error did not come from an
  // earlier step.
  EXPECT_NE(output.out().find(test::kVisitPrompt), std::string::npos);
}

TEST_F(SheetsTest, MissingOrBadSignInFiles) {
  std::filesystem::remove(google.credentials_file());
  EXPECT_NE(error_of<support::IoError>([&] {
              (void)qel::get_sheets_api(google.files());
            }).find(google.credentials_file().string() + " is missing"),
            std::string::npos);

  // Each text breaks one rule. The second has acceptable loopback addresses and lacks just the
  // secret; the third has every field but uses plain http to another host.
  const std::vector<std::pair<std::string, std::string>> credentials = {
      {R"({"other": {}})", "no \"installed\" section of an OAuth client"},
      {R"({"installed": {"client_id": "c", "auth_uri": "http://127.0.0.1:1/a", "token_uri": "http://127.0.0.1:1/t"}})",
       "\"client_secret\" is missing"},
      {R"({"installed": {"client_id": "c", "client_secret": "s", "auth_uri": "http://auth.example/a", "token_uri": "http://127.0.0.1:1/t"}})",
       "must be an https address (or http on this machine)"},
      {R"({"installed": )", "Invalid JSON text"},
  };
  for (const auto& [text, message] : credentials) {
    GoogleStub::write(google.credentials_file(), text);
    const auto thrown =
        error_of<support::ValueError>([&] { (void)qel::get_sheets_api(google.files()); });
    EXPECT_NE(thrown.find(message), std::string::npos) << text << ": " << thrown;
    // The message opens with the file's path, so the user knows which of the two sign-in files to
    // correct.
    EXPECT_TRUE(thrown.starts_with(google.credentials_file().string())) << thrown;
  }

  // The credentials file still holds the broken JSON of the last case, yet the error is about the
  // token file: the token file is read first, and a bad one is reported instead of being taken as
  // a reason to sign in.
  GoogleStub::write(google.token_file(), R"({"token": "t", "client_id": "c"})");
  EXPECT_NE(error_of<support::ValueError>([&] {
              (void)qel::get_sheets_api(google.files());
            }).find("\"token_uri\" is missing"),
            std::string::npos);
}

TEST_F(SheetsTest, TheTokenFileIsNeverReadOrWrittenThroughALink) {
  // Expired on purpose: if the link were followed, the token would be refreshed and the new one
  // written to the link's target. The rename keeps the content and mode, so the link is the only
  // thing wrong.
  google.write_token("2023-12-31T23:00:00Z");
  const auto elsewhere = google.folder() / "elsewhere.json";
  std::filesystem::rename(google.token_file(), elsewhere);
  std::filesystem::create_symlink(elsewhere, google.token_file());
  const auto before = GoogleStub::read(elsewhere);
  EXPECT_NE(error_of<support::IoError>([&] {
              (void)qel::get_sheets_api(google.files());
            }).find("symbolic link"),
            std::string::npos);

  // Nor saved through one, when the link appears after the file was read.
  qel::google::UserCredentials credentials;
  // Saving is called directly, because get_sheets_api already stops at reading the link and would
  // not get as far as the save.
  credentials.token = support::Secret(std::string(GoogleStub::kFirstAccess));
  credentials.token_uri = google.stub.url("/token");
  credentials.client_id = "c";
  EXPECT_NE(error_of<support::IoError>([&] {
              qel::google::save_user_credentials(google.token_file(), credentials);
            }).find("symbolic link"),
            std::string::npos);
  // Covers both attempts: the file behind the link is byte for byte as it was.
  EXPECT_EQ(GoogleStub::read(elsewhere), before);
}

TEST_F(SheetsTest, ReadsAreUnformattedAndWritesRawRowsThatReplaceTheRange) {
  google.write_token("2024-01-01T02:00:00Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  const std::string path = GoogleStub::values_path(kSheet, "BotConfig");
  google.stub.on("GET", path,
                 StubReply::json(R"({"range": "BotConfig!A1:D3", "majorDimension": "ROWS",
                     "values": [["sleep", 60], ["wallets", "0xabc", "QuestBot", "x"], ["gas", true]]})"));
  google.stub.on("PUT", path, StubReply::json(R"({"updatedRows": 3})"));

  EXPECT_EQ(qel::read_sheet_column(*sheet, kSheet, "BotConfig"),
            (qel::SheetRows{{"sleep", 60}, {"wallets", "0xabc", "QuestBot", "x"}, {"gas", true}}));
  const auto read = google.stub.requests("GET", path).at(0);
  // The whole query is compared, so an extra parameter fails too. UNFORMATTED_VALUE makes Sheets
  // return numbers and booleans as such rather than as display text.
  EXPECT_EQ(read.query, (test::Pairs{{"valueRenderOption", "UNFORMATTED_VALUE"}}));
  EXPECT_EQ(bearer_of(read), std::string("Bearer ") + GoogleStub::kSavedAccess);

  qel::write_sheet_column(*sheet, kSheet, "BotConfig", {{"sleep", "30"}, {"a", "b", "c"}});
  const auto writes = google.stub.requests("PUT", path);
  ASSERT_EQ(writes.size(), 1U);
  // With RAW, Sheets stores the text as given and does not parse "30" into a number or a leading
  // "=" into a formula.
  EXPECT_EQ(writes[0].query, (test::Pairs{{"valueInputOption", "RAW"}}));
  EXPECT_EQ(writes[0].header("Content-Type"), "application/json");
  EXPECT_EQ(bearer_of(writes[0]), std::string("Bearer ") + GoogleStub::kSavedAccess);
  // Old cells past the new rows are emptied in the same write.
  EXPECT_EQ(ordered_json::parse(writes[0].body), ordered_json::parse(R"({
      "range": "BotConfig", "majorDimension": "ROWS",
      "values": [["sleep", "30", "", ""], ["a", "b", "c", ""], ["", "", "", ""]]})"));
}

TEST_F(SheetsTest, ARangeWithoutValuesIsEmpty) {
  google.write_token("2024-01-01T02:00:00Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  // Sheets leaves "values" out when the range is blank. That means no rows, not a malformed reply.
  google.stub.on("GET", GoogleStub::values_path(kSheet, "BotConfig"),
                 StubReply::json(R"({"range": "BotConfig!A1:Z1000", "majorDimension": "ROWS"})"));
  EXPECT_TRUE(qel::read_sheet_column(*sheet, kSheet, "BotConfig").empty());
}

TEST_F(SheetsTest, ARefusedAccessTokenIsRenewedOnce) {
  google.write_token("2024-01-01T02:00:00Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  const std::string path = GoogleStub::values_path(kSheet, "BotConfig");
  // The queued reply is used up by the first read, and the standing one below answers the retry.
  // By its expiry the token is still valid, so only the 401 can trigger the renewal.
  google.stub.enqueue("GET", path, StubReply::json(R"({"error": {"code": 401}})", 401));
  google.stub.on("GET", path, StubReply::json(R"({"values": [["sleep", 5]]})"));
  EXPECT_EQ(qel::read_sheet_column(*sheet, kSheet, "BotConfig"), (qel::SheetRows{{"sleep", 5}}));
  const auto reads = google.stub.requests("GET", path);
  ASSERT_EQ(reads.size(), 2U);
  EXPECT_EQ(bearer_of(reads[0]), std::string("Bearer ") + GoogleStub::kSavedAccess);
  EXPECT_EQ(bearer_of(reads[1]), std::string("Bearer ") + GoogleStub::kRenewedAccess);
  // The renewed token is saved as well, so the next run does not start with the refused one.
  EXPECT_EQ(google.token()["token"], GoogleStub::kRenewedAccess);
}

TEST_F(SheetsTest, ErrorRepliesGiveClearErrors) {
  google.write_token("2024-01-01T02:00:00Z");
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  const std::string path = GoogleStub::values_path(kSheet, "BotConfig");
  const std::string host = google.stub.url("");
  struct Case {
    StubReply reply;
    int status;  // 0: not an HTTP error
    std::string message;
  };
  // The 401 here is a standing reply, so the retry after the renewal is refused too and the error
  // must surface instead of looping. Google's own message is added in brackets when the body is
  // its JSON error; other bodies, such as "slow down", are left out. The address is cut to the
  // host, which keeps the spreadsheet id out of the text.
  const std::vector<Case> cases = {
      {StubReply::json(
           R"({"error": {"code": 401, "message": "Request had invalid authentication credentials."}})",
           401),
       401,
       "Google Sheets API: 401 Client Error: Unauthorized for url: " + host +
           " (Request had invalid authentication credentials.)"},
      {StubReply::json(
           R"({"error": {"code": 403, "message": "The caller does not have permission"}})", 403),
       403,
       "Google Sheets API: 403 Client Error: Forbidden for url: " + host +
           " (The caller does not have permission)"},
      {StubReply::text("slow down", 429), 429,
       "Google Sheets API: 429 Client Error: Too Many Requests for url: " + host},
      {StubReply::text("<html>oops</html>", 500), 500,
       "Google Sheets API: 500 Server Error: Internal Server Error for url: " + host},
      {StubReply::text("<html>not json</html>"), 0, "Reply of " + host + ": Invalid JSON text"},
      {StubReply::json(R"({"values": [{"a": 1}]})"), 0,
       "Google Sheets API: the reply's \"values\" are not rows of cells"},
  };
  for (const auto& [reply, status, message] : cases) {
    // Replaces the previous case's reply for the same path, while the one service object is used
    // throughout.
    google.stub.on("GET", path, reply);
    try {
      (void)qel::read_sheet_column(*sheet, kSheet, "BotConfig");
      ADD_FAILURE() << message << ": nothing thrown";
    } catch (const support::HttpError& error) {
      EXPECT_EQ(error.status(), status) << message;
      EXPECT_EQ(std::string(error.what()), message);
    } catch (const support::ValueError& error) {
      // A reply that arrived with status 200 but can't be used is a ValueError, so it is right
      // only for the cases marked 0. Just the start of the text is compared, as the JSON parser's
      // own detail may follow.
      EXPECT_EQ(status, 0) << error.what();
      EXPECT_TRUE(std::string(error.what()).starts_with(message)) << error.what();
    }
  }
}

TEST_F(SheetsTest, BadSettingsAndIdsAreRefused) {
  google.write_token("2024-01-01T02:00:00Z");
  {
    // Empty settings for this block only. The saved token is valid, so the absent address is the
    // sole reason to fail.
    const support::ScopedSettings none(support::Settings(ordered_json::object()));
    EXPECT_NE(error_of<support::SettingError>([&] {
                (void)qel::get_sheets_api(google.files());
              }).find("google_sheets.api_base"),
              std::string::npos);
  }
  {
    // Plain http to another host would send the bearer token unencrypted; on the loopback address,
    // which the stub uses, it is allowed.
    const support::ScopedSettings plain(support::Settings(
        ordered_json{{"google_sheets", {{"api_base", "http://sheets.example"}}}}));
    EXPECT_EQ(error_of<support::ValueError>([&] { (void)qel::get_sheets_api(google.files()); }),
              "setting \"google_sheets.api_base\" must be an https address (or http on this "
              "machine)");
  }
  const auto sheet = qel::get_sheets_api(google.files());
  ASSERT_NE(sheet, nullptr);
  // The id becomes part of the request path. Unchecked, "../" would climb to another path and "?"
  // would begin a query.
  EXPECT_EQ(error_of<support::ValueError>(
                [&] { (void)qel::read_sheet_column(*sheet, "../other?x=1", "BotConfig"); }),
            "A spreadsheet id holds only letters, digits, \"-\" and \"_\"");
  // Each refusal above came before anything was sent.
  EXPECT_TRUE(google.stub.requests().empty());
}

TEST(GoogleExpiry, TimesReadAndWritten) {
  namespace google = qel::google;
  using std::chrono::seconds;
  const auto midnight = google::parse_expiry("2024-01-01T00:00:00Z");
  // 2024-01-01 is day 19723 since 1970, and 19723 * 86400 = 1704067200. This pins the time to UTC,
  // whatever the machine's time zone.
  EXPECT_EQ(std::chrono::duration_cast<seconds>(midnight.time_since_epoch()).count(), 1704067200);
  // A time without the "Z" is read as UTC too.
  EXPECT_EQ(google::parse_expiry("2024-01-01T00:00:00.999999"), midnight) << "fraction dropped";
  // 86399 s is one second short of a day, so the date must not roll over.
  EXPECT_EQ(google::format_expiry(midnight + seconds(86399)), "2024-01-01T23:59:59Z");
  EXPECT_EQ(google::format_expiry(google::parse_expiry("2028-02-29T12:34:56Z")),
            "2028-02-29T12:34:56Z");
  // One broken rule each: empty text, no time part, month 13, 29 February outside a leap year,
  // hour 24, a space instead of "T", and a fraction that is not digits.
  for (const char* bad :
       {"", "2024-01-01", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z",
        "2024-01-01 00:00:00Z", "2024-01-01T00:00:00.x"}) {
    EXPECT_THROW((void)google::parse_expiry(bad), support::ValueError) << bad;
  }
}

}  // namespace
