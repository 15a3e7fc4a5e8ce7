#pragma once
/// The settings file: addresses of outside services, time-outs, the data folder, built-in keys.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/errors.hpp"
#include "support/secret.hpp"

namespace support {

/// A setting that is missing, not set, or of the wrong type; or a settings file that cannot
/// be read or parsed. The message names the dotted key and the file, never a value.
class SettingError : public Error {
 public:
  using Error::Error;
  [[nodiscard]] std::string_view kind() const noexcept override { return "SettingError"; }
};

/// The outside services whose requests have a time-out of their own.
enum class Service { rpc, web_service, game_api, webhook, balance, dex_price, hero_history };

/// The settings tree, read by dotted keys ("game_api.endpoint"). A key whose value is null or
/// the empty text counts as not set: `has` is false and the typed readers report it.
class Settings {
 public:
  /// Reads and parses the file; throws SettingError naming the file (and the parse position).
  /// Only a regular file is read (a FIFO or device is refused at once), within the JSON limits
  /// of support/json.hpp: at most 8 MiB, nested at most 256 levels.
  [[nodiscard]] static Settings from_file(const std::filesystem::path& path);
  /// Parses JSON text within the same limits; `source` names it in error texts. A number
  /// beyond the range of a double is refused naming its key; whole numbers beyond 64 bits
  /// are kept (integer() refuses them as out of range, number() reads them).
  [[nodiscard]] static Settings from_text(std::string_view text,
                                          std::string source = "settings text");
  /// Takes a tree built in code; `source` names it in error texts.
  explicit Settings(const nlohmann::ordered_json& tree, std::string source = "settings");

  Settings(const Settings& other);
  Settings(Settings&& other) noexcept;
  Settings& operator=(const Settings& other);
  Settings& operator=(Settings&& other) noexcept;
  ~Settings();

  /// The file or text the settings came from.
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

  [[nodiscard]] bool has(std::string_view key) const;

  [[nodiscard]] std::string text(std::string_view key) const;
  [[nodiscard]] std::int64_t integer(std::string_view key) const;
  [[nodiscard]] double number(std::string_view key) const;
  [[nodiscard]] bool flag(std::string_view key) const;
  /// A list of texts; an empty list is returned as it is.
  [[nodiscard]] std::vector<std::string> texts(std::string_view key) const;
  /// A built-in key or API key; its value never appears in an error text.
  [[nodiscard]] Secret secret(std::string_view key) const;
  /// The sub-tree under `key` (any JSON type).
  [[nodiscard]] nlohmann::ordered_json json(std::string_view key) const;

  /// As above, or `fallback` when the setting is not set (a wrong type is still an error).
  [[nodiscard]] std::string text_or(std::string_view key, std::string_view fallback) const;
  [[nodiscard]] std::int64_t integer_or(std::string_view key, std::int64_t fallback) const;
  [[nodiscard]] double number_or(std::string_view key, double fallback) const;
  [[nodiscard]] bool flag_or(std::string_view key, bool fallback) const;
  [[nodiscard]] std::vector<std::string> texts_or(std::string_view key,
                                                  std::vector<std::string> fallback) const;

  /// The request time-out of `service`: "timeouts.<name>" in seconds (more than 0, at most
  /// an hour), else its default (RPC, web service, game API, balance and hero-history
  /// services 30 s, webhooks 15 s, the DEX price API 10 s).
  [[nodiscard]] std::chrono::milliseconds timeout(Service service) const;

 private:
  [[nodiscard]] const nlohmann::ordered_json* find(std::string_view key) const;
  [[nodiscard]] const nlohmann::ordered_json& require(std::string_view key) const;
  [[noreturn]] void wrong_type(std::string_view key, const nlohmann::ordered_json& value,
                               std::string_view wanted) const;

  std::unique_ptr<nlohmann::ordered_json> tree_;
  std::string source_;
};

/// The settings file's path: the environment's PELK_SETTINGS, else "settings.json" in the
/// working directory.
[[nodiscard]] std::filesystem::path settings_path();

/// The process's settings: a scoped override when one is active, else the settings file,
/// read once on first use (a failed read is tried again on the next call).
[[nodiscard]] const Settings& settings();

/// Replaces the process's settings while it lives (tests point services at local stubs);
/// the previous settings come back when it ends. Overrides nest; end them in reverse order.
class ScopedSettings {
 public:
  explicit ScopedSettings(Settings replacement);
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;
  ~ScopedSettings();

  [[nodiscard]] const Settings& get() const noexcept { return *current_; }

 private:
  std::shared_ptr<const Settings> current_;
  std::shared_ptr<const Settings> previous_;
};

}  // namespace support
