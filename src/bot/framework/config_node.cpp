/*
 * Reads and writes settings in a JSON tree that several views share. A view keeps the shared root
 * and the steps from it to its own map, not a pointer into the tree, so each access walks the
 * steps again and sees the latest changes. The typed readers go through `find`, which resolves the
 * map and drops a missing or null member, then hand the value and its key path to a converter.
 * Writes go through `mutable_dict`, which creates missing maps on the way. The token look-ups are
 * static and work on the map they are given.
 */
#include "bot/framework/config_node.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realms/realm.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

// One static object, so that `to_dict` can return a reference for a missing map that stays valid
// after the call.
const Json& empty_map() {
  static const Json empty = Json::object();
  return empty;
}

// An empty key stands for the root of the tree, which has no key to quote.
[[noreturn]] void not_a_map(std::string_view key) {
  if (key.empty()) throw support::ValueError("Bot configuration is not a map");
  throw support::ValueError(fmt::format("Configuration key \"{}\": not a map", key));
}

std::string entry_key(std::string_view key, std::size_t index) {
  return fmt::format("{}[{}]", key, index);
}

// The member's value when it is present and not null.
const Json* present(const Json& map, std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

RealmSection::RealmSection(const Realm* realm) {
  if (realm != nullptr) chain_ = realm->chain();
}

RealmSection::RealmSection(const Realm& realm) : chain_(realm.chain()) {}

NodeConfig::NodeConfig() : NodeConfig(Json::object()) {}

NodeConfig::NodeConfig(Json map, std::string label)
    : root_(std::make_shared<Json>(std::move(map))), path_(std::move(label)) {}

// Nothing is looked up here: the member may be missing or no map, and that shows only on access.
// Sharing `root_` keeps the tree alive even after the parent node is gone.
NodeConfig::NodeConfig(const NodeConfig& parent, std::string_view key)
    : root_(parent.root_), steps_(parent.steps_), path_(parent.key_path(key)) {
  steps_.push_back(Step{std::string(key), std::nullopt});
}

NodeConfig::NodeConfig(const NodeConfig& parent, std::string_view key, std::size_t index)
    : root_(parent.root_), steps_(parent.steps_), path_(entry_key(parent.key_path(key), index)) {
  steps_.push_back(Step{std::string(key), index});
}

NodeConfig NodeConfig::from_dict(Json map) { return NodeConfig(std::move(map)); }

// Only this node moves to the new tree; nodes made from it earlier hold the old one through their
// own `root_`. The steps are dropped because the new map is itself the root.
void NodeConfig::load(Json map) {
  root_ = std::make_shared<Json>(std::move(map));
  steps_.clear();
}

std::string NodeConfig::key_path(std::string_view key) const { return join_key(path_, key); }

// Null means that some step is missing, while a wrong type on the way throws. With steps "a" and
// "b"[2] on {"a": {"b": [{}, {}]}}, the list has 2 entries, 2 >= 2 holds, and the result is null.
const Json* NodeConfig::resolve() const {
  const Json* at = root_.get();
  std::string path;
  for (const auto& step : steps_) {
    if (at->is_null()) return nullptr;
    if (!at->is_object()) not_a_map(path);
    path = join_key(path, step.key);
    at = present(*at, step.key);
    if (at == nullptr) return nullptr;
    if (step.index) {
      if (!at->is_array()) throw_bad_value(path, "a list");
      if (*step.index >= at->size()) return nullptr;
      path = entry_key(path, *step.index);
      at = &(*at)[*step.index];
    }
  }
  return at->is_null() ? nullptr : at;
}

const Json& NodeConfig::to_dict() const {
  const Json* map = resolve();
  if (map == nullptr) return empty_map();
  if (!map->is_object()) not_a_map(path_);
  return *map;
}

// Inserting a member can move its neighbours, since ordered_json keeps members in a vector, so
// references from earlier reads must not be held across this call.
Json& NodeConfig::mutable_dict() {
  (void)to_dict();  // the same errors as a read, before anything is put in place
  Json* at = root_.get();
  for (const auto& step : steps_) {
    if (at->is_null()) *at = Json::object();
    // operator[] adds a missing member as null; the next round or the test after the loop turns it
    // into a map.
    at = &(*at)[step.key];
    if (step.index) {
      // List entries are not created: a missing or too short list is a KeyError here, although
      // reading the same node gives an empty map.
      if (!at->is_array() || *step.index >= at->size()) {
        throw support::KeyError(fmt::format("Configuration key \"{}\": no such entry", path_));
      }
      at = &(*at)[*step.index];
    }
  }
  if (at->is_null()) *at = Json::object();
  return *at;
}

const Json* NodeConfig::find(std::string_view key) const { return present(to_dict(), key); }

const Json& NodeConfig::require(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) {
    throw support::KeyError(fmt::format("Configuration key \"{}\" is missing", key_path(key)));
  }
  return *value;
}

double NodeConfig::fraction_or(std::string_view key, double fallback) const {
  const Json* value = find(key);
  return value == nullptr ? fallback : to_fraction(*value, key_path(key));
}

std::int64_t NodeConfig::whole_or(std::string_view key, std::int64_t fallback) const {
  return optional_whole(key).value_or(fallback);
}

std::optional<std::int64_t> NodeConfig::optional_whole(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  return to_whole(*value, key_path(key));
}

bool NodeConfig::flag_or(std::string_view key, bool fallback) const {
  const Json* value = find(key);
  return value == nullptr ? fallback : to_flag(*value, key_path(key));
}

std::optional<std::string> NodeConfig::optional_text(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  return to_text(*value, key_path(key));
}

std::vector<HeroId> NodeConfig::hero_ids_or_empty(std::string_view key) const {
  const Json* value = find(key);
  return value == nullptr ? std::vector<HeroId>{} : to_hero_ids(*value, key_path(key));
}

std::vector<std::string> NodeConfig::texts_or_empty(std::string_view key) const {
  const Json* value = find(key);
  return value == nullptr ? std::vector<std::string>{} : to_texts(*value, key_path(key));
}

std::size_t NodeConfig::list_size(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return 0;
  if (!value->is_array()) throw_bad_value(key_path(key), "a list");
  return value->size();
}

// The returned pointer leads into `map`, so it holds only while the map lives unchanged. The
// section's "DEFAULT" beats the token's own name at the top level: with 2 under the former and 5
// under the latter, the result is 2.
TokenEntry NodeConfig::find_entry_by_token(const Json& map, Token token, RealmSection realm,
                                           std::string_view map_key) {
  if (map.is_null()) return {};
  if (!map.is_object()) not_a_map(map_key.empty() ? "(token map)" : map_key);
  const std::string_view keys[] = {token.name(), name(token.category()), "DEFAULT"};
  const auto first_of = [&](const Json& section, const std::string& section_key) -> TokenEntry {
    for (const auto key : keys) {
      if (const Json* value = present(section, key)) return {value, join_key(section_key, key)};
    }
    return {};
  };
  if (const auto chain = realm.chain()) {
    const auto abbreviation = chain->abbreviation();
    if (const Json* section = present(map, abbreviation)) {
      const std::string section_key = join_key(map_key, abbreviation);
      if (!section->is_object()) not_a_map(section_key);
      // A section without a usable entry is no error; the search goes on at the top level.
      if (auto entry = first_of(*section, section_key); entry.value) return entry;
    }
  }
  return first_of(map, std::string(map_key));
}

Json NodeConfig::get_entry_by_token(const Json& map, Token token, const Json& fallback,
                                    RealmSection realm) {
  const auto entry = find_entry_by_token(map, token, realm);
  return entry.value ? *entry.value : fallback;
}

// Writes under the token's name only, which the look-up tries first, so category and "DEFAULT"
// entries stay as they are for other tokens.
void NodeConfig::set_entry_by_token(Json& map, Token token, const Json& value, RealmSection realm) {
  if (map.is_null()) map = Json::object();
  if (!map.is_object()) not_a_map("(token map)");
  Json* target = &map;
  if (const auto chain = realm.chain()) {
    target = &map[std::string(chain->abbreviation())];
    if (target->is_null()) *target = Json::object();
    if (!target->is_object()) not_a_map(chain->abbreviation());
  }
  (*target)[std::string(token.name())] = value;
}

}  // namespace qel
