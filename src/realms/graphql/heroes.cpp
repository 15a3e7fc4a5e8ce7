/*
 * Fetches heroes by id, by id list or by owner and hands them back as cleaned records. Each path
 * builds its query text, posts it, and passes the hero maps of the reply through `clean_hero`,
 * moving them out of the parsed reply. An empty optional means that no result could be had, while
 * an empty vector means that the reply held no heroes. The owner path also joins in profile names
 * from a separate look-up, and it can return records kept from an identical earlier reply instead
 * of parsing and cleaning again.
 */
#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/names.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/repeated_replies.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Hero = GraphQlInterface::Hero;

// How long the owners' query waits for the profile names once it has its heroes.
constexpr std::chrono::seconds kNamesWait{1};

// The non-null heroes of the reply's list, cleaned in reply order; no list gives none.
std::vector<HeroRecord> clean_list(ordered_json& data, std::string_view member) {
  // The list's maps are moved from as they are cleaned, so `data` must not be read for heroes
  // afterwards. Null entries are skipped before `clean_hero`, which raises on a map without `id`
  // or `level`.
  std::vector<HeroRecord> heroes;
  const auto list = data.find(member);
  if (list == data.end() || !list->is_array()) return heroes;
  heroes.reserve(list->size());
  for (ordered_json& hero : *list) {
    if (!hero.is_null()) heroes.push_back(clean_hero(std::move(hero)));
  }
  return heroes;
}

}  // namespace

// Built once, on first use, and shared by reference afterwards. The list is both the selection of
// the hero queries and the set of permitted sort fields in hero_search.cpp, so a plain name added
// here also becomes sortable. `id` and `level` must stay, as cleaning raises without them.
const std::vector<std::string>& Hero::default_fields() {
  static const std::vector<std::string> fields{"id",
                                               "owner{id,name}",
                                               "summonedTime",
                                               "summonerId{id}",
                                               "assistantId{id}",
                                               "statGenes",
                                               "visualGenes",
                                               "pjStatus",
                                               "rarity",
                                               "shiny",
                                               "shinyStyle",
                                               "xp",
                                               "generation",
                                               "summons",
                                               "summonsRemaining",
                                               "level",
                                               "mining",
                                               "gardening",
                                               "fishing",
                                               "foraging",
                                               "strength",
                                               "agility",
                                               "endurance",
                                               "wisdom",
                                               "dexterity",
                                               "vitality",
                                               "intelligence",
                                               "luck",
                                               "maxSummons",
                                               "strengthGrowthP",
                                               "strengthGrowthS",
                                               "dexterityGrowthP",
                                               "dexterityGrowthS",
                                               "agilityGrowthP",
                                               "agilityGrowthS",
                                               "vitalityGrowthP",
                                               "vitalityGrowthS",
                                               "enduranceGrowthP",
                                               "enduranceGrowthS",
                                               "intelligenceGrowthP",
                                               "intelligenceGrowthS",
                                               "wisdomGrowthP",
                                               "wisdomGrowthS",
                                               "luckGrowthP",
                                               "luckGrowthS",
                                               "hp",
                                               "hpFullAt",
                                               "mp",
                                               "mpFullAt",
                                               "sp",
                                               "firstName",
                                               "lastName",
                                               "network",
                                               "stamina",
                                               "staminaFullAt",
                                               "currentQuest",
                                               "salePrice",
                                               "assistingPrice",
                                               "hasValidCraftingGenes",
                                               "nextSummonTime",
                                               "status",
                                               "darkSummoned",
                                               "pet{id}"};
  return fields;
}

// A shorter selection for whole-owner queries: it leaves out the growth fields, the refill times,
// the current quest and the status, among others. The owner is asked for by id only, because
// `get_by_users` fills in the name from its own look-up.
const std::vector<std::string>& Hero::owner_fields() {
  static const std::vector<std::string> fields{"id",
                                               "summonedTime",
                                               "summonerId{id}",
                                               "assistantId{id}",
                                               "owner{id}",
                                               "statGenes",
                                               "visualGenes",
                                               "pjStatus",
                                               "rarity",
                                               "shiny",
                                               "xp",
                                               "generation",
                                               "summons",
                                               "summonsRemaining",
                                               "level",
                                               "mining",
                                               "gardening",
                                               "fishing",
                                               "foraging",
                                               "strength",
                                               "agility",
                                               "endurance",
                                               "wisdom",
                                               "dexterity",
                                               "vitality",
                                               "intelligence",
                                               "luck",
                                               "maxSummons",
                                               "hp",
                                               "mp",
                                               "firstName",
                                               "lastName",
                                               "network",
                                               "stamina",
                                               "salePrice",
                                               "assistingPrice",
                                               "hasValidCraftingGenes",
                                               "nextSummonTime",
                                               "pet{id}"};
  return fields;
}

// A text that cannot be built, a failed query and an unknown hero all give an empty optional, so
// callers cannot tell them apart. `extra_fields` are added to the default selection and do not
// replace it.
std::optional<HeroRecord> Hero::get(const gql::QueryId& hero_id,
                                    const std::vector<std::string>& extra_fields) {
  const auto text = gql::checked([&] {
    return "{hero(id:" + gql::id_text(hero_id) + "){" +
           gql::fields_text(default_fields(), extra_fields) + "}}";
  });
  if (!text) return std::nullopt;
  auto data = query(*text);
  if (!data) return std::nullopt;
  const auto hero = data->find("hero");
  if (hero == data->end() || hero->is_null()) return std::nullopt;
  return clean_hero(std::move(*hero));
}

// `hero_fields` replaces the default selection when given, and `extra_fields` is added in either
// case. A custom selection must still include `id` and `level`, or cleaning raises.
std::optional<std::vector<HeroRecord>> Hero::get_list(
    const std::vector<gql::QueryId>& hero_id_list, Timeout timeout, std::string_view filters,
    const std::optional<std::vector<std::string>>& hero_fields,
    const std::vector<std::string>& extra_fields) {
  if (hero_id_list.size() > MAX_HEROES_PER_QUERY) {
    // A slice that fails fails the whole list: a partial list would look like heroes gone.
    std::vector<HeroRecord> heroes;
    // Slices are queried one after another, each with the full timeout, so a long list may take
    // several times that long. With a maximum of M, 2M + 1 ids make slices of M, M and 1; no slice
    // exceeds M, so the recursion goes one level deep.
    for (std::size_t start = 0; start < hero_id_list.size(); start += MAX_HEROES_PER_QUERY) {
      const auto end = std::min(start + MAX_HEROES_PER_QUERY, hero_id_list.size());
      const std::vector<gql::QueryId> slice(hero_id_list.begin() + static_cast<long>(start),
                                            hero_id_list.begin() + static_cast<long>(end));
      auto part = get_list(slice, timeout, filters, hero_fields, extra_fields);
      if (!part) return std::nullopt;
      // Moving a record hands over its shared map pointer, so joining the slices copies no hero
      // map, and the heroes stay in slice order.
      std::move(part->begin(), part->end(), std::back_inserter(heroes));
    }
    return heroes;
  }
  const auto text = gql::checked([&] {
    // A single id is matched by equality and any other count through `id_in`; the caller's filters
    // follow inside the same `where` object, so they narrow the ids further.
    const std::string ids = hero_id_list.size() == 1
                                ? "id: " + gql::id_text(hero_id_list.front())
                                : "id_in: [" + gql::id_list_text(hero_id_list) + "]";
    return "query getHeroes{heroes(where:{" + ids + gql::filter_text(filters) + "}){" +
           gql::fields_text(hero_fields.value_or(default_fields()), extra_fields) + "}}";
  });
  if (!text) return std::nullopt;
  auto data = query(*text, timeout);
  if (!data) return std::nullopt;
  // Ids the service does not return are simply absent here, so the result may be shorter than the
  // id list and callers should match by id, not by position.
  return clean_list(*data, "heroes");
}

// The hero reply is required, the names are not: if they are missing after the wait, the heroes
// still come back with null owner names. The steps run in a fixed order: start the name look-up,
// post the hero query, try the kept result, then parse, put the names in, clean and keep.
std::optional<std::vector<HeroRecord>> Hero::get_by_users(
    const std::vector<std::string>& user_addresses, std::optional<Chain> chain, Timeout timeout,
    const std::vector<std::string>& extra_fields) {
  // No owners means no heroes, a successful answer that needs no request.
  if (user_addresses.empty()) return std::vector<HeroRecord>{};
  const auto text = gql::checked([&] {
    std::vector<std::string> owners;
    for (const std::string& address : user_addresses) {
      owners.push_back(gql::quoted_address(address));
    }
    std::string where = "owner_in:[" + gql::join(owners, ",") + "]";
    if (chain) where += ",network:" + gql::quoted(chain->api_value());
    return " {heroes(where:{" + where + "}) {" + gql::fields_text(owner_fields(), extra_fields) +
           "}}";
  });
  if (!text) return std::nullopt;
  // The name look-up gets an endpoint without the caller's timeout; its wait is bounded by
  // `kNamesWait` instead. Both endpoints are settled before either request is begun.
  const auto names_where = gql::checked([] { return gql::endpoint(std::nullopt); });
  const auto where = gql::checked([&] { return gql::endpoint(timeout); });
  if (!names_where || !where) return std::nullopt;

  // Created before the hero query is posted, so that the names can be on their way while the
  // heroes are fetched.
  const gql::NamesLookup names_lookup(*names_where, user_addresses);
  auto body = gql::post_query_text(*where, *text);
  if (!body) return std::nullopt;
  // The key joins address and text, so the same query sent to another endpoint is not taken for a
  // repeat.
  const std::string query = where->url + "\n" + *text;
  gql::RepeatedReplies& repeated = gql::repeated_replies();
  // The same reply as last time is not parsed again; the names are waited for once, after
  // the parse otherwise, as they always were.
  const bool same_reply = repeated.same_reply(query, *body);
  std::optional<gql::Names> names;
  std::optional<std::string> pack;
  if (same_reply) {
    // An unchanged body is not enough for reuse: the names and the data pack also shape the
    // records, so both must be known before the kept result is looked up.
    names = names_lookup.wait_for(kNamesWait);
    pack = keepable_pack();
    // Without a keepable pack, or when `find` has no match, control falls through to the full
    // parse, with the names already waited for.
    if (pack) {
      if (auto same = repeated.find(query, *body, names, *pack)) return same;
    }
  }
  auto data = gql::reply_data(*where, *body);
  if (!data) return std::nullopt;
  // Skipped for a repeated reply, whose names and pack were obtained above; a second wait could
  // add another second.
  if (!same_reply) {
    names = names_lookup.wait_for(kNamesWait);
    pack = keepable_pack();
  }
  // Owners come back in the API's letter case; callers may hold checksum addresses.
  std::map<std::string, std::string> names_by_owner;
  // Both sides of the match go through `address_key`, here for the look-up's addresses and below
  // for the reply's owner ids, so a difference in letter case does not lose a name.
  if (names) {
    for (const auto& [address, name] : *names) names_by_owner[gql::address_key(address)] = name;
  }
  const auto heroes = data->find("heroes");
  if (heroes != data->end() && heroes->is_array()) {
    for (ordered_json& hero : *heroes) {
      // Entries without an owner keep their form; nulls among them are dropped later by
      // `clean_list`.
      if (!hero.is_object() || !hero.contains("owner")) continue;
      // Moved out, never copied: the API's value may nest without end.
      ordered_json owner_id = gql::take(hero["owner"], "id");
      ordered_json name = nullptr;
      // An owner id that is not a string is kept as it came, and the name stays null, as it does
      // for an owner without a found name.
      if (owner_id.is_string()) {
        const auto found = names_by_owner.find(gql::address_key(owner_id.get<std::string>()));
        if (found != names_by_owner.end()) name = found->second;
      }
      // Rebuilds the owner with the `id` and `name` members that the default selection asks for.
      // This has to precede `clean_list`, since cleaning splits the owner up.
      ordered_json owner = ordered_json::object();
      owner["id"] = std::move(owner_id);
      owner["name"] = std::move(name);
      hero["owner"] = std::move(owner);
    }
  }
  auto cleaned = clean_list(*data, "heroes");
  // Kept only after cleaning has succeeded, and last, because body, names and pack are moved away
  // here. The kept records and the returned ones can share their maps, since `edit()` gives a
  // record its own map before a caller changes it.
  if (pack) repeated.keep(query, std::move(*body), std::move(names), std::move(*pack), cleaned);
  return cleaned;
}

// One owner is a list of one, so names, reuse of replies and failure results are those of
// `get_by_users`. An empty address string still makes a list of one and does not take the early
// return for no owners.
std::optional<std::vector<HeroRecord>> Hero::get_heroes_by_user(
    const std::string& user_address, std::optional<Chain> chain, Timeout timeout,
    const std::vector<std::string>& extra_fields) {
  return get_by_users({user_address}, chain, timeout, extra_fields);
}

}  // namespace qel
