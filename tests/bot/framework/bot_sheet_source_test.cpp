// A bot given a spreadsheet id: its tree comes from the range "BotConfig" of a stand-in
// Sheets API and goes back there; failed loads keep the tree in force.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bot/framework/bot_core.hpp"
#include "bot/framework/bot_fixture.hpp"
#include "bot/sheets/google_stub.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;
using test::GoogleStub;
using test::StubReply;

// This id is part of the path that the stub's handlers and the request counts are keyed by, so
// both have to use the same one.
constexpr const char* kSheet = "sheet-1_Ab";
constexpr const char* kSheetWallet = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
// A recognisable last part for the webhook URL, which the fixture searches for in the output after
// each test.
constexpr const char* kHookToken = "hook-token-55e1";

// A spreadsheet range on the stub: reads give what the last write left, with trailing empty
// cells and rows dropped as the Sheets API drops them.
class StubSheet {
 public:
  // Both handlers capture `this`, so the object must stay where it was built and must not be
  // destroyed while the stub can still call them.
  StubSheet(GoogleStub& google, ordered_json rows) : rows_(std::move(rows)) {
    const std::string path = GoogleStub::values_path(kSheet, "BotConfig");
    google.stub.on("GET", path, [this](const test::RecordedRequest&) {
      // The lock keeps a reply from being built out of rows that a write is replacing.
      const std::lock_guard lock(mutex_);
      return StubReply::json(
          support::py::dumps(ordered_json{{"range", "BotConfig!A1:Z100"}, {"values", rows_}}));
    });
    google.stub.on("PUT", path, [this](const test::RecordedRequest& request) {
      auto values = ordered_json::parse(request.body).at("values");
      // Trimming works from the end only: `["a", "", ""]` becomes `["a"]`, while `["", "b"]` keeps
      // its empty first cell. A row of empty cells becomes an empty row, which is then dropped
      // only if no filled row follows it.
      for (auto& row : values) {
        while (!row.empty() && row.back() == "") row.erase(row.size() - 1);
      }
      while (!values.empty() && values.back().empty()) values.erase(values.size() - 1);
      // The body is parsed and trimmed before the lock is taken, so only the swap of the rows is
      // guarded.
      const std::lock_guard lock(mutex_);
      rows_ = std::move(values);
      return StubReply::json(R"({"spreadsheetId": "sheet-1_Ab"})");
    });
  }
  void set(ordered_json rows) {
    const std::lock_guard lock(mutex_);
    rows_ = std::move(rows);
  }
  [[nodiscard]] ordered_json rows() const {
    const std::lock_guard lock(mutex_);
    return rows_;
  }

 private:
  mutable std::mutex mutex_;
  ordered_json rows_;
};

// A bot reading the stub sheet, in place of the base fixture's `bot`, which gets no sheet id. The
// order of the members matters: the settings, the working directory and the sheet are all built
// from `google`, and members are destroyed in reverse, so `google` outlives them.
class BotSheetSource : public test::BotTest {
 protected:
  // Each row is a path of keys followed by its value: `["gas", "amount_over_market", 2.5]` puts
  // 2.5 under `gas`, then `amount_over_market`. Numbers start as JSON numbers here, which lets a
  // test tell them from the text cells of a later write.
  BotSheetSource()
      : BotTest("bot_sheet_source"),
        google("bot_sheet_source"),
        settings_scope(google.settings()),
        working_directory(google.folder()),
        sheet(google, ordered_json::parse(std::string(R"([
            ["sleep", 30],
            ["gas", "amount_over_market", 2.5],
            ["wallets", ")") + kSheetWallet +
                                          R"(", "QuestBot", "transaction_delay", 1.5],
            ["wallets", ")" + kSheetWallet +
                                          R"(", "QuestBot", "discord_webhook_url",
             "https://discord.example/api/webhooks/1/)" +
                                          kHookToken + R"("]])")) {
    google.write_credentials();
    google.write_token("2024-01-01T02:00:00Z");  // the manual clock starts two hours before
    sheet_bot = std::make_unique<test::TestBot>("QuestBot", account_file(), config_file(), kSheet);
  }
  // Checking here covers every test of the fixture, whatever the test itself looks at.
  ~BotSheetSource() override {
    google.stub.stop();  // the sheet its handlers read goes first
    GoogleStub::expect_no_secret(output.out(), "standard output");
    EXPECT_EQ(output.out().find(kHookToken), std::string::npos) << "the webhook's token shows";
  }

  // Counts only requests to the range's own path.
  [[nodiscard]] std::size_t requests(const char* method) const {
    return google.stub.requests(method, GoogleStub::values_path(kSheet, "BotConfig")).size();
  }

  GoogleStub google;
  support::ScopedSettings settings_scope;
  test::WorkingDirectory working_directory;  // "credentials.json" and "token.json" are here
  StubSheet sheet;
  std::unique_ptr<test::TestBot> sheet_bot;
};

TEST_F(BotSheetSource, TheTreeComesFromTheSheetAndGoesBack) {
  sheet_bot->_load_config();
  EXPECT_TRUE(logged(std::string("Reloaded bot configuration from Google Sheet: ") + kSheet));
  // `logged` compares whole lines, so this also shows that the printed URL ends after its host,
  // before the path that holds the token.
  EXPECT_TRUE(logged(std::string("wallets,") + kSheetWallet +
                     ",QuestBot,discord_webhook_url,https://discord.example"))
      << "each line is printed as it is read";
  const auto& root = sheet_bot->root_config;
  EXPECT_EQ(root.get_sleep_seconds(), 30.0);
  EXPECT_EQ(root.get_gas_config().get_adjustment(qel::Chain::QelChain), 2.5);
  EXPECT_EQ(sheet_bot->get_bot_config(kSheetWallet).get_transaction_delay(), 1.5);
  EXPECT_EQ(sheet_bot->get_bot_config(kSheetWallet).get_webhook_url(),
            std::string("https://discord.example/api/webhooks/1/") + kHookToken);
  const auto read = google.stub.requests("GET", GoogleStub::values_path(kSheet, "BotConfig"));
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].param("valueRenderOption"), "UNFORMATTED_VALUE");

  sheet_bot->_save_config();
  EXPECT_EQ(requests("PUT"), 0U) << "an unchanged tree is not written";

  // The tree is changed in place, and the next save has to find the difference from what was
  // loaded.
  sheet_bot->root_config.mutable_dict()["sleep"] = "45";
  sheet_bot->_save_config();
  EXPECT_TRUE(logged("Updated bot configuration"));
  ASSERT_EQ(requests("PUT"), 1U);
  EXPECT_EQ(google.stub.requests("PUT", GoogleStub::values_path(kSheet, "BotConfig"))[0].param(
                "valueInputOption"),
            "RAW");
  // The wallet lines now come first, although the sheet began with `sleep`, and 1.5 has become
  // "1.5".
  EXPECT_EQ(sheet.rows(), ordered_json::parse(std::string(R"([
                ["wallets", ")") + kSheetWallet +
                                              R"(", "QuestBot", "transaction_delay", "1.5"],
                ["wallets", ")" + kSheetWallet +
                                              R"(", "QuestBot", "discord_webhook_url",
                 "https://discord.example/api/webhooks/1/)" +
                                              kHookToken + R"("],
                ["sleep", "45"],
                ["gas", "amount_over_market", "2.5"]])"))
      << "every cell is written as text";

  // What was written reads back as the same tree.
  const auto saved = sheet_bot->root_config.to_dict();
  sheet_bot->_load_config();
  EXPECT_EQ(sheet_bot->root_config.to_dict(), saved);
  sheet_bot->_save_config();
  EXPECT_EQ(requests("PUT"), 1U) << "the tree read back is the new snapshot";
}

TEST_F(BotSheetSource, AFailedLoadKeepsTheTreeInForce) {
  sheet_bot->_load_config();
  // The tree of a successful load, with a sleep of 30, is what each failed load below must leave
  // untouched.
  const ordered_json good = sheet_bot->root_config.to_dict();
  const std::string path = GoogleStub::values_path(kSheet, "BotConfig");
  const std::string host = google.stub.url("");
  struct Case {
    StubReply reply;
    std::string line;
  };
  // The first three replies fail by status, the fourth is not JSON, and the last two are valid
  // JSON with a bad configuration. In the fifth, row 1 is good and row 2 is not, so its sleep of
  // 10 must not take effect either.
  const std::vector<Case> cases = {
      // Refused again after the access token was renewed.
      {StubReply::json(R"({"error": {"code": 401, "message": "Invalid Credentials"}})", 401),
       "HttpError: Google Sheets API: 401 Client Error: Unauthorized for url: " + host +
           " (Invalid Credentials)"},
      {StubReply::text("slow down", 429),
       "HttpError: Google Sheets API: 429 Client Error: Too Many Requests for url: " + host},
      {StubReply::text("down", 500),
       "HttpError: Google Sheets API: 500 Server Error: Internal Server Error for url: " + host},
      {StubReply::html("<html>a login page</html>"),
       "\tError: Reply of " + host + ": Invalid JSON text"},
      {StubReply::json(std::string(R"({"values": [["sleep", 10], ["wallets", ")") + kSheetWallet +
                       R"(", "QuestBot", "", "x"]]})"),
       "\tError: Line 2 of the bot configuration: a \"QuestBot\" line needs its parameters"},
      {StubReply::json(R"({"values": [["sleep", "soon"]]})"),
       "\tError: Configuration key \"sleep\": not a number"},
  };
  for (const auto& [reply, line] : cases) {
    // This takes the place of the sheet's own GET handler, and the reply stays until the next case
    // sets another, so a repeated request gets the same answer.
    google.stub.on("GET", path, reply);
    // A fresh capture for each case keeps out the "Reloaded" line of the first load and the errors
    // of earlier cases. The secret check is repeated below because the fixture's final one looks
    // at `output` alone.
    const support::CapturedOutput captured;
    sheet_bot->_load_config();
    EXPECT_NE(captured.out().find(line), std::string::npos) << line << "\n" << captured.out();
    EXPECT_EQ(captured.out().find("Reloaded bot configuration"), std::string::npos) << line;
    EXPECT_EQ(sheet_bot->root_config.to_dict(), good) << line;
    GoogleStub::expect_no_secret(captured.out(), line);
  }
}

TEST_F(BotSheetSource, ASignInThatFailsIsTriedAgainAtTheNextLoad) {
  // This expiry is an hour before the manual clock's start, so the load has to renew the token
  // first, and the endpoint set next makes that fail.
  google.write_token("2023-12-31T23:00:00Z");
  google.token_endpoint(GoogleStub::Refresh::broken);
  sheet_bot->_load_config();
  EXPECT_TRUE(logged("RuntimeError: The Google Sheets service is not available"));
  EXPECT_EQ(sheet_bot->root_config.get_sleep_seconds(), 60.0) << "the empty tree stays";
  // The failure comes before the range is asked for.
  EXPECT_EQ(requests("GET"), 0U);

  // The same bot object is used again, so this shows that a failed sign-in is not remembered: the
  // sleep goes from the default 60 to the sheet's 30.
  google.token_endpoint(GoogleStub::Refresh::renew);
  sheet_bot->_load_config();
  EXPECT_EQ(sheet_bot->root_config.get_sleep_seconds(), 30.0);
}

}  // namespace
