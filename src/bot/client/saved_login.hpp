#pragma once
/// The saved login: the service user name and the sealed password, kept between starts in
/// ".wendrake_credentials.txt" in the temporary-files folder.

#include <filesystem>
#include <optional>
#include <string>

#include "bot/client/client_files.hpp"
#include "support/console.hpp"
#include "support/fernet.hpp"
#include "support/secret.hpp"
#include "support/settings.hpp"

namespace qel::client {

struct SavedLogin {
  std::string user;
  support::Secret password;
};

/// The temporary-files folder joined with ".wendrake_credentials.txt".
[[nodiscard]] std::filesystem::path saved_login_path(
    const Environment& environment = process_environment());

/// Where the client keeps its own sealing key when the settings give none:
/// <configuration folder>/pelk_wendrake/saved_login.key.
[[nodiscard]] std::filesystem::path saved_login_key_path(
    const Environment& environment = process_environment());

/// The key that seals the saved password: the setting `keys.saved_login`, else the client's
/// own random key in `key_file`, made once with mode 0600 (its folder 0700) and reused after.
/// A setting or key file that holds no Fernet key is an error naming it, never the value.
[[nodiscard]] support::Secret saved_login_key(const support::Settings& settings,
                                              const std::filesystem::path& key_file);

/// The saved login in the file, or none when there is no file or it cannot be opened with
/// the key (it is then asked for again and rewritten; a line saying so is printed). A
/// symbolic link, or a file that is not a regular file of this user, is an IoError: nothing
/// is read through it and the client does not write there either.
[[nodiscard]] std::optional<SavedLogin> read_saved_login(const std::filesystem::path& path,
                                                         const support::fernet::Cipher& cipher);

/// Writes "user\n" and the password's Fernet token (no line break after it) to the file,
/// created with mode 0600 and never through a symbolic link.
void write_saved_login(const std::filesystem::path& path, const SavedLogin& login,
                       const support::fernet::Cipher& cipher);

/// The saved login, or one asked for on the console ("Enter PELK Credentials", the user
/// name, the password without echo) and saved at once, before the service sees it. Input
/// that ends at a prompt, or a saved-login file that is refused or cannot be written, prints
/// why on standard error and throws ProgramExit with kStoppedStatus.
[[nodiscard]] SavedLogin restore_or_ask_login(const std::filesystem::path& path,
                                              const support::fernet::Cipher& cipher,
                                              support::Console& console);

/// Deletes the saved login, so the next start asks again; no file is no error.
void forget_saved_login(const std::filesystem::path& path);

}  // namespace qel::client
