#pragma once
/// The installed-application sign-in of the spreadsheet source (OAuth 2.0 for native apps,
/// RFC 8252, with a PKCE code challenge, RFC 7636) and the refresh of an access token.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bot/sheets/google_credentials.hpp"

namespace qel::google {

/// The access the spreadsheet source asks for: reading and writing spreadsheets.
inline constexpr std::string_view kSpreadsheetsScope =
    "https://www.googleapis.com/auth/spreadsheets";

struct SignInTimeouts {
  std::chrono::milliseconds request{30'000};   ///< each exchange with the token endpoint
  std::chrono::milliseconds browser{300'000};  ///< the user's confirmation in the browser
};

/// Listens on a free loopback port, prints the line "Please visit this URL to authorize this
/// application: " with that port's address (no query: the visit is sent on to the
/// authorisation page from there), waits for the browser to come back and exchanges the
/// code for tokens. A refusal, an answer of another sign-in or a wait past the time-out is
/// an error; so is a token endpoint that refuses (an HttpError with its status).
[[nodiscard]] UserCredentials run_installed_app_flow(const ClientSecrets& client,
                                                     const std::vector<std::string>& scopes,
                                                     const SignInTimeouts& timeouts);

/// A new access token for the refresh token; a refresh token that comes back replaces the
/// old one. An HttpError with the endpoint's status when it refuses (a revoked or expired
/// refresh token gives 400 or 401).
void refresh(UserCredentials& credentials, std::chrono::milliseconds timeout);

}  // namespace qel::google
