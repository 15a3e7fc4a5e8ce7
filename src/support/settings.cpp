/*
 * Loads a JSON settings file into a tree and answers typed lookups by dotted key. The file is read
 * whole into one buffer, parsed, checked to be an object and copied into the tree that a Settings
 * owns; the typed readers then go through `require` and `find`, which turn a missing value into a
 * SettingError. Buffers and trees are wiped on both the normal and the throwing path, since any
 * text may be a key. The process-wide instance is made on first use under a mutex, and an active
 * override is returned ahead of it.
 */
#include "support/settings.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/json.hpp"

namespace support {
namespace {

using Json = nlohmann::ordered_json;

// Ties a service to the last part of its key under "timeouts." and to the seconds used when that
// key is not set.
struct TimeoutSetting {
  Service service;
  std::string_view name;
  int default_seconds;
};

// Holds one row for each Service value. timeout() searches it by service and asserts a match, so a
// new enumerator needs a row here and a larger array size.
constexpr std::array<TimeoutSetting, 7> kTimeouts = {{
    {Service::rpc, "rpc", 30},
    {Service::web_service, "web_service", 30},
    {Service::game_api, "game_api", 30},
    {Service::webhook, "webhook", 15},
    {Service::balance, "balance", 30},
    {Service::dex_price, "dex_price", 10},
    {Service::hero_history, "hero_history", 30},
}};

// The upper bound is inclusive: timeout() accepts 3600 itself.
constexpr double kLongestTimeoutSeconds = 3600;

// Gives the words that follow "not" in a type error. It describes the kind of value and not the
// value, so a key placed under the wrong setting stays out of the message.
std::string_view type_name(const Json& value) noexcept {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "a section";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::boolean:
      return "a flag";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "a whole number";
    case Json::value_t::number_float:
      return "a number with a fraction";
    default:
      // A whole number beyond 64 bits matches none of the numeric cases above, so it has to be
      // told apart from real binary data here.
      return is_big_integer(value) ? "a whole number" : "binary data";
  }
}

// Accepts the null pointer that `find` gives for an absent key. Only null and the empty text count
// as not set: 0, false, an empty list and an empty section are set.
bool is_set(const Json* value) noexcept {
  return value != nullptr && !value->is_null() &&
         !(value->is_string() && value->get_ref<const std::string&>().empty());
}

// Settings may hold keys: their texts are overwritten before the tree is freed.
void wipe_texts(Json& value) noexcept {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    secure_wipe(text.data(), text.capacity());
  } else if (value.is_structured()) {
    for (auto& item : value) {
      wipe_texts(item);
    }
  }
}

[[noreturn]] void unreadable(const std::filesystem::path& path, std::string_view why) {
  throw SettingError(fmt::format("settings file \"{}\" cannot be read: {}", path.string(), why));
}

// Closes the descriptor however the read ends.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() { ::close(fd); }
};

// Only a regular file is read, and at most the JSON limit: a FIFO or a device would block or
// never end. The descriptor is opened without blocking so that even a FIFO is refused at once.
std::string read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) unreadable(path, std::strerror(errno));
  // Declared as soon as the open succeeded, so each later exit closes the descriptor. In the
  // throwing calls below, errno is turned into text before unwinding reaches this close.
  const FileDescriptor closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) unreadable(path, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) unreadable(path, "not a regular file");
  // Checked before the buffer is reserved, so an oversized file is refused without allocating for
  // it.
  if (static_cast<std::uintmax_t>(status.st_size) > max_json_bytes) {
    unreadable(path, fmt::format("larger than the {} bytes allowed", max_json_bytes));
  }
  std::string text;
  // One buffer for all of it: a buffer that grew would leave copies of keys behind unwiped.
  text.reserve(static_cast<std::size_t>(status.st_size));
  std::array<char, 8192> chunk{};
  int failure = 0;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      // The error is stored instead of thrown here, so that the chunk and the partial text are
      // wiped first, and so that a later call cannot change errno before it is reported.
      failure = errno;
      break;
    }
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<std::size_t>(got) > max_json_bytes) {
      // EFBIG stands for the limit of this loop and selects the size message below instead of the
      // system's own wording.
      failure = EFBIG;
      break;
    }
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  secure_wipe(chunk.data(), chunk.size());
  if (failure != 0) {
    secure_wipe(text.data(), text.capacity());
    unreadable(path, failure == EFBIG
                         ? fmt::format("larger than the {} bytes allowed", max_json_bytes)
                         : std::string(std::strerror(failure)));
  }
  return text;
}

// The settings' own words for a refused JSON text: the file, and the key or the position. The
// parser's message is not used as it is, since it may quote the text (keys).
[[noreturn]] void refused_text(const JsonTextError& error, const std::string& source) {
  using Problem = JsonTextError::Problem;
  switch (error.problem()) {
    case Problem::number_out_of_range:
      // With a member name the message can point at the setting itself; without one it falls back
      // to line and column.
      if (!error.member().empty()) {
        throw SettingError(fmt::format("setting \"{}\" in {} is out of range: {}", error.member(),
                                       source, error.reason()));
      }
      throw SettingError(fmt::format(
          "settings file \"{}\" holds a value out of range: {}: error at line {}, column {}",
          source, error.reason(), error.line(), error.column()));
    case Problem::too_deep:
      throw SettingError(fmt::format("settings file \"{}\" is {}: error at line {}, column {}",
                                     source, error.reason(), error.line(), error.column()));
    case Problem::nul_byte:
      throw SettingError(fmt::format("settings file \"{}\" holds {}: error at line {}, column {}",
                                     source, error.reason(), error.line(), error.column()));
    case Problem::too_large:
      throw SettingError(
          fmt::format("settings file \"{}\" is too large: {}", source, error.reason()));
    case Problem::syntax:
      // Leaves the switch for the general message below. That last throw also keeps the function
      // from returning, as [[noreturn]] demands.
      break;
  }
  throw SettingError(
      fmt::format("settings file \"{}\" is not valid JSON: error at line {}, column {}", source,
                  error.line(), error.column()));
}

}  // namespace

Settings Settings::from_file(const std::filesystem::path& path) {
  std::string text = read_file(path);
  // The tree has its own copies of the texts, so the raw buffer is wiped whether parsing succeeds
  // or throws. It must stay intact until `from_text` returns, because that works on a view of it.
  try {
    Settings settings = from_text(text, path.string());
    secure_wipe(text.data(), text.capacity());
    return settings;
  } catch (...) {
    secure_wipe(text.data(), text.capacity());
    throw;
  }
}

Settings Settings::from_text(std::string_view text, std::string source) {
  Json tree;
  try {
    tree = parse_json(text);
  } catch (const JsonTextError& error) {
    refused_text(error, source);
  }
  // The constructor copies the tree, which leaves this local one to be wiped on success as well as
  // when the constructor refuses a root that is not an object.
  try {
    Settings settings(tree, std::move(source));
    wipe_texts(tree);
    return settings;
  } catch (...) {
    wipe_texts(tree);
    throw;
  }
}

// Rejecting any root but an object here is what lets `find` assume that its first step has a
// section to look in. The caller's tree is copied and remains the caller's to wipe.
Settings::Settings(const Json& tree, std::string source) : source_(std::move(source)) {
  if (!tree.is_object()) {
    throw SettingError(
        fmt::format("settings in {} must be one JSON object, not {}", source_, type_name(tree)));
  }
  tree_ = std::make_unique<Json>(tree);
}

// `other` must still own a tree. A moved-from object has none, so it can be destroyed or assigned
// to, but not copied or read.
Settings::Settings(const Settings& other)
    : tree_(std::make_unique<Json>(*other.tree_)), source_(other.source_) {}

Settings::Settings(Settings&& other) noexcept = default;

// The copy is completed before anything here changes, so a failed allocation leaves the old
// settings in place. The temporary then goes to the move assignment, which wipes the old texts.
Settings& Settings::operator=(const Settings& other) {
  if (this != &other) {
    *this = Settings(other);
  }
  return *this;
}

Settings& Settings::operator=(Settings&& other) noexcept {
  if (this != &other) {
    // Assigning the pointer frees the old tree without overwriting it, so the wipe has to come
    // first.
    if (tree_) {
      wipe_texts(*tree_);
    }
    tree_ = std::move(other.tree_);
    source_ = std::move(other.source_);
  }
  return *this;
}

Settings::~Settings() {
  if (tree_) {
    wipe_texts(*tree_);
  }
}

// Walks the tree one dotted part at a time. For "game_api.endpoint" the first dot is at 8, giving
// "game_api"; `start` becomes 9, no further dot is found, `dot` becomes the length 17, and the
// node for "endpoint" is returned. An absent part gives null at any depth. The pointer refers into
// `tree_` and lasts no longer than that tree.
const Json* Settings::find(std::string_view key) const {
  const Json* node = tree_.get();
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(key.find('.', start), key.size());
    const std::string_view name = key.substr(start, dot - start);
    // Catches an empty key, a leading or trailing dot and a doubled one, once the walk gets that
    // far: "a..b" gives null without an error if "a" is absent.
    if (name.empty()) {
      throw SettingError(fmt::format("setting key \"{}\" is malformed", key));
    }
    // The root is an object, so this can only happen after a dot and `start - 1` cannot wrap. With
    // "game_api" set to 5, asking for "game_api.endpoint" reports "game_api" as the wrong type,
    // even through `has`.
    if (!node->is_object()) {
      wrong_type(key.substr(0, start - 1), *node, "a section");
    }
    const auto found = node->find(name);
    if (found == node->end()) {
      return nullptr;
    }
    node = &*found;
    if (dot == key.size()) {
      return node;
    }
    start = dot + 1;
  }
}

// Returns a reference into the tree, so callers copy what they hand out.
const Json& Settings::require(std::string_view key) const {
  const Json* value = find(key);
  if (!is_set(value)) {
    throw SettingError(fmt::format("setting \"{}\" is not set in {}", key, source_));
  }
  return *value;
}

void Settings::wrong_type(std::string_view key, const Json& value, std::string_view wanted) const {
  throw SettingError(fmt::format("setting \"{}\" in {} must be {}, not {}", key, source_, wanted,
                                 type_name(value)));
}

bool Settings::has(std::string_view key) const { return is_set(find(key)); }

std::string Settings::text(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_string()) {
    wrong_type(key, value, "a text");
  }
  return value.get<std::string>();
}

std::int64_t Settings::integer(std::string_view key) const {
  const Json& value = require(key);
  // Tested ahead of the type, so that a whole number that is too large is reported as out of
  // range. Without the check 9223372036854775808, one above the largest signed value, would
  // convert to a negative number.
  if (is_big_integer(value) ||
      (value.is_number_unsigned() &&
       value.get<std::uint64_t>() >
           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
    throw SettingError(
        fmt::format("setting \"{}\" in {} must be a whole number within 64 bits", key, source_));
  }
  // A number written as 5.0 is stored as a fraction and is refused too.
  if (!value.is_number_integer()) {
    wrong_type(key, value, "a whole number");
  }
  return value.get<std::int64_t>();
}

double Settings::number(std::string_view key) const {
  const Json& value = require(key);
  if (is_big_integer(value)) {
    // Whole numbers beyond 64 bits read as numbers; the parser refuses any beyond a double.
    return std::strtod(integer_text(value).c_str(), nullptr);
  }
  // Whole numbers pass as well as fractions, so 3 and 3.5 are both accepted.
  if (!value.is_number()) {
    wrong_type(key, value, "a number");
  }
  return value.get<double>();
}

bool Settings::flag(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_boolean()) {
    wrong_type(key, value, "a flag (true or false)");
  }
  return value.get<bool>();
}

std::vector<std::string> Settings::texts(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_array()) {
    wrong_type(key, value, "a list of texts");
  }
  std::vector<std::string> result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      // Items are counted from 0 in this message.
      throw SettingError(fmt::format("setting \"{}\" in {} must be a list of texts; item {} is {}",
                                     key, source_, i, type_name(value[i])));
    }
    result.push_back(value[i].get<std::string>());
  }
  return result;
}

Secret Settings::secret(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_string()) {
    wrong_type(key, value, "a text");
  }
  return Secret(value.get_ref<const std::string&>());
}

Json Settings::json(std::string_view key) const { return require(key); }

// The fallback covers an absent, null or empty value. The same holds for the other `_or` readers:
// "" under an integer key gives the fallback, while "12" is a type error.
std::string Settings::text_or(std::string_view key, std::string_view fallback) const {
  return has(key) ? text(key) : std::string(fallback);
}

std::int64_t Settings::integer_or(std::string_view key, std::int64_t fallback) const {
  return has(key) ? integer(key) : fallback;
}

double Settings::number_or(std::string_view key, double fallback) const {
  return has(key) ? number(key) : fallback;
}

bool Settings::flag_or(std::string_view key, bool fallback) const {
  return has(key) ? flag(key) : fallback;
}

std::vector<std::string> Settings::texts_or(std::string_view key,
                                            std::vector<std::string> fallback) const {
  return has(key) ? texts(key) : std::move(fallback);
}

std::chrono::milliseconds Settings::timeout(Service service) const {
  const auto setting = std::find_if(kTimeouts.begin(), kTimeouts.end(),
                                    [service](const auto& row) { return row.service == service; });
  assert(setting != kTimeouts.end());
  const std::string key = fmt::format("timeouts.{}", setting->name);
  const double seconds = number_or(key, setting->default_seconds);
  // Phrased as a negated range so that NaN, for which every comparison is false, is refused as
  // well.
  if (!(seconds > 0 && seconds <= kLongestTimeoutSeconds)) {
    throw SettingError(
        fmt::format("setting \"{}\" in {} must be seconds more than 0 and at most {}", key, source_,
                    kLongestTimeoutSeconds));
  }
  // Rounds up, so a tiny positive value cannot become a time-out of zero: 0.0001 s is 0.1 ms and
  // gives 1 ms, while 1.5 s gives exactly 1500 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

std::filesystem::path settings_path() {
  const char* path = std::getenv("PELK_SETTINGS");
  // A variable that is set but empty counts as absent.
  return path != nullptr && *path != '\0' ? std::filesystem::path(path)
                                          : std::filesystem::path("settings.json");
}

namespace {

// The mutex guards both pointers. The override is shared because the ScopedSettings that installed
// it, and one nested inside it, hold it too.
struct ProcessSettings {
  std::mutex mutex;
  std::unique_ptr<const Settings> loaded;
  std::shared_ptr<const Settings> override;
};

// A function-local static is built on first use, with the language guarding against two threads
// doing so at once, so callers do not depend on the order of static initialisation.
ProcessSettings& process_settings() {
  static ProcessSettings state;
  return state;
}

}  // namespace

const Settings& settings() {
  ProcessSettings& state = process_settings();
  // Held while the file is read too, so threads that arrive together on first use wait for one
  // load. The lock ends with the call, but the returned reference does not: one to an override is
  // valid only while something still owns that override.
  const std::lock_guard lock(state.mutex);
  if (state.override) {
    return *state.override;
  }
  if (!state.loaded) {
    // If loading throws, `loaded` stays null, which is what makes the next call try again.
    state.loaded = std::make_unique<const Settings>(Settings::from_file(settings_path()));
  }
  return *state.loaded;
}

ScopedSettings::ScopedSettings(Settings replacement)
    : current_(std::make_shared<const Settings>(std::move(replacement))) {
  ProcessSettings& state = process_settings();
  const std::lock_guard lock(state.mutex);
  // Keeps the outer override, or null if there was none, and so holds it alive while this one is
  // in front.
  previous_ = std::exchange(state.override, current_);
}

ScopedSettings::~ScopedSettings() {
  ProcessSettings& state = process_settings();
  const std::lock_guard lock(state.mutex);
  // Putting back null makes `settings()` use the file again. This object's own share in `current_`
  // is released after the body, when the lock is already gone.
  state.override = previous_;
}

}  // namespace support
