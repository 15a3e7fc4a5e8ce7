/*
 * Reads open bazaar orders and turns them into a price per token or a list of orders. Prices can
 * be gathered by paging through all open orders of a chain, or by one query with a sub-query per
 * token that fetches only its best order. Both ways feed the same merging step, which applies the
 * fee and keeps one price per token address. Failures come back as empty results, so a caller
 * cannot tell them from a market without orders.
 */
#include "eth/address.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"

#include "support/json.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Bazaar = GraphQlInterface::Bazaar;

// Bazaar prices carry 30 decimals.
constexpr int kPriceDecimals = 30;

// The where object of the price queries, without its braces.
std::string price_where(Chain chain, bool buy) {
  // Here buy selects side 1, while get_orders maps buy to side 0, so the flag does not mean the
  // same in both places.
  return "open:true,tokenId:0,network:" + gql::quoted(chain.api_value()) +
         (buy ? ",side:1" : ",side:0");
}

// Puts the best price first: the cheapest for a buyer, the highest for a seller. The per-token
// query takes only the first order and depends on this.
std::string_view direction(bool buy) { return buy ? "asc" : "desc"; }

// Keeps per token the cheapest price to buy or the best to sell, fee applied.
void add_orders(Bazaar::PriceTable& table, const ordered_json& orders, bool buy,
                double fee_percent) {
  if (!orders.is_array()) return;
  for (const ordered_json& order : orders) {
    // The checksum form is the table's key, so one address written in different letter case still
    // lands in a single entry.
    const std::string address =
        eth::Address::parse(order.at("tokenAddress").get<std::string>()).checksum();
    // The fee is a fraction despite its name: with 0.05, a price of 2 becomes 2.1 when buying and
    // 1.9 when selling.
    const double price = gql::shifted(order.at("price"), kPriceDecimals) *
                         (buy ? 1.0 + fee_percent : 1.0 - fee_percent);
    const auto [entry, added] = table.emplace(address, price);
    // emplace leaves an existing entry alone, so a better price has to be written over it here.
    if (!added && (buy ? price < entry->second : price > entry->second)) entry->second = price;
  }
}

}  // namespace

Bazaar::PriceTable Bazaar::get_prices(Chain chain, const std::vector<TokenContract>&, bool buy,
                                      double fee_percent) {
  PriceTable table;
  // Pages are read until one is shorter than kPageSize. When the number of orders is an exact
  // multiple of the page size, one more query fetches an empty page and ends the loop.
  for (std::size_t skip = 0;; skip += kPageSize) {
    const std::string text =
        "{bazaarOrders(orderBy:price,orderDirection:" + std::string(direction(buy)) +
        ",first:" + std::to_string(kPageSize) + ",skip:" + std::to_string(skip) + ",where:{" +
        price_where(chain, buy) + "}){tokenAddress,remainingQuantity,price}}";
    const auto data = query(text);
    // A failure on a later page also drops the prices gathered so far, so a partial table is never
    // returned.
    if (!data || !data->contains("bazaarOrders")) return {};
    const ordered_json& orders = (*data)["bazaarOrders"];
    const bool added = gql::checked([&] {
                         add_orders(table, orders, buy, fee_percent);
                         return true;
                       }).has_value();
    if (!added) return {};
    if (!orders.is_array() || orders.size() < kPageSize) return table;
  }
}

Bazaar::PriceTable Bazaar::get_prices_by_fragment(Chain chain,
                                                  const std::vector<TokenContract>& token_contracts,
                                                  bool buy, double fee_percent) {
  const auto filters = gql::checked([&] {
    GraphQlInterface::Filters filters;
    std::set<std::string> aliases;
    for (std::size_t i = 0; i < token_contracts.size(); ++i) {
      const TokenContract& token = token_contracts[i];
      // A symbol read from a contract is outside input: it names the sub-query only when it
      // is a plain, unused name.
      std::string alias = token.symbol;
      // Aliases must be unique within the query. If two tokens share the symbol "GOLD" and the
      // second stands at index 4, the second is named "token4".
      if (!gql::is_name(alias) || aliases.count(alias) > 0) alias = "token" + std::to_string(i);
      aliases.insert(alias);
      filters.emplace_back(alias, "orderBy:price,orderDirection:" + std::string(direction(buy)) +
                                      ",first:1,where:{" + price_where(chain, buy) +
                                      ",tokenAddress:" + gql::quoted_address(token.address) + "}");
    }
    return filters;
  });
  if (!filters) return {};
  const auto data = query_by_fragment(*filters, "bazaarOrders", "BazaarOrder",
                                      "{tokenAddress,remainingQuantity,price}");
  if (!data) return {};
  PriceTable table;
  const bool added = gql::checked([&] {
                       // The alias is not needed to file the price, because each order carries its
                       // own token address.
                       for (const auto& [alias, orders] : data->items()) {
                         add_orders(table, orders, buy, fee_percent);
                       }
                       return true;
                     }).has_value();
  return added ? table : PriceTable{};
}

std::vector<Bazaar::Order> Bazaar::get_orders(bool buy, std::string_view token_address) {
  const auto text = gql::checked([&] {
    // The order is descending for both sides, so for sell orders the cheapest comes last.
    return std::string("{bazaarOrders(orderBy:price,orderDirection:desc,where:{open:true,side:") +
           (buy ? "0" : "1") + ",tokenId:0,tokenAddress:" + gql::quoted_address(token_address) +
           "}){remainingQuantity,price}}";
  });
  if (!text) return {};
  const auto data = query(*text);
  if (!data) return {};
  auto orders = gql::checked([&] {
    std::vector<Order> list;
    const auto found = data->find("bazaarOrders");
    if (found == data->end() || !found->is_array()) return list;
    for (const ordered_json& order : *found) {
      // The quantity goes through decimal text into 256 bits and stays exact, while the price
      // becomes a double.
      list.push_back(
          {buy, eth::uint256_from_decimal(support::integer_text(order.at("remainingQuantity"))),
           gql::shifted(order.at("price"), kPriceDecimals)});
    }
    return list;
  });
  return orders ? std::move(*orders) : std::vector<Order>{};
}

}  // namespace qel
