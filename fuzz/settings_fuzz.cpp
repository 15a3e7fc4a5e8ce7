// libFuzzer entry point for the settings loader: the input is a settings file's text. It may be
// refused with a SettingError; nothing may crash, and every setting the text holds must read
// as each typed reader sees it (a value or a SettingError), at every dotted key down the tree.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/json.hpp"
#include "support/settings.hpp"

namespace {

// Keys deeper than this are not walked: the loader's limits are fuzzed, not the walk.
constexpr int kWalkDepth = 6;

void dotted_keys(const nlohmann::ordered_json& tree, const std::string& prefix, int depth,
                 std::vector<std::string>& keys) {
  if (!tree.is_object() || depth == kWalkDepth) return;
  for (const auto& [name, value] : tree.items()) {
    const std::string key = prefix.empty() ? name : prefix + "." + name;
    keys.push_back(key);
    dotted_keys(value, key, depth + 1, keys);
  }
}

template <class Read>
void read(Read&& reader) {
  try {
    (void)reader();
  } catch (const support::SettingError&) {
    // a missing setting or one of another type: the expected outcome for most keys
  }
}

void read_every_way(const support::Settings& settings, const std::string& key) {
  read([&] { return settings.has(key); });
  read([&] { return settings.text(key); });
  read([&] { return settings.integer(key); });
  read([&] { return settings.number(key); });
  read([&] { return settings.flag(key); });
  read([&] { return settings.texts(key); });
  read([&] { return settings.secret(key).size(); });
  read([&] { return settings.json(key).size(); });
  read([&] { return settings.texts_or(key, {}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<support::Settings> settings;
  try {
    settings.emplace(support::Settings::from_text(text, "fuzz.json"));
  } catch (const support::SettingError&) {
    return 0;  // refused whole, as a broken file must be
  }
  std::vector<std::string> keys;
  dotted_keys(support::parse_json(text), "", 0, keys);
  for (const auto& key : keys) read_every_way(*settings, key);
  for (const auto service :
       {support::Service::rpc, support::Service::web_service, support::Service::game_api,
        support::Service::webhook, support::Service::balance}) {
    read([&] { return settings->timeout(service); });
  }
  read_every_way(*settings, "a..b");  // malformed keys are refused, not walked
  // Copies keep the tree whole (and wipe it when they go).
  const support::Settings copy = *settings;
  read([&] { return copy.has("timeouts.rpc"); });
  return 0;
}
