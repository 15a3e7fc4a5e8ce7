#pragma once
/// The web service's hero searches: masks and bounds, US-dollar rates, and the argument texts
/// of the search and filter queries.

#include "common/chain/chain.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::gql {

/// The masks and bounds of a hero filter, in the order the searches take them. A mask is read
/// bit by bit: bit n selects the class, rarity or profession whose value is n, or trait value
/// n (bits 0 to 31). The defaults are the widest bounds of the filter texts.
struct HeroFilterValues {
  std::uint64_t main_class_mask = 0;
  std::uint64_t sub_class_mask = 0;
  std::uint64_t rarity_mask = 0;
  std::uint64_t profession_mask = 0;
  int min_gen = 0;
  int max_gen = 11;
  int min_level = 1;
  int max_level = 100;
  int min_summons = 0;
  int max_summons = 11;
  std::uint64_t active1_mask = 0;
  std::uint64_t active2_mask = 0;
  std::uint64_t passive1_mask = 0;
  std::uint64_t passive2_mask = 0;
  std::uint64_t head_app_mask = 0;
  std::uint64_t back_app_mask = 0;
  std::uint64_t hair_style_mask = 0;
};

/// US dollars per whole Jewel, Crystal and Jade.
struct UsdRates {
  double jewel = 0.0;
  double crystal = 0.0;
  double jade = 0.0;

  /// The rate of the chain's hero currency: Crystal on QelChain, Jade on Klaytn, else Jewel.
  [[nodiscard]] double of(Chain chain) const noexcept;
};

/// A hero search over both realms (see GraphQlInterface::Hero::get_from_filter).
struct HeroSearch {
  int limit = 50;
  UsdRates rates{};
  /// True: heroes for sale; false: for rent; none: all heroes.
  std::optional<bool> sale_over_rental = false;
  HeroFilterValues filter = {.min_level = 0};
  std::uint64_t element_mask = 0;
  std::uint64_t crafting1_mask = 0;
  std::uint64_t crafting2_mask = 0;
  bool alive_only = false;
  /// Both given: one query over all networks in this order, without prices. The field must
  /// be a plain field of the default hero fields and the direction "asc" or "desc".
  std::optional<std::string> sort_by{};
  std::optional<std::string> sort_dir{};

  [[nodiscard]] bool sorted() const noexcept { return sort_by && sort_dir; }
};

// Text builders; each throws ValueError for a value that may not go into a query.

/// The values a mask selects, written "[v1,v2]": the class gene values, in class order.
[[nodiscard]] std::string class_list(std::uint64_t mask);
/// Rarity ids 0 to 4, in rarity order.
[[nodiscard]] std::string rarity_list(std::uint64_t mask);
/// Profession gene values (0, 2, 4, 6), in profession order.
[[nodiscard]] std::string profession_list(std::uint64_t mask);
/// Trait values 0 to 31, rising.
[[nodiscard]] std::string trait_list(std::uint64_t mask);

/// The head of a filter: ordered by id (descending), by sale price or by rental price, with
/// the where object opened.
[[nodiscard]] std::string filter_head(std::optional<bool> sale_over_rental);
/// The clauses of a filter text, each beginning with ",".
[[nodiscard]] std::string filter_clauses(const HeroFilterValues& values);
/// One filter text: "first:<limit>", the head and clauses, the network clause when a chain is
/// given, and "}".
[[nodiscard]] std::string filter_text(int limit, std::optional<bool> sale_over_rental,
                                      const HeroFilterValues& values, std::optional<Chain> chain);

/// The argument text of a search (without "first:" and the network clause): its head and
/// clauses.
[[nodiscard]] std::string search_arguments(const HeroSearch& search);
/// The search's query text for one chain, or for all networks when none is given.
[[nodiscard]] std::string search_query_text(const HeroSearch& search, std::optional<Chain> chain);

/// The filter of one level (0 to 4) of the comparables search, each level adding to the last.
[[nodiscard]] std::string comps_filter(int level, std::string_view main_class_label, int rarity_id,
                                       int hero_level, int summons);

}  // namespace qel::gql
