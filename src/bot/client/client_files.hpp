#pragma once
/// Where the console client's files are: the names from its environment, the per-wallet CSV
/// names, the temporary-files and configuration folders.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel::client {

/// Reads one environment variable: its value, or none when it is not set. Tests hand in a
/// map instead of changing the process's environment.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

/// The process's environment.
[[nodiscard]] Environment process_environment();

/// The three file names the client takes from its environment; a relative name is taken from
/// the working directory.
struct ClientFiles {
  std::filesystem::path account_file;  ///< BOT_DATA_FILE, default "bot_data.json"
  std::filesystem::path rewards_file;  ///< BOT_REWARD_FILE, default "rewards.csv"
  std::filesystem::path profits_file;  ///< BOT_PROFIT_FILE, default "profits.csv"
};

/// The file names from the environment; a variable that is unset or empty gives its default.
[[nodiscard]] ClientFiles client_files(const Environment& environment = process_environment());

/// A wallet's own CSV file: the configured name with "_" and the first 12 characters of the
/// address ("0x" and ten hex digits) put before its final extension only, so
/// "out/rewards.2024.csv" gives "out/rewards.2024_0x1234567890.csv". The address must be "0x"
/// and 40 hex digits; anything else is a ValueError that does not repeat it (a key pasted in
/// the wrong place must not reach a log).
[[nodiscard]] std::filesystem::path wallet_file_name(const std::filesystem::path& configured,
                                                     std::string_view wallet_address);

/// The temporary-files folder as Python's tempfile finds it: TMPDIR, TEMP or TMP, else /tmp.
[[nodiscard]] std::filesystem::path temp_directory(
    const Environment& environment = process_environment());

/// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute path, else
/// ~/.config (home from HOME, else the user database). IoError when there is no home.
[[nodiscard]] std::filesystem::path user_config_directory(
    const Environment& environment = process_environment());

}  // namespace qel::client
