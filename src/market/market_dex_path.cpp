// The best DEX route for a sale: the direct swap or a route through other tokens, whichever
// the realm's trader quotes highest.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "realms/realm_buildings.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

// The member name where the label names a catalog token, else the label.
std::string label_of(const TokenContract& contract) {
  const auto token = Tokens::get_token_by_label(contract.info().label());
  return token ? std::string(token->name()) : contract.info().label();
}

bool same_contract(const TokenContract& a, const TokenContract& b) {
  return &a == &b || a.address() == b.address();
}

}  // namespace

std::vector<TokenContractPtr> MarketData::find_best_dex_path(
    const GameRealm& realm, const TokenContractPtr& sell_contract,
    const TokenContractPtr& buy_contract, double quantity,
    const std::vector<std::vector<std::string>>& dex_routes, const LogLine& log) {
  const LogLine write =
      log ? log : LogLine([](const std::string& line) { support::out_line(line); });
  const std::string sell_label = label_of(*sell_contract);
  const std::string buy_label = label_of(*buy_contract);
  const std::string quantity_text = format_float(quantity, 5);

  std::vector<TokenContractPtr> best = {sell_contract, buy_contract};
  double best_amount = realm.trader().appraise(quantity, best);
  write(fmt::format("\t\tEst: {} -> {} = {} -> {}", sell_label, buy_label, quantity_text,
                    format_float(best_amount, 5)));

  for (const auto& route : dex_routes) {
    std::vector<TokenContractPtr> path = {sell_contract};
    std::string line = "\t\tEst: " + sell_label + " -> ";
    for (const std::string& name : route) {
      const auto token = Tokens::get_token_by_name(name);
      if (!token) continue;
      const auto hop = realm.info().get_contract_by_token_label(token->label());
      if (!hop || same_contract(*hop, *sell_contract) || same_contract(*hop, *buy_contract)) {
        continue;
      }
      path.push_back(hop);
      line += name + " -> ";
    }
    path.push_back(buy_contract);
    if (path.size() == 2) continue;  // nothing between the two ends: the direct swap again
    const double amount = realm.trader().appraise(quantity, path);
    write(line + fmt::format("{} = {} -> {}", buy_label, quantity_text, format_float(amount, 5)));
    if (amount > best_amount) {
      best_amount = amount;
      best = std::move(path);
    }
  }
  return {best.begin() + 1, best.end() - 1};
}

}  // namespace qel
