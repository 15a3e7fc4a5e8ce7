#pragma once
/// The base of every configuration node: a view of one map inside a shared JSON tree, with
/// typed readers that convert a value only when it is read and give a default when it is
/// missing, and the look-up of settings keyed by token.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/framework/config_values.hpp"
#include "common/chain/chain.hpp"
#include "common/tokens/tokens.hpp"

namespace qel {

class Realm;

/// The realm whose section a token-keyed look-up tries first: a realm, its chain, or none.
class RealmSection {
 public:
  RealmSection() = default;
  RealmSection(std::nullptr_t) {}               // NOLINT: "no realm", as callers write it
  RealmSection(const Realm* realm);             // NOLINT
  RealmSection(const Realm& realm);             // NOLINT
  RealmSection(Chain chain) : chain_(chain) {}  // NOLINT

  [[nodiscard]] std::optional<Chain> chain() const noexcept { return chain_; }

 private:
  std::optional<Chain> chain_;
};

/// A token-keyed entry that was found, and its key path for error texts.
struct TokenEntry {
  const nlohmann::ordered_json* value = nullptr;  ///< null when all six places miss
  std::string key;
};

/// A view of one map of a configuration tree. Nodes made from a map own it; nodes of a
/// member share the tree of their parent, so a change through one node shows through every
/// other and in the tree. A member that is missing or null reads as an empty map (a write
/// through `mutable_dict` puts it in place); a member that is not a map is a ValueError
/// naming its key.
class NodeConfig {
 public:
  using Json = nlohmann::ordered_json;

  /// A node of a new empty map.
  NodeConfig();
  /// A node owning the map; `label` names the map in error texts ("QuestBot").
  explicit NodeConfig(Json map, std::string label = {});
  /// A view of the parent's member `key`.
  NodeConfig(const NodeConfig& parent, std::string_view key);
  /// A view of entry `index` of the parent's list `key`.
  NodeConfig(const NodeConfig& parent, std::string_view key, std::size_t index);

  NodeConfig(const NodeConfig&) = default;
  NodeConfig(NodeConfig&&) noexcept = default;
  NodeConfig& operator=(const NodeConfig&) = default;
  NodeConfig& operator=(NodeConfig&&) noexcept = default;
  virtual ~NodeConfig() = default;

  /// A node wrapping the map.
  [[nodiscard]] static NodeConfig from_dict(Json map);
  /// Wraps another map, which the node then owns.
  void load(Json map);

  /// The map the node wraps (an empty map when it is missing).
  [[nodiscard]] const Json& to_dict() const;
  /// The map the node wraps, put in place as an empty map when missing, for writing.
  [[nodiscard]] Json& mutable_dict();

  /// The node's key path, as error texts name it ("QuestBot/selling").
  [[nodiscard]] const std::string& key_path() const noexcept { return path_; }
  /// The key path of a member of the node.
  [[nodiscard]] std::string key_path(std::string_view key) const;

  /// The first present, non-null entry for the token in `map`: in the realm's section (by
  /// its chain's abbreviation) by the token's name, its category's name and "DEFAULT", then
  /// the same three at the top level. `map_key` names the map in error texts.
  [[nodiscard]] static TokenEntry find_entry_by_token(const Json& map, Token token,
                                                      RealmSection realm = {},
                                                      std::string_view map_key = {});
  /// The value of that entry, or `fallback` when all six places miss.
  [[nodiscard]] static Json get_entry_by_token(const Json& map, Token token, const Json& fallback,
                                               RealmSection realm = {});
  /// Stores the value under the token's name, in the realm's section (made when missing)
  /// when a realm is given, else at the top level.
  static void set_entry_by_token(Json& map, Token token, const Json& value,
                                 RealmSection realm = {});

  /// The number of entries of the member list (0 when missing); a ValueError when it is no list.
  [[nodiscard]] std::size_t list_size(std::string_view key) const;

 protected:
  /// The member's value, or null when it is missing or null.
  [[nodiscard]] const Json* find(std::string_view key) const;
  /// The member's value; a KeyError naming it when it is missing or null.
  [[nodiscard]] const Json& require(std::string_view key) const;

  [[nodiscard]] double fraction_or(std::string_view key, double fallback) const;
  [[nodiscard]] std::int64_t whole_or(std::string_view key, std::int64_t fallback) const;
  [[nodiscard]] std::optional<std::int64_t> optional_whole(std::string_view key) const;
  [[nodiscard]] bool flag_or(std::string_view key, bool fallback) const;
  [[nodiscard]] std::optional<std::string> optional_text(std::string_view key) const;
  /// The member's hero ids; an empty list when it is missing.
  [[nodiscard]] std::vector<HeroId> hero_ids_or_empty(std::string_view key) const;
  /// The member's texts; an empty list when it is missing.
  [[nodiscard]] std::vector<std::string> texts_or_empty(std::string_view key) const;

 private:
  struct Step {
    std::string key;
    std::optional<std::size_t> index;  ///< set: entry of the list `key`
  };

  [[nodiscard]] const Json* resolve() const;

  std::shared_ptr<Json> root_;
  std::vector<Step> steps_;
  std::string path_;
};

}  // namespace qel
