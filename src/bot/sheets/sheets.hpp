#pragma once
/// The spreadsheet operations of the bot configuration source: the Sheets API (version 4)
/// signed in as the user of "token.json", and reading and writing a range as rows.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bot/sheets/csv_config.hpp"
#include "bot/sheets/google_credentials.hpp"
#include "bot/sheets/google_oauth.hpp"
#include "support/http.hpp"

namespace qel {

/// Where the sign-in is kept: the OAuth client and the user's tokens, by default in the
/// working directory.
struct SheetsFiles {
  std::filesystem::path credentials = "credentials.json";
  std::filesystem::path token = "token.json";
};

/// The user's credentials for the spreadsheets scope: those given (or of the token file)
/// while they are valid; else refreshed when they carry a refresh token; else, or when the
/// refresh token is refused, a new sign-in in the browser. New credentials are saved to the
/// token file.
[[nodiscard]] google::UserCredentials authorize(std::optional<google::UserCredentials> current,
                                                const SheetsFiles& files,
                                                const google::SignInTimeouts& timeouts);

/// The spreadsheets resource of the Sheets API. Its access token is renewed before a request
/// when it has run out, and once after a reply of 401.
class SheetsApi {
 public:
  /// `api_base` is the API's scheme and host ("https://sheets.googleapis.com").
  SheetsApi(std::string api_base, google::UserCredentials credentials, SheetsFiles files,
            google::SignInTimeouts timeouts);

  /// The range's values (spreadsheets.values.get) with the query options.
  [[nodiscard]] nlohmann::ordered_json get_values(const std::string& sheet_id,
                                                  const std::string& range,
                                                  const support::http::Pairs& options);
  /// Writes the JSON value range over the range (spreadsheets.values.update).
  void update_values(const std::string& sheet_id, const std::string& range,
                     const support::http::Pairs& options, const nlohmann::ordered_json& body);

 private:
  [[nodiscard]] std::string values_url(const std::string& sheet_id, const std::string& range,
                                       const support::http::Pairs& options) const;
  [[nodiscard]] support::http::Reply send(std::string_view method, const std::string& url,
                                          const support::http::Body& body);

  std::string api_base_;
  google::UserCredentials credentials_;
  SheetsFiles files_;
  google::SignInTimeouts timeouts_;
  support::http::Session session_;
};

/// The service for the settings' "google_sheets" section, signed in (see `authorize`); none
/// when the sign-in fails with an error reply of an API, which is printed.
[[nodiscard]] std::shared_ptr<SheetsApi> get_sheets_api(const SheetsFiles& files = {});

/// The range's rows of cell values, read unformatted; empty when the range holds none.
[[nodiscard]] SheetRows read_sheet_column(SheetsApi& sheet, const std::string& sheet_id,
                                          const std::string& sheet_range);

/// Replaces the range with the rows, written raw as rows: cells that the rows no longer
/// cover are emptied in the same write, so nothing of the old rows is left to be read back.
void write_sheet_column(SheetsApi& sheet, const std::string& sheet_id,
                        const std::string& sheet_range, const TextRows& values);

}  // namespace qel
