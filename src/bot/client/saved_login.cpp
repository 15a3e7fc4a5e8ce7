/*
 * Restores the service sign-in from a small file, or asks for it at the console and stores it. The
 * sealing key is settled first, from the settings or from a key file, and the cipher made with
 * such a key is handed to the functions that read and write the login. restore_or_ask_login joins
 * reading, prompting and writing, and turns ended input and file errors into ProgramExit; the key
 * functions let their errors pass to the caller. No login or key is held here between calls, so
 * the two files are the only lasting state.
 */
#include "bot/client/saved_login.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bot/client/private_file.hpp"
#include "bot/client/program_exit.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel::client {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSavedLoginName = ".wendrake_credentials.txt";
constexpr std::string_view kProgramFolder = "pelk_wendrake";
constexpr std::string_view kKeyFileName = "saved_login.key";
constexpr std::string_view kKeySetting = "keys.saved_login";

// The result is a view into the given text and lives no longer than it. For " ab\n" begin is 1 and
// end is 2, so 2 - 1 + 1 = 2 characters are kept; blank text gives an empty view.
std::string_view stripped_login_text(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

// True when the text makes a Fernet cipher.
bool is_fernet_key(const support::Secret& key) {
  // Building the cipher is itself the test. Only InvalidKey means "no"; another exception goes on
  // to the caller.
  try {
    const support::fernet::Cipher cipher(key);
    return true;
  } catch (const support::fernet::InvalidKey&) {
    return false;
  }
}

support::Secret read_key_file(const fs::path& key_file) {
  auto content =
      read_file(key_file, ReadRules{.follow_links = false, .owner_only = true, .max_bytes = 1024});
  // The caller has just found or made this file, so an absent one was removed in between.
  if (!content) {
    throw support::IoError(fmt::format("The saved-login key file {} vanished", key_file.string()));
  }
  // Trimming accepts a key followed by a line break, as a text editor may leave it.
  support::Secret key(stripped_login_text(content->reveal()));
  if (!is_fernet_key(key)) {
    throw support::IoError(fmt::format(
        "The saved-login key file {} holds no Fernet key; remove it and a new key is made (the saved login is then asked for again)",
        key_file.string()));
  }
  return key;
}

}  // namespace

fs::path saved_login_path(const Environment& environment) {
  return temp_directory(environment) / kSavedLoginName;
}

fs::path saved_login_key_path(const Environment& environment) {
  return user_config_directory(environment) / kProgramFolder / kKeyFileName;
}

support::Secret saved_login_key(const support::Settings& settings, const fs::path& key_file) {
  // The setting wins and the key file is then not touched. An unfit setting is an error, not a
  // reason to fall back on the file, which could hold a different key.
  if (settings.has(kKeySetting)) {
    support::Secret key = settings.secret(kKeySetting);
    if (!is_fernet_key(key)) {
      throw support::SettingError(
          fmt::format("The setting {} in {} is not a Fernet key (44 characters of URL-safe Base64)",
                      kKeySetting, settings.source()));
    }
    return key;
  }
  // symlink_status looks at the link itself, so a dangling link counts as present: no key is made,
  // and read_key_file meets the link with follow_links off.
  if (!fs::exists(fs::symlink_status(key_file))) {
    make_private_directories(key_file.parent_path());
    const support::Secret fresh = support::fernet::generate_key();
    // Another client starting at the same moment may win; its key is then the one read below.
    (void)create_private_file_once(key_file, fresh.reveal());
  }
  // The key is read back even when it was made just above, so a new key passes the same file rules
  // and Fernet check as an old one.
  return read_key_file(key_file);
}

std::optional<SavedLogin> read_saved_login(const fs::path& path,
                                           const support::fernet::Cipher& cipher) {
  const auto content =
      read_file(path, ReadRules{.follow_links = false, .owner_only = true, .max_bytes = 64 * 1024});
  if (!content) return std::nullopt;
  const std::string_view text = content->reveal();
  const auto line_end = text.find('\n');
  // The first line is the user name, the second the token, and later lines are ignored:
  // "ann\nTOKEN\nrest" gives "ann" and "TOKEN". A file with no line break holds no token and ends
  // at the message below.
  if (line_end != std::string_view::npos) {
    std::string_view token = text.substr(line_end + 1);
    token = stripped_login_text(token.substr(0, token.find('\n')));
    try {
      return SavedLogin{std::string(stripped_login_text(text.substr(0, line_end))),
                        cipher.unseal(token)};
    } catch (const support::fernet::InvalidToken&) {
      // Sealed with another key (the key file was renewed) or damaged: ask again below.
    }
  }
  support::out_line(fmt::format(
      "The saved login in {} cannot be opened with the sealing key; it is asked for again",
      path.string()));
  return std::nullopt;
}

void write_saved_login(const fs::path& path, const SavedLogin& login,
                       const support::fernet::Cipher& cipher) {
  // Only the password is sealed; the name is stored as plain text. Reading splits at the first
  // line break, so the name must not contain one.
  write_private_file(path, login.user + "\n" + cipher.seal(login.password));
}

SavedLogin restore_or_ask_login(const fs::path& path, const support::fernet::Cipher& cipher,
                                support::Console& console) {
  // Prints the reason, then returns the exception instead of throwing it, so that each handler
  // below has a visible throw. ProgramExit expects its reason to have been shown already.
  const auto stop = [](const std::string& reason) {
    support::err_line(reason);
    return ProgramExit(kStoppedStatus, reason);
  };
  try {
    if (auto saved = read_saved_login(path, cipher)) return std::move(*saved);
    SavedLogin login;
    console.write("Enter PELK Credentials\n");
    login.user = console.read_line("Username: ");
    login.password = console.read_password();
    // A failed write also ends in the IoError handler, so a login that cannot be saved is not
    // returned.
    write_saved_login(path, login, cipher);
    return login;
  } catch (const support::EndOfInput& error) {
    throw stop(fmt::format("{}; the client stops: it needs a console to ask for the sign-in",
                           error.what()));
  } catch (const support::IoError& error) {
    throw stop(fmt::format("The saved login cannot be used: {}", error.what()));
  }
}

void forget_saved_login(const fs::path& path) {
  // ENOENT means there is nothing to forget and counts as success. If the path is a symbolic link,
  // unlink removes the link and not its target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw support::IoError(
        fmt::format("Cannot delete {}: {}", path.string(), std::strerror(errno)));
  }
}

}  // namespace qel::client
