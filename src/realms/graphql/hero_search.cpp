/*
 * Turns hero searches into GraphQL text without sending anything. Selection masks become lists of
 * values, bounds become comparison clauses, and a head that fixes order and sale or rental state
 * opens the `where` object to which they are appended. The `filter_text` and `search_query_text`
 * builders check the limit and close that object, while `filter_head`, `search_arguments` and
 * `comps_filter` return it still open. Clauses carry their own leading comma, even straight after
 * `where:{`, which works because GraphQL ignores commas.
 */
#include "realms/graphql/hero_search.hpp"

#include "game/rules/game_data.hpp"
#include "game/rules/game_types.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "support/errors.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace qel::gql {
namespace {

using QelTypes::ClassEnum;
using QelTypes::ProfessionEnum;
using QelTypes::RarityEnum;

// Bits 32 to 63 of a mask read through `trait_values` select nothing, because the candidates stop
// here.
constexpr int kHighestTrait = 31;

// The range test must come before the shift: shifting a 64-bit value by a negative count or by 64
// or more is undefined.
bool selects(std::uint64_t mask, int value) noexcept {
  return value >= 0 && value < 64 && ((mask >> value) & 1U) != 0;
}

// The result follows the order of `values`, not of the bits, and bits without a candidate are
// dropped. Mask 5 (binary 101) over 0, 1, 2 gives "0" and "2".
std::vector<std::string> values_of(std::uint64_t mask, const std::vector<int>& values) {
  std::vector<std::string> selected;
  for (const int value : values) {
    if (selects(mask, value)) selected.push_back(std::to_string(value));
  }
  return selected;
}

template <class Enum>
std::vector<int> member_ids() {
  std::vector<int> ids;
  for (const Enum member : Enum::members()) ids.push_back(member.id());
  return ids;
}

std::vector<int> trait_values() {
  std::vector<int> values;
  for (int n = 0; n <= kHighestTrait; ++n) values.push_back(n);
  return values;
}

std::string list_text(const std::vector<std::string>& values) {
  return "[" + join(values, ",") + "]";
}

// ",<key>:<value>" for one selected value, ",<key>_in:[...]" for several, nothing for none.
std::string one_or_list(std::string_view key, const std::vector<std::string>& values) {
  if (values.empty()) return {};
  // Rarity mask 8 selects only 3 and gives ",rarity:3", where `list_clause` would give
  // ",rarity_in:[3]"; mask 12 gives ",rarity_in:[2,3]".
  if (values.size() == 1) return fmt::format(",{}:{}", key, values.front());
  return fmt::format(",{}_in:{}", key, list_text(values));
}

// ",<key>_in:[...]" when anything is selected.
std::string list_clause(std::string_view key, const std::vector<std::string>& values) {
  return values.empty() ? std::string() : fmt::format(",{}_in:{}", key, list_text(values));
}

std::string trait_clauses(const HeroFilterValues& v) {
  const std::pair<std::string_view, std::uint64_t> traits[] = {
      {"active1", v.active1_mask},        {"active2", v.active2_mask},
      {"passive1", v.passive1_mask},      {"passive2", v.passive2_mask},
      {"headAppendage", v.head_app_mask}, {"backAppendage", v.back_app_mask},
      {"hairStyle", v.hair_style_mask}};
  std::string text;
  for (const auto& [key, mask] : traits) text += list_clause(key, values_of(mask, trait_values()));
  return text;
}

// Bounds at their widest, 0 and 11, add no clause, so a minimum of 3 with a maximum of 11 yields
// only ",summonsRemaining_gte:3".
std::string summons_clauses(const HeroFilterValues& v) {
  std::string text;
  if (v.min_summons > 0) text += fmt::format(",summonsRemaining_gte:{}", v.min_summons);
  if (v.max_summons < 11) text += fmt::format(",summonsRemaining_lte:{}", v.max_summons);
  return text;
}

std::string network_clause(Chain chain) { return ",network:" + gql::quoted(chain.api_value()); }

void check_limit(int limit) {
  if (limit < 0) throw support::ValueError(fmt::format("Invalid limit {}: below 0", limit));
}

// A sort field is one of the plain default hero fields, a direction asc or desc; nothing else
// may go into the order arguments.
void check_sort(const std::string& field, const std::string& direction) {
  const auto& fields = GraphQlInterface::Hero::default_fields();
  // Being in the list is not enough, since it also holds nested selections such as "pet{id}"; the
  // name test is there for those. Both sort values go into the query unquoted, so they must pass
  // here first.
  if (std::find(fields.begin(), fields.end(), field) == fields.end() || !is_name(field)) {
    throw support::ValueError(
        fmt::format("Invalid sort field {}: not a hero field", gql::quoted(field)));
  }
  if (direction != "asc" && direction != "desc") {
    throw support::ValueError(
        fmt::format("Invalid sort direction {}: not asc or desc", gql::quoted(direction)));
  }
}

// A hero counts as alive when its owner is none of the graveyard addresses, so the test is made on
// the owner and not on a hero status.
std::string alive_clause() {
  std::vector<std::string> graveyard;
  for (const std::string& address : QelGame::graveyard_addresses()) {
    graveyard.push_back(quoted_address(address));
  }
  return ",owner_not_in:" + list_text(graveyard);
}

}  // namespace

double UsdRates::of(Chain chain) const noexcept {
  if (chain == Chain::QelChain) return crystal;
  if (chain == Chain::Klaytn) return jade;
  return jewel;
}

// An empty mask gives "[]" here, whereas the clause builders leave the whole clause out.
std::string class_list(std::uint64_t mask) {
  return list_text(values_of(mask, member_ids<ClassEnum>()));
}
std::string rarity_list(std::uint64_t mask) {
  return list_text(values_of(mask, member_ids<RarityEnum>()));
}
std::string profession_list(std::uint64_t mask) {
  return list_text(values_of(mask, member_ids<ProfessionEnum>()));
}
std::string trait_list(std::uint64_t mask) { return list_text(values_of(mask, trait_values())); }

// Sale and rental searches run cheapest first and require a price, so heroes not on offer drop
// out; without a choice the highest ids come first.
std::string filter_head(std::optional<bool> sale_over_rental) {
  if (!sale_over_rental) return ",orderDirection:desc,orderBy:id,where:{";
  if (*sale_over_rental) return ",orderDirection:asc,orderBy:salePrice,where:{salePrice_not:null";
  return ",orderDirection:asc,orderBy:assistingPrice,where:{assistingPrice_not:null";
}

// Only bounds narrower than the defaults of `HeroFilterValues` are written, so default values give
// an empty text. The literals here must stay in step with those defaults.
std::string filter_clauses(const HeroFilterValues& v) {
  std::string text =
      one_or_list("mainClass", values_of(v.main_class_mask, member_ids<ClassEnum>()));
  text += one_or_list("subClass", values_of(v.sub_class_mask, member_ids<ClassEnum>()));
  text += one_or_list("rarity", values_of(v.rarity_mask, member_ids<RarityEnum>()));
  text += one_or_list("profession", values_of(v.profession_mask, member_ids<ProfessionEnum>()));
  if (v.min_gen > 0) text += fmt::format(",generation_gte:{}", v.min_gen);
  if (v.max_gen < 11) text += fmt::format(",generation_lte:{}", v.max_gen);
  if (v.min_level > 1) text += fmt::format(",level_gte:{}", v.min_level);
  if (v.max_level < 100) text += fmt::format(",level_lte:{}", v.max_level);
  return text + summons_clauses(v) + trait_clauses(v);
}

// With limit 10, sale chosen, default values and no chain this gives
// "first:10,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:null}".
std::string filter_text(int limit, std::optional<bool> sale_over_rental,
                        const HeroFilterValues& values, std::optional<Chain> chain) {
  check_limit(limit);
  std::string text =
      fmt::format("first:{}{}{}", limit, filter_head(sale_over_rental), filter_clauses(values));
  if (chain) text += network_clause(*chain);
  return text + "}";
}

std::string search_arguments(const HeroSearch& search) {
  std::string text;
  // An explicit order replaces the sale or rental head altogether, so the price condition goes
  // with it. If only one of the two sort values is set, the search is not sorted and that value is
  // ignored.
  if (search.sorted()) {
    check_sort(*search.sort_by, *search.sort_dir);
    text = fmt::format(",orderDirection:{},orderBy:{},where:{{", *search.sort_dir, *search.sort_by);
  } else {
    text = search.sale_over_rental ? filter_head(search.sale_over_rental)
                                   : ",orderDirection:asc,orderBy:id,where:{";
  }
  const HeroFilterValues& v = search.filter;
  if (search.alive_only) text += alive_clause();
  text += list_clause("mainClass", values_of(v.main_class_mask, member_ids<ClassEnum>()));
  text += list_clause("subClass", values_of(v.sub_class_mask, member_ids<ClassEnum>()));
  text += list_clause("rarity", values_of(v.rarity_mask, member_ids<RarityEnum>()));
  text += list_clause("profession", values_of(v.profession_mask, member_ids<ProfessionEnum>()));
  if (v.min_gen != 0) text += fmt::format(",generation_gte:{}", v.min_gen);
  // Unlike `filter_clauses`, upper bounds are written even at their widest, and a lower level
  // bound of 1 is written too, because this search's default is 0.
  text += fmt::format(",generation_lte:{}", v.max_gen);
  if (v.min_level != 0) text += fmt::format(",level_gte:{}", v.min_level);
  text += fmt::format(",level_lte:{}", v.max_level);
  text += summons_clauses(v) + trait_clauses(v);
  text += list_clause("element", values_of(search.element_mask, trait_values()));
  const auto crafting1 = values_of(search.crafting1_mask, trait_values());
  const auto crafting2 = values_of(search.crafting2_mask, trait_values());
  // The flag is added once if either crafting mask selects something, ahead of the gene lists it
  // goes with.
  if (!crafting1.empty() || !crafting2.empty()) text += ",hasValidCraftingGenes:true";
  text += list_clause("statsUnknown1", crafting1);
  text += list_clause("statsUnknown2", crafting2);
  return text;
}

std::string search_query_text(const HeroSearch& search, std::optional<Chain> chain) {
  check_limit(search.limit);
  std::string text =
      fmt::format("query getHeroes{{heroes(first:{}{}", search.limit, search_arguments(search));
  if (chain) text += network_clause(*chain);
  // The first "}" closes the `where` object that `search_arguments` left open, so the network
  // clause has to be added before it.
  return text + "}){" + selection_text(GraphQlInterface::Hero::default_fields()) + "}}";
}

// Higher levels narrow the match: 0 asks for the class alone, 1 adds rarity, 2 a minimum of
// summons, 3 a level within one, 4 the exact level. For hero level 10, level 3 adds
// ",level_in:[9,10,11]" and level 4 keeps that and adds ",level:10". The caller closes the `where`
// object.
std::string comps_filter(int level, std::string_view main_class_label, int rarity_id,
                         int hero_level, int summons) {
  std::string text = ",orderBy:salePrice,orderDirection:asc,where:{salePrice_not:null,mainClass:" +
                     gql::quoted(main_class_label);
  if (level >= 1) text += fmt::format(",rarity:{}", rarity_id);
  if (level >= 2) text += fmt::format(",summonsRemaining_gte:{}", summons);
  if (level >= 3) {
    text += fmt::format(",level_in:[{},{},{}]", hero_level - 1, hero_level, hero_level + 1);
  }
  if (level >= 4) text += fmt::format(",level:{}", hero_level);
  return text;
}

}  // namespace qel::gql
