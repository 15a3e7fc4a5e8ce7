/*
 * Turns environment variables into the paths the client works with. Variables are looked up
 * through the Environment function the caller hands in, and non_empty makes one that is set to an
 * empty text count as unset, so both cases reach the same fallback. The functions here only
 * compute paths; none of them creates or opens a file. wallet_file_name works from a configured
 * path and an address instead of the environment.
 */
#include "bot/client/client_files.hpp"

#include <fmt/core.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "eth/address.hpp"
#include "support/errors.hpp"

namespace qel::client {
namespace {

// "0x" and 40 hex digits, in any letter case.
bool is_wallet_address_text(std::string_view text) {
  // The parser reports bad text by throwing, so a ValueError is the "no" answer; an exception of
  // another type passes through.
  try {
    (void)eth::Address::parse(text);
    return true;
  } catch (const support::ValueError&) {
    return false;
  }
}

// A variable that is set to a non-empty text.
std::optional<std::string> non_empty(const Environment& environment, std::string_view name) {
  auto value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> home_from_user_database() {
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives result 0 with `found` left null, so both have to be checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // pw_dir points into `buffer`, so the text is copied before the buffer goes away.
  return std::string(found->pw_dir);
}

}  // namespace

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminating null, which a string_view does not promise; hence the temporary
    // string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

ClientFiles client_files(const Environment& environment) {
  const auto file = [&](std::string_view name, std::string_view fallback) {
    return std::filesystem::path(non_empty(environment, name).value_or(std::string(fallback)));
  };
  return ClientFiles{file("BOT_DATA_FILE", "bot_data.json"), file("BOT_REWARD_FILE", "rewards.csv"),
                     file("BOT_PROFIT_FILE", "profits.csv")};
}

std::filesystem::path wallet_file_name(const std::filesystem::path& configured,
                                       std::string_view wallet_address) {
  if (!is_wallet_address_text(wallet_address)) {
    throw support::ValueError(fmt::format(
        "A wallet address must be 0x and 40 hexadecimal digits; the one given for {} has {} characters and is not",
        configured.filename().string(), wallet_address.size()));
  }
  std::filesystem::path named = configured;
  // "profits.csv" with an address starting 0xAbCdEf012345 becomes "profits_0xAbCdEf0123.csv"; the
  // folder part stays.
  named.replace_filename(configured.stem().string() + "_" +
                         std::string(wallet_address.substr(0, 12)) +
                         configured.extension().string());
  return named;
}

std::filesystem::path temp_directory(const Environment& environment) {
  for (const std::string_view name : {"TMPDIR", "TEMP", "TMP"}) {
    if (auto folder = non_empty(environment, name)) return *folder;
  }
  return "/tmp";
}

std::filesystem::path user_config_directory(const Environment& environment) {
  if (auto folder = non_empty(environment, "XDG_CONFIG_HOME")) {
    // Relative paths are to be ignored (XDG Base Directory Specification).
    if (std::filesystem::path(*folder).is_absolute()) return *folder;
  }
  auto home = non_empty(environment, "HOME");
  // An empty HOME also ends up here.
  if (!home) home = home_from_user_database();
  if (!home) {
    throw support::IoError(
        "There is no configuration folder: neither XDG_CONFIG_HOME nor a home folder is known");
  }
  return std::filesystem::path(*home) / ".config";
}

}  // namespace qel::client
