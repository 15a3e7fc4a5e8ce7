#pragma once
/// The Google side of the spreadsheet source on one local stub (authorisation page, token
/// endpoint, Sheets API), the sign-in files in a scratch folder, and a browser stand-in.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "bot/sheets/sheets.hpp"
#include "rig/http_stub.hpp"
#include "support/base64.hpp"
#include "support/http.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace test {

/// The line that names the address to open, up to the address.
inline constexpr std::string_view kVisitPrompt =
    "Please visit this URL to authorize this application: ";

class GoogleStub {
 public:
  // Every secret the stub hands out or is given; none may show in any output.
  static constexpr const char* kClientSecret = "client-secret-7f3a91";
  static constexpr const char* kCode = "auth-code-5d2e";
  static constexpr const char* kFirstAccess = "access-first-b61c";
  static constexpr const char* kFirstRefresh = "refresh-first-09ad";
  static constexpr const char* kRenewedAccess = "access-renewed-4e77";
  static constexpr const char* kSavedAccess = "access-saved-c3f0";
  static constexpr const char* kSavedRefresh = "refresh-saved-81bb";

  /// How the token endpoint answers a refresh.
  enum class Refresh { renew, revoked, broken };

  explicit GoogleStub(const std::string& name)
      : folder_(std::filesystem::path(::testing::TempDir()) /
                ("pelk_google_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The authorisation page sends the browser back to the application's address with a
    // code and the state it was given, as a consenting user's browser is sent.
    stub.on("GET", "/auth", [this](const RecordedRequest& request) {
      const std::string back = request.param("redirect_uri").value_or("");
      bool refuse = false;
      std::string state;
      {
        const std::lock_guard lock(mutex_);
        refuse = refuse_sign_in_;
        state = state_override_;
      }
      if (state.empty()) state = request.param("state").value_or("");
      const support::http::Pairs answer =
          refuse ? support::http::Pairs{{"error", "access_denied"}, {"state", state}}
                 : support::http::Pairs{{"code", kCode}, {"state", state}};
      return StubReply::redirect(support::http::with_query(back, answer));
    });
    token_endpoint(Refresh::renew);
  }
  ~GoogleStub() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  GoogleStub(const GoogleStub&) = delete;
  GoogleStub& operator=(const GoogleStub&) = delete;

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] std::filesystem::path credentials_file() const {
    return folder_ / "credentials.json";
  }
  [[nodiscard]] std::filesystem::path token_file() const { return folder_ / "token.json"; }
  [[nodiscard]] qel::SheetsFiles files() const { return {credentials_file(), token_file()}; }

  /// Settings pointing the Sheets API at the stub.
  [[nodiscard]] support::Settings settings(double sign_in_seconds = 20) const {
    return support::Settings(nlohmann::ordered_json{
        {"google_sheets",
         {{"api_base", stub.url("")}, {"timeout", 5}, {"sign_in_timeout", sign_in_seconds}}}});
  }

  void write_credentials() const {
    write(credentials_file(),
          support::py::dumps(nlohmann::ordered_json{{"installed",
                                                     {{"client_id", "client-1.apps.example"},
                                                      {"project_id", "pelk-test"},
                                                      {"auth_uri", stub.url("/auth")},
                                                      {"token_uri", stub.url("/token")},
                                                      {"client_secret", kClientSecret},
                                                      {"redirect_uris", {"http://localhost"}}}}}));
  }

  /// A token file as google-auth writes it; mode 0600.
  void write_token(const std::string& expiry, const std::string& access = kSavedAccess,
                   const std::string& refresh = kSavedRefresh) const {
    write(token_file(), support::py::dumps(nlohmann::ordered_json{
                            {"token", access},
                            {"refresh_token", refresh},
                            {"token_uri", stub.url("/token")},
                            {"client_id", "client-1.apps.example"},
                            {"client_secret", kClientSecret},
                            {"scopes", {"https://www.googleapis.com/auth/spreadsheets"}},
                            {"universe_domain", "googleapis.com"},
                            {"account", ""},
                            {"expiry", expiry}}));
    std::filesystem::permissions(
        token_file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  [[nodiscard]] nlohmann::ordered_json token() const {
    return nlohmann::ordered_json::parse(read(token_file()));
  }
  [[nodiscard]] unsigned token_mode() const {
    struct stat info {};
    EXPECT_EQ(::lstat(token_file().c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  /// The token endpoint: a code exchange that checks the code, the client's secret, the
  /// redirect address and the PKCE verifier against the authorisation request; refreshes
  /// answered as told.
  void token_endpoint(Refresh refresh) {
    stub.on("POST", "/token", [this, refresh](const RecordedRequest& request) {
      const auto grant = request.field("grant_type").value_or("");
      if (request.field("client_secret") != kClientSecret)
        return oauth_error(401, "invalid_client");
      if (grant == "authorization_code") {
        const auto authorizations = stub.requests("GET", "/auth");
        if (authorizations.empty()) return oauth_error(400, "invalid_grant");
        const auto& asked = authorizations.back();
        const bool matches = request.field("code") == kCode &&
                             request.field("redirect_uri") == asked.param("redirect_uri") &&
                             challenge_of(request.field("code_verifier").value_or("")) ==
                                 asked.param("code_challenge");
        if (!matches) return oauth_error(400, "invalid_grant");
        return StubReply::json(support::py::dumps(
            nlohmann::ordered_json{{"access_token", kFirstAccess},
                                   {"expires_in", 3599},
                                   {"refresh_token", kFirstRefresh},
                                   {"scope", "https://www.googleapis.com/auth/spreadsheets"},
                                   {"token_type", "Bearer"}}));
      }
      if (grant == "refresh_token") {
        if (refresh == Refresh::revoked) return oauth_error(400, "invalid_grant");
        if (refresh == Refresh::broken) return StubReply::text("<html>down</html>", 500);
        return StubReply::json(support::py::dumps(nlohmann::ordered_json{
            {"access_token", kRenewedAccess}, {"expires_in", 3600}, {"token_type", "Bearer"}}));
      }
      return oauth_error(400, "unsupported_grant_type");
    });
  }

  /// The authorisation page refuses (the user said no) or answers with another state.
  void refuse_sign_in() {
    const std::lock_guard lock(mutex_);
    refuse_sign_in_ = true;
  }
  void answer_with_state(std::string state) {
    const std::lock_guard lock(mutex_);
    state_override_ = std::move(state);
  }

  /// The Sheets API address of a spreadsheet's range, as the stub sees its path.
  static std::string values_path(const std::string& sheet_id, const std::string& range) {
    return "/v4/spreadsheets/" + sheet_id + "/values/" + range;
  }

  static std::vector<std::string> secrets() {
    return {kClientSecret,  kCode,        kFirstAccess, kFirstRefresh,
            kRenewedAccess, kSavedAccess, kSavedRefresh};
  }
  /// Fails the test for each secret that the text holds.
  static void expect_no_secret(const std::string& text, const std::string& where) {
    for (const auto& secret : secrets()) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " shows in " << where;
    }
  }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static StubReply oauth_error(int status, const std::string& code) {
    return StubReply::json(support::py::dumps(nlohmann::ordered_json{
                               {"error", code}, {"error_description", "Bad Request"}}),
                           status);
  }
  static std::string challenge_of(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    std::string text =
        support::base64url::encode(std::string_view(reinterpret_cast<char*>(digest), size));
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
  }

  std::filesystem::path folder_;
  mutable std::mutex mutex_;  // what the authorisation page answers, set by the test
  bool refuse_sign_in_ = false;
  std::string state_override_;

 public:
  HttpStub stub;  // last: it stops before the parts its handlers read go
};

/// Plays the user's browser: waits until the address to open is printed, visits it and
/// follows every redirect, as a browser does. The printed address is kept in `visited`.
struct Browser {
  std::string visited;
  support::http::Reply last;
};

inline std::future<Browser> play_browser(const support::CapturedOutput& output) {
  return std::async(std::launch::async, [&output] {
    for (int tries = 0; tries < 1000; ++tries) {
      const std::string text = output.out();
      const auto at = text.find(kVisitPrompt);
      if (at != std::string::npos) {
        const auto start = at + kVisitPrompt.size();
        Browser browser;
        browser.visited = text.substr(start, text.find('\n', start) - start);
        browser.last = support::http::get(
            browser.visited,
            support::http::RequestOptions().with_timeout(std::chrono::seconds(10)));
        return browser;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Browser{};
  });
}

/// Runs in another folder while it lives (the sign-in files sit in the working directory).
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace test
