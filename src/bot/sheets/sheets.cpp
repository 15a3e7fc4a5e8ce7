/*
 * Reads and writes spreadsheet ranges over HTTP with a user's access token. `get_sheets_api`
 * checks the settings, gets credentials through `authorize` and builds the `SheetsApi`; the two
 * column functions then work through `get_values` and `update_values`. Both of those build their
 * address in `values_url` and go through `send`, which renews the token when needed and turns
 * error replies into exceptions. The token file is shared state: `authorize` reads it when it is
 * given no credentials and rewrites it after a refresh or a new sign-in.
 */
#include "bot/sheets/sheets.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;
namespace http = support::http;

constexpr double kDefaultRequestSeconds = 30;
// The user needs time to read the line, open the browser and confirm.
constexpr double kDefaultSignInSeconds = 300;
// Upper bound for both time-out settings, so a mistyped value cannot make a request or the sign-in
// hang for days.
constexpr double kLongestWaitSeconds = 3600;

// Reads a time-out in seconds, fractions allowed, and gives it in milliseconds.
std::chrono::milliseconds seconds_setting(const support::Settings& settings, std::string_view key,
                                          double fallback) {
  const double seconds = settings.number_or(key, fallback);
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // too.
  if (!(seconds > 0 && seconds <= kLongestWaitSeconds)) {
    throw support::SettingError(
        fmt::format("setting \"{}\" in {} must be seconds more than 0 and at most {}", key,
                    settings.source(), kLongestWaitSeconds));
  }
  // Rounding up keeps a tiny positive setting from becoming zero: 0.0004 seconds gives 1 ms, and
  // 1.5 seconds gives 1500 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

// The id goes into the request's path.
void require_sheet_id(const std::string& sheet_id) {
  // `values_url` inserts the id without escaping, so a "/", "?" or "%" would change which resource
  // is addressed. An empty id is refused as well.
  const bool plain = !sheet_id.empty() && std::all_of(sheet_id.begin(), sheet_id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  if (!plain) {
    throw support::ValueError("A spreadsheet id holds only letters, digits, \"-\" and \"_\"");
  }
}

// Escapes each byte outside the unreserved set of URLs: "Sheet1!A1:B2" becomes "Sheet1%21A1%3AB2".
// The cast to unsigned char keeps bytes of UTF-8 text at two hex digits where char is signed.
std::string path_segment(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

// The API's own explanation of an error reply, when it gives one, on one line and short.
std::string api_message(const http::Reply& reply) {
  // This runs while another error is being reported, so a body of an unexpected shape gives an
  // empty text instead of a new error that would hide the first.
  try {
    const Json body = reply.json();
    const auto error = body.find("error");
    if (!body.is_object() || error == body.end() || !error->is_object()) return {};
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return {};
    std::string text = message->get<std::string>();
    // Line breaks and other control characters become blanks. Without the cast, bytes of UTF-8
    // text could count as negative and be replaced too.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }, ' ');
    if (text.size() > 200) text = text.substr(0, 200) + "...";
    return text;
  } catch (const support::ValueError&) {
    return {};
  }
}

// Throws the error again with the same status, so callers can still tell cases apart by number,
// and adds the API's explanation in brackets when there is one.
void raise_for_status(const http::Reply& reply) {
  try {
    reply.raise_for_status();
  } catch (const support::HttpError& error) {
    const std::string message = api_message(reply);
    throw support::HttpError(error.status(),
                             fmt::format("Google Sheets API: {}{}", error.what(),
                                         message.empty() ? "" : " (" + message + ")"));
  }
  // Catches a status that `raise_for_status` lets pass though `ok` does not accept it; callers
  // would otherwise parse its body as a result.
  if (!reply.ok()) {
    throw support::HttpError(
        reply.status, fmt::format("Google Sheets API: unexpected reply {} {} from {}", reply.status,
                                  reply.reason, http::redact_url(reply.url)));
  }
}

// These two statuses mean that the refresh token itself was turned down, so only a new sign-in
// helps.
bool refused_sign_in(const support::HttpError& error) {
  return error.status() == 400 || error.status() == 401;
}

}  // namespace

// Tries the cheapest way first: credentials still valid, then a refresh without the user, then the
// browser. Each later step runs only when the earlier ones gave nothing usable.
google::UserCredentials authorize(std::optional<google::UserCredentials> current,
                                  const SheetsFiles& files,
                                  const google::SignInTimeouts& timeouts) {
  // Credentials passed in take precedence; the token file is not read then, even if they have run
  // out.
  if (!current) current = google::load_user_credentials(files.token);
  if (current && current->valid(support::current_clock().now())) return std::move(*current);
  if (current && !current->refresh_token.empty()) {
    try {
      google::refresh(*current, timeouts.request);
      // Saved at once, because the refresh may have replaced the refresh token and the next start
      // must find the new one.
      google::save_user_credentials(files.token, *current);
      return std::move(*current);
    } catch (const support::HttpError& error) {
      // Any other status, such as 503, goes to the caller: a passing failure of the endpoint
      // should not send the user through the browser again.
      if (!refused_sign_in(error)) throw;
      support::out_line(
          fmt::format("The saved sign-in was refused ({}); signing in again", error.what()));
    }
  }
  // The client file is read only here, so it is not needed while the saved sign-in is valid or can
  // be refreshed.
  const auto client = google::read_client_secrets(files.credentials);
  auto fresh =
      google::run_installed_app_flow(client, {std::string(google::kSpreadsheetsScope)}, timeouts);
  google::save_user_credentials(files.token, fresh);
  return fresh;
}

// Trailing slashes of the base are dropped because `values_url` puts its own "/" before "v4".
SheetsApi::SheetsApi(std::string api_base, google::UserCredentials credentials, SheetsFiles files,
                     google::SignInTimeouts timeouts)
    : api_base_(std::move(api_base)),
      credentials_(std::move(credentials)),
      files_(std::move(files)),
      timeouts_(timeouts),
      session_(timeouts.request) {
  while (api_base_.ends_with('/')) api_base_.pop_back();
}

// The id is checked and the range escaped before they are joined into the path; the options become
// the query. A bad id therefore throws before any request is made.
std::string SheetsApi::values_url(const std::string& sheet_id, const std::string& range,
                                  const http::Pairs& options) const {
  require_sheet_id(sheet_id);
  return http::with_query(
      fmt::format("{}/v4/spreadsheets/{}/values/{}", api_base_, sheet_id, path_segment(range)),
      options);
}

// Makes at most two attempts. The body is only borrowed, so the second attempt sends the same
// content.
http::Reply SheetsApi::send(std::string_view method, const std::string& url,
                            const http::Body& body) {
  for (int attempt = 0;; ++attempt) {
    // Checked on every round: this renews a token that ran out between calls, and also the one
    // discarded after a 401. It may open a browser sign-in and so block for a long time.
    if (!credentials_.valid(support::current_clock().now())) {
      credentials_ = authorize(std::move(credentials_), files_, timeouts_);
    }
    http::RequestOptions options;
    options.with_header("Authorization", "Bearer " + std::string(credentials_.token.reveal()))
        .with_header("Accept", "application/json")
        .with_secret();
    http::Reply reply;
    try {
      reply = session_.request(method, url, body, options);
    } catch (...) {
      // The header holds the token in plain text, so it is wiped on this path as well as after a
      // normal reply.
      for (auto& [name, value] : options.headers) support::secure_wipe(value.data(), value.size());
      throw;
    }
    for (auto& [name, value] : options.headers) support::secure_wipe(value.data(), value.size());
    // An access token can be revoked before it runs out: renew it once and try again.
    if (reply.status == 401 && attempt == 0) {
      // Clearing both fields makes the validity check fail on the next round, so `authorize`
      // cannot hand back the same token. The refresh token stays and is used there. A second 401
      // is raised as an error.
      credentials_.expiry = support::Clock::WallTime::min();
      credentials_.token = support::Secret();
      continue;
    }
    raise_for_status(reply);
    return reply;
  }
}

Json SheetsApi::get_values(const std::string& sheet_id, const std::string& range,
                           const http::Pairs& options) {
  return send("GET", values_url(sheet_id, range, options), {}).json();
}

// The reply's content is dropped; a failed write shows itself as an exception from `send`.
void SheetsApi::update_values(const std::string& sheet_id, const std::string& range,
                              const http::Pairs& options, const Json& body) {
  (void)send("PUT", values_url(sheet_id, range, options),
             {support::py::dumps(body), "application/json"});
}

// The settings are checked before the sign-in, so a bad value is reported without troubling the
// user. Only an HttpError gives a null result, which callers must test for; a setting error, for
// example, is thrown.
std::shared_ptr<SheetsApi> get_sheets_api(const SheetsFiles& files) {
  const auto& settings = support::settings();
  std::string api_base = settings.text("google_sheets.api_base");
  google::require_endpoint(api_base, "setting \"google_sheets.api_base\"");
  const google::SignInTimeouts timeouts{
      seconds_setting(settings, "google_sheets.timeout", kDefaultRequestSeconds),
      seconds_setting(settings, "google_sheets.sign_in_timeout", kDefaultSignInSeconds)};
  try {
    auto credentials = authorize(std::nullopt, files, timeouts);
    return std::make_shared<SheetsApi>(std::move(api_base), std::move(credentials), files,
                                       timeouts);
  } catch (const support::HttpError& error) {
    support::out_line(fmt::format("An error occurred: {}", error.what()));
    return nullptr;
  }
}

// Returns rows as the API sent them, so their lengths may differ. The whole reply is checked
// before use, and one malformed row or cell refuses it all.
SheetRows read_sheet_column(SheetsApi& sheet, const std::string& sheet_id,
                            const std::string& sheet_range) {
  // Unformatted values keep their type: a cell shown as "1,234.50" comes back as the number
  // 1234.5.
  const Json reply =
      sheet.get_values(sheet_id, sheet_range, {{"valueRenderOption", "UNFORMATTED_VALUE"}});
  const auto refuse = [] {
    throw support::ValueError("Google Sheets API: the reply's \"values\" are not rows of cells");
  };
  if (!reply.is_object()) refuse();
  const auto values = reply.find("values");
  // The API leaves "values" out when the range is empty, so this is a normal result and not an
  // error.
  if (values == reply.end() || values->is_null()) return {};
  if (!values->is_array()) refuse();
  SheetRows rows;
  rows.reserve(values->size());
  for (const auto& row : *values) {
    if (!row.is_array()) refuse();
    SheetRow cells;
    cells.reserve(row.size());
    for (const auto& cell : row) {
      // A cell may be a text, number, boolean or null, but not an array or object.
      if (cell.is_structured()) refuse();
      cells.push_back(cell);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

void write_sheet_column(SheetsApi& sheet, const std::string& sheet_id,
                        const std::string& sheet_range, const TextRows& values) {
  // An update leaves the cells it does not name as they were: a row that got shorter would
  // keep its old tail, and rows past the new end would stay. Empty texts clear them.
  const SheetRows old_rows = read_sheet_column(sheet, sheet_id, sheet_range);
  // The widest row, old or new, sets the width. Three old rows of 2 cells and one new row of 1
  // cell make a block of 3 rows by 2, with the new text first and five empty texts.
  std::size_t width = 0;
  for (const auto& row : old_rows) width = std::max(width, row.size());
  for (const auto& row : values) width = std::max(width, row.size());
  Json rows = Json::array();
  // Runs to the longer of the two lists; past the end of `values` a row consists of padding alone.
  for (std::size_t i = 0; i < std::max(values.size(), old_rows.size()); ++i) {
    Json row = Json::array();
    if (i < values.size()) {
      for (const auto& cell : values[i]) row.push_back(cell);
    }
    while (row.size() < width) row.push_back("");
    rows.push_back(std::move(row));
  }
  // RAW stores texts as given, so one that starts with "=" does not become a formula. The range in
  // the body must be the same as the one in the address.
  sheet.update_values(sheet_id, sheet_range, {{"valueInputOption", "RAW"}},
                      Json{{"range", sheet_range}, {"majorDimension", "ROWS"}, {"values", rows}});
}

}  // namespace qel
