/*
 * Reads and writes the two JSON files behind a Google sign-in and checks their entries before
 * handing them on. Both readers parse into a SecretTree, copy the entries out through the small
 * text helpers and pass the addresses to require_endpoint before they return. Saving goes the
 * other way: it builds a tree, turns it into text and wipes both, leaving out an empty refresh
 * token or a missing expiry, which the loader reads back as absent. The expiry functions convert
 * between that entry's text and a time point.
 */
#include "bot/sheets/google_credentials.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "bot/client/private_file.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel::google {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A token that ends this soon counts as ended: a request made with it would race the end.
constexpr std::chrono::seconds kExpiryMargin{60};

// A file's tree that wipes its texts when it goes: both files hold secrets.
class SecretTree {
 public:
  // The parser's message does not say which file it read, so the path is put in front. Once
  // construction succeeds the tree is an object, and the readers can call find on it without
  // asking again.
  SecretTree(const support::Secret& text, const fs::path& file) {
    try {
      tree_ = support::parse_json(text.reveal());
    } catch (const support::ValueError& error) {
      throw support::ValueError(fmt::format("{}: {}", file.string(), error.what()));
    }
    if (!tree_.is_object()) {
      throw support::ValueError(fmt::format("{}: not a JSON object", file.string()));
    }
  }
  ~SecretTree() { wipe_texts(tree_); }
  // Copying is off so that the secrets stay in one tree. References from get(), and pointers into
  // it, end with this object.
  SecretTree(const SecretTree&) = delete;
  SecretTree& operator=(const SecretTree&) = delete;
  [[nodiscard]] const Json& get() const noexcept { return tree_; }

 private:
  Json tree_;
};

// The member's text; none when it is missing or null. Messages name the entry, never a value.
std::optional<std::string> optional_text(const Json& map, std::string_view key,
                                         const fs::path& file) {
  const auto found = map.find(std::string(key));
  if (found == map.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    throw support::ValueError(fmt::format("{}: \"{}\" is not a text", file.string(), key));
  }
  return found->get<std::string>();
}

// An empty text is refused like a missing one, because an empty address or client id would
// otherwise fail only later, far from the file that caused it.
std::string required_text(const Json& map, std::string_view key, const fs::path& file) {
  auto text = optional_text(map, key, file);
  if (!text || text->empty()) {
    throw support::ValueError(fmt::format("{}: \"{}\" is missing", file.string(), key));
  }
  return std::move(*text);
}

// A missing or null entry gives an empty Secret instead of an error; callers ask empty() to find
// out.
support::Secret secret_text(const Json& map, std::string_view key, const fs::path& file) {
  auto text = optional_text(map, key, file);
  if (!text) return {};
  support::Secret secret(std::move(*text));
  return secret;
}

// Reads exactly count digits, so "05" gives 5 while a sign or blank is refused. The range is not
// checked against the text: callers must make sure that position + count stays within it.
int digits(std::string_view text, std::size_t position, std::size_t count) {
  int value = 0;
  for (std::size_t i = position; i < position + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      throw support::ValueError("not an expiry time (YYYY-MM-DDTHH:MM:SSZ)");
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// Walks objects and lists down to their texts. get_ref reaches the stored string itself, where get
// would return a copy and leave the original untouched.
void wipe_texts(Json& tree) noexcept {
  if (tree.is_string()) {
    auto& text = tree.get_ref<std::string&>();
    support::secure_wipe(text.data(), text.size());
  } else if (tree.is_structured()) {
    for (auto& member : tree) wipe_texts(member);
  }
}

void require_endpoint(std::string_view url, std::string_view what) {
  const std::string text(url);
  // The cast matters where char is signed: bytes above 0x7f would turn negative and be taken for
  // control characters.
  const bool printable = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
  });
  const std::string origin = support::http::origin(text);
  bool allowed = printable && !origin.empty();
  if (allowed && origin.starts_with("http://")) {
    const std::string host = origin.substr(7, origin.rfind(':') - 7);
    allowed = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  }
  if (!allowed) {
    throw support::ValueError(
        fmt::format("{} must be an https address (or http on this machine)", what));
  }
}

ClientSecrets read_client_secrets(const fs::path& file) {
  const auto text = client::read_file(file);
  if (!text) {
    throw support::IoError(fmt::format(
        "{} is missing: download the OAuth client of an installed application from the Google console and save it there",
        file.string()));
  }
  const SecretTree tree(*text, file);
  // Points into the tree, so it must not be used after the tree is gone. The first section that is
  // an object wins, which puts "installed" before "web".
  const Json* client = nullptr;
  for (const char* section : {"installed", "web"}) {
    if (const auto found = tree.get().find(section);
        found != tree.get().end() && found->is_object()) {
      client = &*found;
      break;
    }
  }
  if (client == nullptr) {
    throw support::ValueError(
        fmt::format("{}: no \"installed\" section of an OAuth client", file.string()));
  }
  ClientSecrets secrets{required_text(*client, "client_id", file),
                        support::Secret(required_text(*client, "client_secret", file)),
                        required_text(*client, "auth_uri", file),
                        required_text(*client, "token_uri", file)};
  // The browser is sent to the first address, and the client secret and sign-in codes to the
  // second, so neither is handed on unchecked.
  require_endpoint(secrets.auth_uri, fmt::format("{}: \"auth_uri\"", file.string()));
  require_endpoint(secrets.token_uri, fmt::format("{}: \"token_uri\"", file.string()));
  return secrets;
}

bool UserCredentials::expired(WallTime now) const {
  // With an expiry of 12:00:00 the token counts as ended from 11:59:00 on. Without an expiry it
  // never does, and only a refused request would show that it has ended.
  return expiry.has_value() && now + kExpiryMargin >= *expiry;
}

std::optional<UserCredentials> load_user_credentials(const fs::path& file) {
  const auto text = client::read_file(file, {.follow_links = false, .owner_only = true});
  if (!text) return std::nullopt;
  const SecretTree tree(*text, file);
  const Json& map = tree.get();
  UserCredentials credentials;
  // A file without tokens still loads: valid() is then false, and refresh() refuses an empty
  // refresh token. The address and client id below are required because a refresh cannot be sent
  // without them.
  credentials.token = secret_text(map, "token", file);
  credentials.refresh_token = secret_text(map, "refresh_token", file);
  credentials.token_uri = required_text(map, "token_uri", file);
  credentials.client_id = required_text(map, "client_id", file);
  credentials.client_secret = secret_text(map, "client_secret", file);
  require_endpoint(credentials.token_uri, fmt::format("{}: \"token_uri\"", file.string()));
  if (const auto scopes = map.find("scopes"); scopes != map.end() && !scopes->is_null()) {
    if (!scopes->is_array() ||
        !std::all_of(scopes->begin(), scopes->end(), [](const Json& s) { return s.is_string(); })) {
      throw support::ValueError(
          fmt::format("{}: \"scopes\" is not a list of texts", file.string()));
    }
    credentials.scopes = scopes->get<std::vector<std::string>>();
  }
  if (const auto expiry = optional_text(map, "expiry", file)) {
    try {
      credentials.expiry = parse_expiry(*expiry);
    } catch (const support::ValueError& error) {
      // The inner message begins with "not an expiry time", so the whole reads as a sentence after
      // "is".
      throw support::ValueError(fmt::format("{}: \"expiry\" is {}", file.string(), error.what()));
    }
  }
  return credentials;
}

void save_user_credentials(const fs::path& file, const UserCredentials& credentials) {
  Json tree = Json::object();
  tree["token"] = std::string(credentials.token.reveal());
  if (!credentials.refresh_token.empty()) {
    tree["refresh_token"] = std::string(credentials.refresh_token.reveal());
  }
  tree["token_uri"] = credentials.token_uri;
  tree["client_id"] = credentials.client_id;
  tree["client_secret"] = std::string(credentials.client_secret.reveal());
  tree["scopes"] = credentials.scopes;
  if (credentials.expiry) tree["expiry"] = format_expiry(*credentials.expiry);
  std::string text = support::py::dumps(tree);
  // Set up before the tree is wiped and the file written, so the text is overwritten even when
  // writing throws.
  const support::WipeOnExit wipe_text(text);
  wipe_texts(tree);
  client::write_private_file(file, text);
}

WallTime parse_expiry(std::string_view text) {
  // Only "Z" is taken off. A numeric offset such as "+00:00" is refused further down, so a time is
  // never read in the wrong zone.
  if (text.ends_with('Z')) text.remove_suffix(1);
  if (const auto dot = text.find('.'); dot != std::string_view::npos) {
    (void)digits(text, dot + 1, text.size() - dot - 1);
    text = text.substr(0, dot);
  }
  // The length test must come first: the fixed positions here and in the digits calls below are
  // read without further checks.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    throw support::ValueError("not an expiry time (YYYY-MM-DDTHH:MM:SSZ)");
  }
  using namespace std::chrono;
  const year_month_day date{year{digits(text, 0, 4)},
                            month{static_cast<unsigned>(digits(text, 5, 2))},
                            day{static_cast<unsigned>(digits(text, 8, 2))}};
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  // ok() catches days that do not exist, such as 2024-02-30. A second of 60 is let through for
  // leap seconds, and 23:59:60 becomes 00:00:00 of the next day.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
    throw support::ValueError("not an expiry time (YYYY-MM-DDTHH:MM:SSZ)");
  }
  return time_point_cast<system_clock::duration>(sys_days(date) + hours(hour) + minutes(minute) +
                                                 seconds(second));
}

std::string format_expiry(WallTime time) {
  using namespace std::chrono;
  // Rounds down, so the written expiry is never later than the real one. The date is then the
  // whole days, and the clock time what is left of them.
  const auto whole = floor<seconds>(time);
  const auto date_part = floor<days>(whole);
  const year_month_day date(date_part);
  const hh_mm_ss clock_time(whole - date_part);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock_time.hours().count(), clock_time.minutes().count(),
                     clock_time.seconds().count());
}

}  // namespace qel::google
