/*
 * Reads typed settings from a JSON config node, with each getter supplying its own default when
 * the setting is absent. The per-token getters share one path: find gives the map under a key,
 * find_entry_by_token picks the token's entry, and a converter turns its value into a number, text
 * or flag. set_trader_enabled is the one method here that writes to the tree.
 */
#include "bot/selling/sell_config.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realms/realm.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kMinimumValues = "minimum_values";
constexpr std::string_view kMaximumValues = "maximum_values";
constexpr std::string_view kReserves = "reserves";
constexpr std::string_view kCurrencyOverride = "currency_override";
constexpr std::string_view kTrader = "trader";
constexpr std::string_view kDexRoutes = "dex_routes";

}  // namespace

bool SellConfig::is_enabled() const { return flag_or("enabled", false); }

bool SellConfig::is_debug_enabled() const { return flag_or("debug_enabled", false); }

double SellConfig::get_max_slippage() const { return fraction_or("max_slippage", 0.02); }

double SellConfig::token_fraction(std::string_view key, Token token, RealmSection realm,
                                  double fallback) const {
  // A missing map and a map without an entry for the token both end in the caller's fallback.
  const Json* map = find(key);
  if (map == nullptr) return fallback;
  const auto entry = find_entry_by_token(*map, token, realm, key_path(key));
  return entry.value ? to_fraction(*entry.value, entry.key) : fallback;
}

double SellConfig::get_minimum_value(Token token, RealmSection realm) const {
  return token_fraction(kMinimumValues, token, realm, -1.0);
}

double SellConfig::get_maximum_value(Token token, RealmSection realm) const {
  // The default follows the minimum, even a defaulted one: a minimum of 2.0 gives 10.0, and an
  // unset minimum of -1.0 gives -5.0. The minimum is read even when a maximum is configured.
  const double fallback = 5.0 * get_minimum_value(token, realm);
  return token_fraction(kMaximumValues, token, realm, fallback);
}

double SellConfig::get_reserves(Token token, RealmSection realm) const {
  return token_fraction(kReserves, token, realm, -1.0);
}

std::string SellConfig::get_currency_name(Token token, const Realm& realm) const {
  return get_currency_name(token, realm.chain());
}

std::string SellConfig::get_currency_name(Token token, Chain realm_chain) const {
  if (const Json* map = find(kCurrencyOverride)) {
    const auto entry = find_entry_by_token(*map, token, realm_chain, key_path(kCurrencyOverride));
    // The configured text is returned without a check that it names a token; sell_inventory does
    // that look-up.
    if (entry.value) return to_text(*entry.value, entry.key);
  }
  return std::string(realm_chain.token().name());
}

bool SellConfig::is_trader_enabled(Token token, RealmSection realm) const {
  const Json* map = find(kTrader);
  if (map == nullptr) return true;
  const auto entry = find_entry_by_token(*map, token, realm, key_path(kTrader));
  return entry.value ? to_flag(*entry.value, entry.key) : true;
}

void SellConfig::set_trader_enabled(Token token, bool value, RealmSection realm) {
  // Indexing adds a null value under the key when the section has no such map yet, so the entry is
  // written into the tree and not into a copy.
  Json& section = mutable_dict()[std::string(kTrader)];
  set_entry_by_token(section, token, value, realm);
}

double SellConfig::get_vendor_discount() const { return fraction_or("vendor_discount", -3.0); }

std::vector<std::vector<std::string>> SellConfig::get_dex_routes(const Realm& realm) const {
  return get_dex_routes(realm.chain());
}

std::vector<std::vector<std::string>> SellConfig::get_dex_routes(Chain realm_chain) const {
  const Json& routes = NodeConfig(*this, kDexRoutes).to_dict();  // the map lives in the tree
  const auto abbreviation = realm_chain.abbreviation();
  const auto found = routes.find(abbreviation);
  const Json* list = found == routes.end() ? nullptr : &*found;
  std::vector<std::vector<std::string>> result;
  // A missing list and an explicit null both mean no routes; another value that is not an array is
  // rejected below.
  if (list == nullptr || list->is_null()) return result;
  const std::string key = join_key(key_path(kDexRoutes), abbreviation);
  if (!list->is_array()) throw_bad_value(key, "a list of routes");
  for (std::size_t i = 0; i < list->size(); ++i) {
    // The index becomes part of the key, so the second route is named by the list's key followed
    // by [1].
    result.push_back(to_texts((*list)[i], fmt::format("{}[{}]", key, i)));
  }
  return result;
}

// The copy keeps the key path, so keys built from it match those of the source.
SellConfig SellConfig::clone() const { return SellConfig(to_dict(), key_path()); }

}  // namespace qel
