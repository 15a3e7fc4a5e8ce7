#pragma once
/// The two files of the spreadsheet source's sign-in: the OAuth client of an installed
/// application ("credentials.json") and the signed-in user's tokens ("token.json").

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/clock.hpp"
#include "support/secret.hpp"

namespace qel::google {

using WallTime = support::Clock::WallTime;

/// An installed application's OAuth client, as the Google console hands it out.
struct ClientSecrets {
  std::string client_id;
  support::Secret client_secret;
  std::string auth_uri;   ///< where the user confirms in a browser
  std::string token_uri;  ///< where codes and refresh tokens are exchanged for access tokens
};

/// Reads the client from its "installed" (or "web") section. A file that is missing, not
/// JSON or lacks an entry is an error naming the file and the entry, never a value. The two
/// addresses must be https, or http on this machine.
[[nodiscard]] ClientSecrets read_client_secrets(const std::filesystem::path& file);

/// A signed-in user's credentials; the file keeps the fields google-auth writes, so a
/// token file made by Google's own tools reads as well.
struct UserCredentials {
  support::Secret token;          ///< the access token; empty when there is none
  support::Secret refresh_token;  ///< empty when there is none
  std::string token_uri;
  std::string client_id;
  support::Secret client_secret;
  std::vector<std::string> scopes;
  std::optional<WallTime> expiry;  ///< none: the token does not say when it ends

  /// True when the token ends within a minute (a request would otherwise race it).
  [[nodiscard]] bool expired(WallTime now) const;
  [[nodiscard]] bool valid(WallTime now) const { return !token.empty() && !expired(now); }
};

/// The credentials of the file, or none when there is no file. A symbolic link, a file of
/// another user, or one that is not JSON or lacks an entry is an error naming the file.
[[nodiscard]] std::optional<UserCredentials> load_user_credentials(
    const std::filesystem::path& file);

/// Writes the credentials with mode 0600, never through a symbolic link.
void save_user_credentials(const std::filesystem::path& file, const UserCredentials& credentials);

/// Expiry times as the token file writes them: "2024-01-01T00:59:59Z" (fractions and a
/// missing "Z" are read as well). A ValueError for any other text.
[[nodiscard]] WallTime parse_expiry(std::string_view text);
[[nodiscard]] std::string format_expiry(WallTime time);

/// Refuses an endpoint that is not https, or http on this machine; `what` names it.
void require_endpoint(std::string_view url, std::string_view what);

/// Overwrites every text of the tree (parsed files and replies hold tokens).
void wipe_texts(nlohmann::ordered_json& tree) noexcept;

}  // namespace qel::google
