/*
 * Prices items against Jewel in two ways: appraise asks the contract what a given quantity costs,
 * and get_prices asks the game's API for the best prices. The order of a two-token path carries
 * the direction, with Jewel first meaning a sale, so build_path and appraise must keep the same
 * convention. The appraisal applies kFee to the contract's answer itself, while the price lookup
 * passes kFee along with its query.
 */
#include "realms/interfaces/bazaar.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "realms/contract_data.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using eth::abi::Value;

// Compares labels, so both Jewel and its wrapped form count as the Jewel side of a trade.
bool is_jewel(const TokenContract& token) {
  const std::string& label = token.info().label();
  return label == Token::Jewel.label() || label == Token::WJewel.label();
}

/// The labels as Python prints a list of texts: ['Gaia\'s Tears', 'Jewel'].
std::string label_list(std::span<const TokenContractPtr> path) {
  std::string text = "[";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) text += ", ";
    text += support::py::str_repr(path[i]->info().label());
  }
  return text + "]";
}

}  // namespace

std::optional<double> BazaarInterface::appraise(std::string_view bazaar_address, Chain chain,
                                                double quantity,
                                                std::span<const TokenContractPtr> path) {
  if (path.size() != 2) {
    support::out_line("WARNING: path is not exactly 2 tokens!");
    return std::nullopt;
  }
  if (!is_jewel(*path[0]) && !is_jewel(*path[1])) {
    support::out_line("WARNING: path does not include Jewel!");
    return std::nullopt;
  }
  // Only the first token decides the side; the checks above guarantee that the second is Jewel
  // when the first is not.
  const bool sale = is_jewel(*path[0]);
  const TokenContract& item = sale ? *path[1] : *path[0];
  // The contract counts in the item's smallest units, so the quantity is encoded with the item's
  // own decimals.
  const eth::uint256 asked = item.info().encode_amount(quantity);
  const Value answer =
      Blockchain::read(chain, bazaar_address, contract_abi("BAZAAR")->text, "getCostForQuantity",
                       {Value(item.address()), Value(ERC_20_TOKEN_ID),
                        Value(sale ? kSideSell : kSideBuy), Value(asked)});
  const eth::uint256 reachable = answer[1].as_uint();
  // A partial fill is refused: if 10 units are asked and 7 can be filled, the cost of the 7 is not
  // returned.
  if (reachable != asked) {
    support::out_line(fmt::format("WARNING: quantity not achievable ({} vs {}) for {}!",
                                  eth::to_decimal(asked), eth::to_decimal(reachable),
                                  label_list(path)));
    return std::nullopt;
  }
  const double cost = Token::Jewel.decode_amount(answer[0].as_uint()).to_double();
  // The fee lowers proceeds and raises costs: at 0.015, 100 Jewel becomes 98.5 for a sale and
  // 101.5 for a purchase.
  return sale ? cost * (1 - kFee) : cost * (1 + kFee);
}

TokenPath BazaarInterface::build_path(const TokenContractPtr& item, const TokenContractPtr& jewel,
                                      bool buy) {
  return buy ? TokenPath{item, jewel} : TokenPath{jewel, item};
}

BazaarPrices BazaarInterface::get_prices(std::string_view /*bazaar_address*/, Chain chain,
                                         std::span<const TokenContractPtr> token_contracts) {
  bool has_jewel = false;
  std::vector<GraphQlInterface::Bazaar::TokenContract> named;
  for (const auto& token : token_contracts) {
    has_jewel = has_jewel || is_jewel(*token);
    named.push_back({token->info().symbol(), token->address().checksum()});
  }
  if (!has_jewel) return {};
  const auto buy_prices = GraphQlInterface::Bazaar::get_prices(chain, named, true, kFee);
  const auto sell_prices = GraphQlInterface::Bazaar::get_prices(chain, named, false, kFee);

  BazaarPrices prices;
  for (const auto& contract : token_contracts) {
    const auto token = Tokens::get_token_by_label(contract->info().label());
    // Contracts whose label the catalog does not know are left out, as are currencies.
    if (!token || token->category() == TokenCategory::Currency) continue;
    const double scale = contract->info().denominator().value_or(1.0);
    const auto price_of = [&](const auto& table) -> std::optional<double> {
      // The tables are keyed by checksum address, the same form that was sent in the query.
      const auto found = table.find(contract->address().checksum());
      if (found == table.end()) return std::nullopt;
      // A missing or zero denominator leaves the price as it is; with a denominator of 10, a price
      // of 0.5 becomes 5.
      return found->second * (scale == 0 ? 1.0 : scale);
    };
    // A token without orders on either side still gets an entry, holding two empty prices.
    prices[*token] = {price_of(buy_prices), price_of(sell_prices)};
  }
  return prices;
}

}  // namespace qel
