/*
 * Checks how settings are read from JSON text or a file, and pins the exact wording of errors,
 * since a user sees only that text. Most tests read one shared in-memory sample; those about files
 * use a fixture that owns a temporary path. Failing reads go through error_of, which turns the
 * exception into text to compare. Tests of the process-wide settings change the PELK_SETTINGS
 * environment variable, so they must not run in parallel threads with others that read it. The
 * last test checks the example settings file in the source tree.
 */
#include "support/settings.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "rig/paths.hpp"
#include "support/json.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <tuple>
#include <vector>

namespace {

using support::Service;
using support::SettingError;
using support::Settings;
using namespace std::chrono_literals;

// Must match the text under "keys" in sample(), which is written out there again because a raw
// string cannot take in a constant.
constexpr std::string_view kSecretValue = "s3cr3t-sealing-key";

// Several entries are wrong on purpose, such as a zero timeout or a text where a number belongs.
// They stay harmless until a test asks for that key, so loading does not check types. Here "huge"
// is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
const Settings& sample() {
  // Parsed on first use and shared by the tests from then on; being const, no test can change it
  // for the next. The second argument is the name that error messages give as the file.
  static const Settings settings = Settings::from_text(R"({
    "chains": {"QelChain": {"rpc": ["http://127.0.0.1:1/a", "http://127.0.0.1:1/b"],
                            "archival": []}},
    "service": {"base_url": "http://127.0.0.1:2/", "local_url": ""},
    "game_api": {"endpoint": "http://127.0.0.1:3", "art_host": null},
    "numbers": {"count": 7, "ratio": 0.25, "whole": 2, "huge": 18446744073709551615},
    "debug": true,
    "mixed": ["a", 1],
    "keys": {"saved_login": "s3cr3t-sealing-key", "listed": ["s3cr3t-sealing-key"]},
    "timeouts": {"rpc": 2.5, "webhook": 1, "game_api": 0, "balance": "fast"}
  })",
                                                       "test.json");
  return settings;
}

// The message of the SettingError that `read` throws (empty when it throws none).
std::string error_of(const std::function<void()>& read) {
  // Only SettingError is caught: an exception of another type escapes and fails the test, so the
  // error type is checked along with the text.
  try {
    read();
  } catch (const SettingError& error) {
    return error.what();
  }
  // A read that wrongly succeeds gives an empty text, which then differs from the message the
  // caller expects.
  return {};
}

TEST(Settings, ReadsTypedValuesByDottedKey) {
  const Settings& settings = sample();
  EXPECT_EQ(settings.text("service.base_url"), "http://127.0.0.1:2/");
  EXPECT_EQ(settings.texts("chains.QelChain.rpc"),
            (std::vector<std::string>{"http://127.0.0.1:1/a", "http://127.0.0.1:1/b"}));
  // An empty list is returned as such, while an empty text is treated as missing.
  EXPECT_TRUE(settings.texts("chains.QelChain.archival").empty());
  EXPECT_EQ(settings.integer("numbers.count"), 7);
  // Exact comparison is fine here, as 0.25 has an exact binary form.
  EXPECT_EQ(settings.number("numbers.ratio"), 0.25);
  // A whole number in the JSON may be read as a fractional type; the reverse is refused, as the
  // error cases show for "numbers.ratio".
  EXPECT_EQ(settings.number("numbers.whole"), 2.0);
  EXPECT_TRUE(settings.flag("debug"));
  EXPECT_EQ(settings.secret("keys.saved_login").reveal(), kSecretValue);
  // An ordered_json object keeps its keys in file order and compares them in that order, so this
  // also fails if a section comes back rearranged.
  EXPECT_EQ(settings.json("chains.QelChain"), nlohmann::ordered_json::parse(
                                                  R"({"rpc": ["http://127.0.0.1:1/a",
                                                      "http://127.0.0.1:1/b"], "archival": []})"));
}

TEST(Settings, NullOrEmptyTextCountsAsNotSet) {
  const std::vector<std::tuple<std::string, bool>> cases = {
      {"service.base_url", true},         {"service.local_url", false},  // ""
      {"game_api.art_host", false},                                      // null
      {"game_api.missing", false},        {"missing.section", false},
      {"chains.QelChain.archival", true},  // an empty list is a value
  };
  for (const auto& [key, set] : cases) {
    EXPECT_EQ(sample().has(key), set) << key;
  }
}

TEST(Settings, MissingOrWronglyTypedSettingNamesKeyAndFile) {
  const Settings& s = sample();
  // Each read is wrapped in a function because the calls return different types. The message names
  // the part at fault: "debug.level" blames "debug", a flag that cannot be entered, while a wholly
  // absent path is named in full. List items count from 0, so in ["a", 1] the number is item 1. A
  // malformed key is the caller's mistake, so its message names no file.
  const std::vector<std::tuple<std::function<void()>, std::string>> cases = {
      {[&] { (void)s.text("game_api.missing"); },
       R"(setting "game_api.missing" is not set in test.json)"},
      {[&] { (void)s.text("missing.section.key"); },
       R"(setting "missing.section.key" is not set in test.json)"},
      {[&] { (void)s.text("service.local_url"); },
       R"(setting "service.local_url" is not set in test.json)"},
      {[&] { (void)s.json("game_api.art_host"); },
       R"(setting "game_api.art_host" is not set in test.json)"},
      {[&] { (void)s.text("numbers.count"); },
       R"(setting "numbers.count" in test.json must be a text, not a whole number)"},
      {[&] { (void)s.integer("numbers.ratio"); },
       R"(setting "numbers.ratio" in test.json must be a whole number, not a number with a fraction)"},
      // just above the largest signed 64-bit value
      {[&] { (void)s.integer("numbers.huge"); },
       R"(setting "numbers.huge" in test.json must be a whole number within 64 bits)"},
      {[&] { (void)s.number("debug"); },
       R"(setting "debug" in test.json must be a number, not a flag)"},
      {[&] { (void)s.flag("numbers.count"); },
       R"(setting "numbers.count" in test.json must be a flag (true or false), not a whole number)"},
      {[&] { (void)s.texts("service.base_url"); },
       R"(setting "service.base_url" in test.json must be a list of texts, not a text)"},
      {[&] { (void)s.texts("mixed"); },
       R"(setting "mixed" in test.json must be a list of texts; item 1 is a whole number)"},
      {[&] { (void)s.text("debug.level"); },
       R"(setting "debug" in test.json must be a section, not a flag)"},
      {[&] { (void)s.text("service..base_url"); },
       R"(setting key "service..base_url" is malformed)"},
      {[&] { (void)s.text_or("numbers.count", "x"); },
       R"(setting "numbers.count" in test.json must be a text, not a whole number)"},
      // secrets: the value is never part of the text
      {[&] { (void)s.integer("keys.saved_login"); },
       R"(setting "keys.saved_login" in test.json must be a whole number, not a text)"},
      {[&] { (void)s.secret("keys.listed"); },
       R"(setting "keys.listed" in test.json must be a text, not a list)"},
  };
  for (const auto& [read, message] : cases) {
    EXPECT_EQ(error_of(read), message);
  }
}

// A default stands in for a value that is absent, null or empty text. It does not hide a wrong
// type: text_or on "numbers.count" is among the error cases above.
TEST(Settings, DefaultsApplyOnlyWhenNotSet) {
  const Settings& s = sample();
  EXPECT_EQ(s.text_or("service.base_url", "fallback"), "http://127.0.0.1:2/");
  EXPECT_EQ(s.text_or("service.local_url", "fallback"), "fallback");
  EXPECT_EQ(s.integer_or("numbers.absent", 60), 60);
  EXPECT_EQ(s.integer_or("numbers.count", 60), 7);
  EXPECT_EQ(s.number_or("game_api.art_host", 1.5), 1.5);
  EXPECT_FALSE(s.flag_or("verbose", false));
  // The whole "Klaytn" section is absent, not just its last key, and the default still applies.
  EXPECT_EQ(s.texts_or("chains.Klaytn.rpc", {"x"}), std::vector<std::string>{"x"});
}

TEST(Settings, TimeoutsHaveDefaultsAndBounds) {
  const Settings empty = Settings::from_text("{}");
  const std::vector<std::tuple<Service, std::chrono::milliseconds>> defaults = {
      {Service::rpc, 30s},          {Service::web_service, 30s}, {Service::game_api, 30s},
      {Service::webhook, 15s},      {Service::balance, 30s},     {Service::dex_price, 10s},
      {Service::hero_history, 30s},
  };
  for (const auto& [service, expected] : defaults) {
    EXPECT_EQ(empty.timeout(service), expected);
  }
  // Seconds may have a fraction: 2.5 becomes 2500 ms.
  EXPECT_EQ(sample().timeout(Service::rpc), 2500ms);
  EXPECT_EQ(sample().timeout(Service::webhook), 1s);
  // Defaults apply service by service: the sample has a "timeouts" section but no entry for this
  // one.
  EXPECT_EQ(sample().timeout(Service::web_service), 30s);
  // Zero is refused with an error; it means neither "no limit" nor "use the default".
  EXPECT_EQ(
      error_of([] { (void)sample().timeout(Service::game_api); }),
      R"(setting "timeouts.game_api" in test.json must be seconds more than 0 and at most 3600)");
  EXPECT_EQ(error_of([] { (void)sample().timeout(Service::balance); }),
            R"(setting "timeouts.balance" in test.json must be a number, not a text)");
}

// A settings file in the temporary folder, removed when the test ends.
class SettingsFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line reads it. Each call replaces the former content. Binary mode and the view's own
  // length keep the bytes exact, including a NUL in the middle.
  void write(std::string_view text) { std::ofstream(path_, std::ios::binary) << text; }
  // The process id keeps test programs running side by side apart. Tests within one process share
  // the path, so each must leave it free for the next.
  const std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                      ("pelk_settings_" + std::to_string(::getpid()) + ".json");
  // Removing a path that does not exist is no error, so a test need not have written the file.
  void TearDown() override { std::filesystem::remove(path_); }
};

TEST_F(SettingsFile, ReadsTheFileAndNamesItInErrors) {
  write(R"({"data_dir": "/srv/data"})");
  const Settings settings = Settings::from_file(path_);
  EXPECT_EQ(settings.text("data_dir"), "/srv/data");
  EXPECT_EQ(error_of([&] { (void)settings.text("game_api.endpoint"); }),
            "setting \"game_api.endpoint\" is not set in " + path_.string());
}

TEST_F(SettingsFile, UnreadableOrBrokenFileNamesFileAndPosition) {
  // Nothing has been written yet, so the path does not exist; this check must stay ahead of the
  // first write.
  EXPECT_EQ(error_of([&] { (void)Settings::from_file(path_); }),
            "settings file \"" + path_.string() + "\" cannot be read: No such file or directory");
  // An unterminated key text: the parser's message would quote it.
  write("{\"keys\": {\n  \"saved_login\": \"s3cr3t-sealing-key\n}}");
  EXPECT_EQ(
      error_of([&] { (void)Settings::from_file(path_); }),
      "settings file \"" + path_.string() + "\" is not valid JSON: error at line 2, column 37");
  // Valid JSON, so it passes the parser and is refused for its top-level type.
  write("[1, 2]");
  EXPECT_EQ(error_of([&] { (void)Settings::from_file(path_); }),
            "settings in " + path_.string() + " must be one JSON object, not a list");
}

// A hostile or broken file is refused whole with the file's name, never a crash: nesting past
// the JSON limit, a NUL byte, a size past it.
TEST_F(SettingsFile, ADeeplyNestedOrOversizedFileIsRefusedNamingIt) {
  // The object is level 1 and the first bracket level 2, so the 256th bracket is the first at
  // level 257. Six characters come before the brackets, which puts it at column 6 + 256 = 262.
  const std::string deep =
      R"({"a": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  // The NUL follows the eight characters of {"a": 1}, hence column 9. It is added as a single char
  // because a string literal would end there. The last text has max_json_bytes of padding plus 11
  // bytes around it, so it is just over the limit.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {deep, "settings file \"" + path_.string() +
                 "\" is nested deeper than 256 levels: error at line 1, column 262"},
      // The settings after a NUL byte would be dropped unread.
      {std::string(R"({"a": 1})") + '\0' + R"({"rpc": []})",
       "settings file \"" + path_.string() + "\" holds a NUL byte: error at line 1, column 9"},
      {R"({"pad": ")" + std::string(support::max_json_bytes, 'x') + "\"}",
       "settings file \"" + path_.string() +
           "\" cannot be read: larger than the 8388608 bytes "
           "allowed"},
  };
  for (const auto& [text, message] : cases) {
    write(text);
    EXPECT_EQ(error_of([&] { (void)Settings::from_file(path_); }), message);
  }
  // The same limits hold for text given in code.
  EXPECT_EQ(error_of([&] { (void)Settings::from_text(deep, "deep.json"); }),
            "settings file \"deep.json\" is nested deeper than 256 levels: error at line 1, "
            "column 262");
}

// Numbers past what a setting can hold are named by key with that reason, not as a syntax
// fault or a wrong type.
TEST(Settings, NumbersOutOfRangeAreNamedByKey) {
  // 1e999 is beyond the largest double, about 1.8e308, so loading itself fails, before anyone asks
  // for the key.
  EXPECT_EQ(
      error_of([] { (void)Settings::from_text(R"({"timeouts": {"rpc": 1e999}})", "range.json"); }),
      R"(setting "timeouts.rpc" in range.json is out of range: number beyond the range of )"
      R"(a double)");
  // A bad number inside a list is reported under the key of the list, without its position.
  EXPECT_EQ(error_of([] { (void)Settings::from_text(R"({"list": [1, -2e400]})", "range.json"); }),
            R"(setting "list" in range.json is out of range: number beyond the range of a double)");
  // 2^64 and -2^63 - 1 fit no 64-bit integer but are well within a double, so this text loads and
  // only integer() refuses them.
  const Settings big = Settings::from_text(
      R"({"above": 18446744073709551616, "below": -9223372036854775809, "flag": 1})", "range.json");
  for (const char* key : {"above", "below"}) {
    EXPECT_EQ(
        error_of([&] { (void)big.integer(key); }),
        fmt::format(R"(setting "{}" in range.json must be a whole number within 64 bits)", key));
  }
  EXPECT_EQ(big.number("above"), 18446744073709551616.0);
  // A double cannot hold this value exactly; both sides round to -2^63 and so compare equal.
  EXPECT_EQ(big.number("below"), -9223372036854775809.0);
  EXPECT_EQ(error_of([&] { (void)big.flag("above"); }),
            R"(setting "above" in range.json must be a flag (true or false), not a whole number)");
}

// A FIFO would block the read until some program writes to it, a device might never end:
// only a regular file is read, and the refusal comes at once.
TEST_F(SettingsFile, APathThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
  // Held open for writing, so that a reader that went ahead would wait for data for ever.
  const int writer = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
  // Stopping here is fine: TearDown still removes the FIFO.
  ASSERT_GE(writer, 0);
  // The read gets its own thread so that the test can time it. Without the explicit launch policy
  // the call might be deferred until get(), and wait_for would never report it ready.
  auto reading = std::async(std::launch::async,
                            [&] { return error_of([&] { (void)Settings::from_file(path_); }); });
  if (reading.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "the read of a FIFO is waiting";
    (void)::write(writer, "{}", 2);  // lets the read end, so that the test can
  }
  ::close(writer);
  // get() comes after the close, so that even a reader that went ahead finds the end of its input
  // and this call returns.
  EXPECT_EQ(reading.get(),
            "settings file \"" + path_.string() + "\" cannot be read: not a regular file");
  // Reading this device would simply give no bytes; it is refused for its kind, not for its
  // content.
  EXPECT_EQ(error_of([] { (void)Settings::from_file("/dev/null"); }),
            "settings file \"/dev/null\" cannot be read: not a regular file");
}

TEST(SettingsPath, ComesFromTheEnvironmentElseTheWorkingDirectory) {
  const char* saved = std::getenv("PELK_SETTINGS");
  // Copied now because the pointer from getenv may no longer be valid once the variable is
  // changed. Afterwards "saved" is only tested for null.
  const std::string restore = saved != nullptr ? saved : "";
  const std::vector<std::tuple<const char*, std::string>> cases = {
      {"/etc/pelk/custom.json", "/etc/pelk/custom.json"},
      {"", "settings.json"},  // set but empty: the default
      {nullptr, "settings.json"},
  };
  for (const auto& [value, expected] : cases) {
    if (value != nullptr) {
      ::setenv("PELK_SETTINGS", value, 1);
    } else {
      ::unsetenv("PELK_SETTINGS");
    }
    EXPECT_EQ(support::settings_path(), expected);
  }
  // If the variable was not set at the start, the last case has already removed it. The null case
  // must therefore stay last.
  if (saved != nullptr) {
    ::setenv("PELK_SETTINGS", restore.c_str(), 1);
  }
}

TEST_F(SettingsFile, ProcessSettingsComeFromTheFileUnlessOverridden) {
  write(R"({"service": {"base_url": "http://127.0.0.1:9/file/"}})");
  ::setenv("PELK_SETTINGS", path_.c_str(), 1);
  {
    // The override lasts as long as this object, so it needs a name: an unnamed temporary would
    // end at the semicolon.
    const support::ScopedSettings outer(
        Settings::from_text(R"({"service": {"base_url": "http://127.0.0.1:9/outer/"}})"));
    EXPECT_EQ(support::settings().text("service.base_url"), "http://127.0.0.1:9/outer/");
    {
      const support::ScopedSettings inner(Settings::from_text(R"({"service": {}})"));
      // An override replaces the settings as a whole; neither the outer override nor the file
      // shows through for a key it lacks.
      EXPECT_FALSE(support::settings().has("service.base_url"));
    }
    // Overrides nest: when the inner one ends, the outer one is back, not the file.
    EXPECT_EQ(support::settings().text("service.base_url"), "http://127.0.0.1:9/outer/");
  }
  EXPECT_EQ(support::settings().text("service.base_url"), "http://127.0.0.1:9/file/");
  ::unsetenv("PELK_SETTINGS");
}

TEST(SettingsExample, HoldsEverySettingWithPlaceholdersOnly) {
  const Settings example = Settings::from_file(::test::source_dir() / "settings.example.json");
  // Each address is kept with its key, so that a failure below can say which entry to correct.
  std::vector<std::tuple<std::string, std::string>> addresses;
  for (const std::string key :
       {"service.base_url", "service.local_url", "game_api.endpoint", "game_api.art_host",
        "hero_history.base_url", "dex_price_api.base_url", "balance_services.routescan.base_url",
        "balance_services.bitquery.endpoint", "discord.api_base", "google_sheets.api_base",
        "image_hosts.game_web_app", "image_hosts.market_card", "image_hosts.heroes_card"}) {
    addresses.emplace_back(key, example.text(key));
  }
  for (const std::string chain : {"QelChain", "Klaytn", "Harmony"}) {
    for (const std::string list : {".rpc_nodes", ".archival_nodes"}) {
      const std::string key = "chains." + chain + list;
      const auto nodes = example.texts(key);
      // An empty list is a valid value and would pass the address check below without a single
      // address being looked at.
      EXPECT_FALSE(nodes.empty()) << key;
      for (const auto& node : nodes) {
        addresses.emplace_back(key, node);
      }
    }
  }
  for (const auto& [key, address] : addresses) {
    // No real address: reserved ".invalid" names, or this machine.
    EXPECT_TRUE(address.find(".invalid") != std::string::npos ||
                address.rfind("http://127.0.0.1:", 0) == 0)
        << key;
  }
  // has() is also false for null or empty text, so the example may list these keys as long as it
  // gives them no value.
  EXPECT_FALSE(example.has("keys.saved_login"));
  EXPECT_FALSE(example.has("balance_services.bitquery.api_key"));
  EXPECT_EQ(example.text("data_dir"), "data");
  // Compared with the built-in defaults rather than fixed numbers, so changing a default without
  // updating the example fails here. A new service has to be added to the list by hand.
  const Settings defaults = Settings::from_text("{}");
  for (const auto service :
       {Service::rpc, Service::web_service, Service::game_api, Service::webhook, Service::balance,
        Service::dex_price, Service::hero_history}) {
    EXPECT_EQ(example.timeout(service), defaults.timeout(service));
  }
}

}  // namespace
