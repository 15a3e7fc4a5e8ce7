#pragma once
/// The selling settings of a bot section ("selling"): the switches, the slippage and vendor
/// discount, and the per-token minimum and maximum values, reserves, currencies and trader
/// switches, each read by the token look-up.

#include <string>
#include <vector>

#include "bot/framework/config_node.hpp"

namespace qel {

class SellConfig : public NodeConfig {
 public:
  using NodeConfig::NodeConfig;

  /// "enabled", default false.
  [[nodiscard]] bool is_enabled() const;
  /// "debug_enabled", default false.
  [[nodiscard]] bool is_debug_enabled() const;
  /// "max_slippage", default 0.02.
  [[nodiscard]] double get_max_slippage() const;
  /// "minimum_values" of the token, default -1 (a negative value switches its selling off).
  [[nodiscard]] double get_minimum_value(Token token, RealmSection realm = {}) const;
  /// "maximum_values" of the token, default 5.0 times its minimum value.
  [[nodiscard]] double get_maximum_value(Token token, RealmSection realm = {}) const;
  /// "reserves" of the token, default -1 (negative: the token is not sold).
  [[nodiscard]] double get_reserves(Token token, RealmSection realm = {}) const;
  /// "currency_override" of the token, default the name of the realm's currency token.
  [[nodiscard]] std::string get_currency_name(Token token, const Realm& realm) const;
  [[nodiscard]] std::string get_currency_name(Token token, Chain realm_chain) const;
  /// "trader" of the token, default true.
  [[nodiscard]] bool is_trader_enabled(Token token, RealmSection realm = {}) const;
  /// Writes the token's "trader" switch, in the realm's section when a realm is given.
  void set_trader_enabled(Token token, bool value, RealmSection realm = {});
  /// "vendor_discount" in percent, default -3.0.
  [[nodiscard]] double get_vendor_discount() const;
  /// The realm's "dex_routes": routes, each a list of token texts; empty by default.
  [[nodiscard]] std::vector<std::vector<std::string>> get_dex_routes(const Realm& realm) const;
  [[nodiscard]] std::vector<std::vector<std::string>> get_dex_routes(Chain realm_chain) const;

  /// A node over a deep copy of the map.
  [[nodiscard]] SellConfig clone() const;

 private:
  [[nodiscard]] double token_fraction(std::string_view key, Token token, RealmSection realm,
                                      double fallback) const;
};

}  // namespace qel
