// The web service's hero queries: searches, filters, id ranges, descendants, latest ids.

#include "realms/graphql/hero_search.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Hero = GraphQlInterface::Hero;

// The non-null heroes of a reply's list, cleaned in reply order; no list gives none.
std::vector<HeroRecord> cleaned(ordered_json& data, std::string_view member) {
  std::vector<HeroRecord> heroes;
  const auto list = data.find(member);
  if (list == data.end() || !list->is_array()) return heroes;
  heroes.reserve(list->size());
  for (ordered_json& hero : *list) {
    // Moves each map out of the reply, so a list is meant to be read once. A non-null entry that
    // is not a map makes clean_hero raise, which ends the whole call.
    if (!hero.is_null()) heroes.push_back(clean_hero(std::move(hero)));
  }
  return heroes;
}

bool is_priced(const ordered_json& price) {
  // A price of 0 counts as no price, so such a hero gets no "_usd_price" and sorts with the
  // unpriced ones.
  return price.is_number() && price.get<double>() != 0.0;
}

// The hero's price in US dollars from the cleaned price, at the rate of the hero's chain
// (the chain queried when the hero names none).
void set_usd_price(HeroRecord& hero, std::string_view price_key, const gql::UsdRates& rates,
                   Chain queried) {
  const ordered_json& price = gql::member_or_null(*hero, price_key);
  if (!is_priced(price)) return;
  const ordered_json& network = gql::member_or_null(*hero, "network");
  const Chain chain =
      network.is_string() ? Chain::from_api_value(network.get<std::string>()) : queried;
  // The right side of the assignment is evaluated first, so the price is read before edit() can
  // copy a shared map or the new member can move the others. Going through edit() keeps the dollar
  // price out of the map that kept heroes share.
  hero.edit()["_usd_price"] = price.get<double>() * rates.of(chain);
}

// Cheapest first; a hero without a price goes last. Equal prices keep their order.
void sort_by_usd_price(std::vector<HeroRecord>& heroes) {
  const auto price = [](const HeroRecord& hero) {
    const ordered_json& usd = gql::member_or_null(*hero, "_usd_price");
    // Infinity puts unpriced heroes behind every finite price, and as they compare equal to each
    // other the stable sort leaves them in their found order.
    return usd.is_number() ? usd.get<double>() : std::numeric_limits<double>::infinity();
  };
  std::stable_sort(heroes.begin(), heroes.end(),
                   [&](const HeroRecord& a, const HeroRecord& b) { return price(a) < price(b); });
}

void keep_first(std::vector<HeroRecord>& heroes, int limit) {
  // A negative limit turns into a huge unsigned number here, so nothing is cut.
  if (heroes.size() > static_cast<std::size_t>(limit)) {
    heroes.erase(heroes.begin() + limit, heroes.end());
  }
}

}  // namespace

std::int64_t Hero::get_latest_id(Chain chain) {
  // Sorting by id downwards and taking one row gives the highest id; id_lt leaves out the ceiling
  // itself.
  const auto data = query(
      fmt::format("{{heroes(first:1,orderBy:id,orderDirection:desc,where:{{id_lt:{}}}){{id}}}}",
                  chain.max_hero_id()));
  if (!data) return -1;
  const auto id = gql::checked([&]() -> std::int64_t {
    const ordered_json& heroes = gql::member_or_null(*data, "heroes");
    // No hero below the ceiling reads the same as a failed query.
    if (!heroes.is_array() || heroes.empty()) return -1;
    return static_cast<std::int64_t>(gql::id_number(gql::member_or_null(heroes.front(), "id")));
  });
  return id.value_or(-1);
}

// Asks for both parent roles in one query, under the aliases a0 (summoner) and a1 (assistant),
// which share one field fragment. A failed query gives an empty list, the same as a hero without
// descendants.
std::vector<HeroRecord> Hero::get_descendants(const gql::QueryId& hero_id) {
  const auto text = gql::checked([&] {
    const std::string id = gql::id_text(hero_id);
    std::string query_text = "query {";
    constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kParents{
        {{"a0", "summonerId"}, {"a1", "assistantId"}}};
    for (const auto& [alias, parent] : kParents) {
      query_text +=
          fmt::format("{} :heroes(orderBy:id,orderDirection:asc,where:{{{}:{}}}) {{...heroInfo}} ",
                      alias, parent, id);
    }
    return query_text + "} fragment heroInfo on Hero {" + gql::selection_text(default_fields()) +
           "}";
  });
  if (!text) return {};
  auto data = query(*text);
  if (!data) return {};
  std::vector<HeroRecord> heroes = cleaned(*data, "a0");
  std::vector<HeroRecord> assisted = cleaned(*data, "a1");
  std::move(assisted.begin(), assisted.end(), std::back_inserter(heroes));
  // Each alias arrives in id order, but the joined list does not: 3, 9 and 5, 10 become 3, 5, 9,
  // 10. Cleaning has already made the ids numbers, so 9 comes before 10. Nothing drops duplicates.
  std::stable_sort(heroes.begin(), heroes.end(), [](const HeroRecord& a, const HeroRecord& b) {
    return a->at("id") < b->at("id");
  });
  return heroes;
}

// Repeats the search with a narrower filter at each round until a round finds no more than `limit`
// heroes over the three chains together, then gives the round before it, cheapest first. At most 5
// rounds of 3 queries are sent, and one failed query gives none, even if earlier rounds succeeded.
std::optional<std::vector<HeroRecord>> Hero::get_comps_for_sale(
    int limit, QelTypes::ClassEnum main_class, QelTypes::RarityEnum rarity, int level, int summons,
    double usd_per_jewel, double usd_per_crystal, double usd_per_jade) {
  const gql::UsdRates rates{usd_per_jewel, usd_per_crystal, usd_per_jade};
  constexpr int kNarrowest = 4;
  constexpr std::array kChains{Chain::Harmony, Chain::QelChain, Chain::Klaytn};
  std::vector<HeroRecord> previous;
  for (int narrowing = 0; narrowing <= kNarrowest; ++narrowing) {
    const auto texts = gql::checked([&] {
      if (limit < 0) throw support::ValueError(fmt::format("Invalid limit {}: below 0", limit));
      const std::string filter =
          gql::comps_filter(narrowing, main_class.label(), rarity.id(), level, summons);
      std::vector<std::string> per_chain;
      for (const Chain chain : kChains) {
        // One more than the limit is asked of each chain, so a single chain can show that there
        // are too many. With a limit of 10 each chain gives up to 11 and a round up to 33; 11 or
        // more lead to the next round.
        per_chain.push_back(fmt::format("query getHeroes{{heroes(first:{}{},network:{}}}){{{}}}}}",
                                        limit + 1, filter, gql::quoted(chain.api_value()),
                                        gql::selection_text(default_fields())));
      }
      return per_chain;
    });
    if (!texts) return std::nullopt;
    std::vector<HeroRecord> found;
    for (std::size_t i = 0; i < kChains.size(); ++i) {
      auto data = query((*texts)[i]);
      if (!data) return std::nullopt;
      for (HeroRecord& hero : cleaned(*data, "heroes")) {
        // Needed before the sort: sale prices are in each chain's own currency and compare only
        // once they are in dollars.
        set_usd_price(hero, "salePrice", rates, kChains[i]);
        found.push_back(std::move(hero));
      }
    }
    sort_by_usd_price(found);
    // With a limit of 10, rounds finding 25, 14 and 6 heroes end here in the third, and the
    // cheapest 10 of the 14 are given.
    if (found.size() <= static_cast<std::size_t>(limit)) {
      // Narrowing further would only find fewer: the widest level that found enough is kept.
      // A first level that finds few gives what it found.
      std::vector<HeroRecord> given = narrowing == 0 ? std::move(found) : std::move(previous);
      keep_first(given, limit);
      return given;
    }
    previous = std::move(found);
  }
  // Reached when even the last round found more than the limit; `previous` then holds that round,
  // already sorted.
  keep_first(previous, limit);
  return previous;
}

Hero::FilterTexts Hero::build_filter(int limit, std::optional<bool> sale_over_rental,
                                     const gql::HeroFilterValues& values, bool all_chains) {
  // One text without a chain for all chains; otherwise one named text per chain, in the form
  // query_by_filters takes.
  if (all_chains) return gql::filter_text(limit, sale_over_rental, values, std::nullopt);
  Filters filters;
  for (const Chain chain : {Chain::QelChain, Chain::Klaytn}) {
    filters.emplace_back(std::string(chain.abbreviation()),
                         gql::filter_text(limit, sale_over_rental, values, chain));
  }
  return filters;
}

Hero::HeroesByFilter Hero::query_by_filters(
    const Filters& filters, const std::optional<std::vector<std::string>>& hero_fields) {
  const auto fragment = gql::checked(
      [&] { return "{" + gql::selection_text(hero_fields.value_or(default_fields())) + "}"; });
  if (!fragment) return {};
  auto data = query_by_fragment(filters, "heroes", "Hero", *fragment);
  if (!data) return {};
  HeroesByFilter heroes;
  // The lists are read back under the filter names, so names must be distinct: a repeated one
  // would find maps already moved out. The result has one entry per filter in the same order, with
  // an empty list where the reply has none; only a failure leaves out the entries.
  for (const auto& [name, arguments] : filters) heroes.emplace_back(name, cleaned(*data, name));
  return heroes;
}

std::optional<std::vector<HeroRecord>> Hero::get_from_filter(const gql::HeroSearch& search) {
  // Every text is built before the first is sent: a refused value sends nothing.
  const auto texts = gql::checked([&] {
    std::vector<std::pair<std::string, Chain>> per_chain;
    if (search.sorted()) {
      // A sorted search is one query over all chains. The chain paired with it is only a filler,
      // as it is read just for the dollar prices that sorted searches skip.
      per_chain.emplace_back(gql::search_query_text(search, std::nullopt), Chain::Harmony);
    } else {
      for (const Chain chain : {Chain::QelChain, Chain::Klaytn}) {
        per_chain.emplace_back(gql::search_query_text(search, chain), chain);
      }
    }
    return per_chain;
  });
  if (!texts) return std::nullopt;
  std::vector<HeroRecord> heroes;
  for (const auto& [text, chain] : *texts) {
    auto data = query(text);
    if (!data) return std::nullopt;
    for (HeroRecord& hero : cleaned(*data, "heroes")) {
      if (!search.sorted()) {
        set_usd_price(hero, "salePrice", search.rates, chain);
        // Both calls write "_usd_price", so their order matters: at a rate of 0.5, a sale price of
        // 100 gives 50, then a rental price of 2 replaces it with 1. Without a rental price the 50
        // stays.
        set_usd_price(hero, "assistingPrice", search.rates, chain);  // the rental price wins
      }
      heroes.push_back(std::move(hero));
    }
  }
  if (!search.sorted() && search.sale_over_rental) sort_by_usd_price(heroes);
  // Each chain's query carries its own limit, so the joined list can exceed it. The cut must
  // follow the sort, or cheaper heroes of the second chain could be lost.
  keep_first(heroes, search.limit);
  return heroes;
}

std::optional<std::vector<HeroRecord>> Hero::get_range(
    const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout,
    std::string_view filters, const std::optional<std::vector<std::string>>& hero_fields) {
  const auto text = gql::checked([&] {
    // Both ends belong to the range. No count or order is asked for, so the heroes come as the API
    // lists them.
    return "query getHeroes{heroes(where:{id_gte:" + gql::id_text(start_id) +
           " , id_lte:" + gql::id_text(end_id_inclusive) + gql::filter_text(filters) + "}){" +
           gql::selection_text(hero_fields.value_or(default_fields())) + "}}";
  });
  if (!text) return std::nullopt;
  auto data = query(*text, timeout);
  if (!data) return std::nullopt;
  return cleaned(*data, "heroes");
}

// Gives the raw maps, not cleaned records, joined slice by slice. Heroes the API does not return
// leave no gap, so positions need not match the id list. An empty id list sends nothing and gives
// an empty list, while one failed slice discards all the others.
std::optional<std::vector<GraphQlInterface::Json>> Hero::get_list_values(
    const std::vector<gql::QueryId>& hero_id_list, const std::vector<std::string>& fields,
    Timeout timeout) {
  std::vector<Json> values;
  for (std::size_t start = 0; start < hero_id_list.size(); start += MAX_HEROES_PER_QUERY) {
    // Caps the last slice: with 5 ids and a maximum of 2, the slices would be 0 to 2, 2 to 4 and 4
    // to 5.
    const auto end = std::min(start + MAX_HEROES_PER_QUERY, hero_id_list.size());
    const std::vector<gql::QueryId> slice(hero_id_list.begin() + static_cast<long>(start),
                                          hero_id_list.begin() + static_cast<long>(end));
    const auto text = gql::checked([&] {
      const std::string ids = slice.size() == 1 ? "id: " + gql::id_text(slice.front())
                                                : "id_in: [" + gql::id_list_text(slice) + "]";
      return "query getHeroes{heroes(where:{" + ids + "}){" + gql::selection_text(fields) + "}}";
    });
    if (!text) return std::nullopt;
    auto data = query(*text, timeout);
    if (!data) return std::nullopt;
    const auto list = data->find("heroes");
    if (list == data->end() || !list->is_array()) continue;
    // Nothing copies these maps, but the caller merges them into records it copies.
    if (!gql::checked([&] {
          gql::check_nesting(*list, "A hero list");
          return true;
        })) {
      return std::nullopt;
    }
    for (Json& hero : *list) {
      if (hero.is_object()) values.push_back(std::move(hero));
    }
  }
  return values;
}

}  // namespace qel
