// The registry's hero and pet queries for the web service.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

#include "common/chain/addresses.hpp"
#include "game/heroes/stat_total.hpp"
#include "realms/graphql/values.hpp"
#include "realms/interfaces/pet.hpp"
#include "realms/realms.hpp"
#include "support/ascii.hpp"
#include "support/html.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;

// Ancestors are followed at most this deep, whatever generations the API reports.
constexpr int kMaxAncestryDepth = static_cast<int>(gql::kMaxNesting);
// Heroes 1 to 19: the first heroes of the game.
constexpr std::int64_t kLastEarlyHero = 19;

const ordered_json& field(const ordered_json& hero, std::string_view key) {
  return gql::member_or_null(hero, key);
}

// Strings pass through, null becomes "None", and anything else must be acceptable to integer_text.
// A hero with a null first name is therefore listed as "None".
std::string text_of(const ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "None";
  return support::integer_text(value);
}

// A missing or non-integer generation counts as 0, which add_ancestry treats as a hero without
// parents.
std::int64_t generation_of(const ordered_json& hero) {
  const ordered_json& generation = field(hero, "generation");
  return generation.is_number_integer() ? generation.get<std::int64_t>() : 0;
}

// The type is tested first because get<std::int64_t>() throws on null, the value of an unknown
// parent. Ids 1 and 19 pass, 0 and 20 do not, and an id given as text never does.
bool is_early_hero(const ordered_json& id) {
  if (!id.is_number_integer()) return false;
  const auto number = id.get<std::int64_t>();
  return number >= 1 && number <= kLastEarlyHero;
}

// Walks the family tree depth first, appending to `into` as it goes. A hero's list item opens, its
// parents' items are written inside it by recursion, then it closes. A hero whose record cannot be
// read adds nothing: the early return comes before any tag is opened, so the markup stays
// balanced.
void add_ancestry(const gql::QueryId& hero_id, std::string_view label, int depth,
                  std::int64_t below_generation, Realms::Ancestry& into) {
  const auto [record, reason] = Realms::get_hero_data(hero_id);
  if (!record) return;
  const ordered_json& hero = **record;
  const ordered_json& gender = field(hero, "gender");
  // Only the first element of the gender array is kept; an empty array or another type gives null.
  ordered_json entry{{"id", field(hero, "id")},
                     {"firstName", field(hero, "firstName")},
                     {"lastName", field(hero, "lastName")},
                     {"gender", gender.is_array() && !gender.empty() ? gender[0] : ordered_json()},
                     {"generation", field(hero, "generation")}};
  // Escaped once here because the id goes into both the link target and the link text.
  const std::string id = support::html_escape(text_of(field(hero, "id")));
  into.html += fmt::format(
      "<li class=\"ancestry_li\"><span class=\"ancestry_caret\">{} <a href=\"/heroes/{}/\">{}</a>: "
      "{} {} (Gen{})</span><ul class=\"ancestry_nested\">\n",
      support::html_escape(label), id, id, support::html_escape(text_of(entry["firstName"])),
      support::html_escape(text_of(entry["lastName"])),
      support::html_escape(text_of(entry["generation"])));
  const std::int64_t generation = generation_of(hero);
  if (generation > 0) {
    // References into the record held by this call, so they stay valid while the parents are
    // visited below.
    const ordered_json& summoner = field(hero, "summonerId");
    const ordered_json& assistant = field(hero, "assistantId");
    // The flag is only ever raised, never cleared. It looks at the parents' ids, not their
    // records, so it also counts parents that the depth limit leaves unvisited or whose record
    // cannot be read.
    into.has_early_parent =
        into.has_early_parent || is_early_hero(summoner) || is_early_hero(assistant);
    entry["summonerId"] = summoner;
    entry["assistantId"] = assistant;
    // Moved in before the recursion, so a hero precedes its ancestors in `entries`. `entry` must
    // not be read after this point; the markup has already taken its names from it.
    into.entries.push_back(std::move(entry));
    // A parent is older than its child: a reply that says otherwise is not followed further.
    if (depth < kMaxAncestryDepth && generation < below_generation) {
      // The summoner's whole branch comes before the assistant's. Each parent receives this hero's
      // generation as its bound: under a generation 3 hero, a parent reporting 2 is followed
      // further, while one reporting 3 is listed but its own parents are not visited. The strict
      // decrease also ends any cycle of ids.
      for (const auto& [parent, parent_label] :
           {std::pair{&summoner, "Summoner - Hero "}, std::pair{&assistant, "Assistant - Hero "}}) {
        if (parent->is_number_integer()) {
          add_ancestry(text_of(*parent), parent_label, depth + 1, generation, into);
        }
      }
    }
  } else {
    into.entries.push_back(std::move(entry));
  }
  into.html += "</ul></li>\n";
}

// Addresses from the API are lower case, a context's in checksum form.
bool same_address(const ordered_json& a, const std::optional<eth::Address>& b) {
  // False when either side is missing. Both texts go through address_key, so a difference in
  // letter case does not matter.
  return a.is_string() && b &&
         gql::address_key(a.get<std::string>()) == gql::address_key(b->checksum());
}

}  // namespace

std::optional<std::vector<HeroRecord>> Realms::get_summarized_heroes_by_users(
    const std::vector<std::string>& user_addresses) {
  // The optional is handed on as it is, so a caller can still tell a missing result from an empty
  // list, unlike with get_heroes_from_filter.
  return BarkeepInterface::get_heroes_by_users(user_addresses, std::chrono::milliseconds(60'000));
}

std::vector<HeroRecord> Realms::get_hero_descendants(const gql::QueryId& hero_id) {
  return BarkeepInterface::get_hero_descendants(hero_id);
}

Realms::Ancestry Realms::get_hero_ancestry(const gql::QueryId& hero_id,
                                           std::string_view hero_label) {
  Ancestry ancestry;
  // The starting hero has no child to be compared with, so the largest possible bound lets its
  // reported generation pass.
  add_ancestry(hero_id, hero_label, 0, std::numeric_limits<std::int64_t>::max(), ancestry);
  return ancestry;
}

GraphQlInterface::Hero::FilterTexts Realms::build_hero_filter(int limit,
                                                              std::optional<bool> sale_over_rental,
                                                              const gql::HeroFilterValues& values,
                                                              bool all_chains) {
  return BarkeepInterface::build_hero_filter(limit, sale_over_rental, values, all_chains);
}

GraphQlInterface::Hero::HeroesByFilter Realms::query_heroes_by_filters(
    const GraphQlInterface::Filters& filters,
    const std::optional<std::vector<std::string>>& hero_fields) {
  return BarkeepInterface::query_heroes_by_filters(filters, hero_fields);
}

std::vector<HeroRecord> Realms::get_heroes_from_filter(const gql::HeroSearch& search) {
  // A missing result becomes an empty list here, so callers cannot tell it from a search that
  // matched nothing.
  return BarkeepInterface::get_heroes_from_filter(search).value_or(std::vector<HeroRecord>{});
}

std::vector<HeroRecord> Realms::get_heroes_from_range(
    const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout,
    std::string_view filters, const std::optional<std::vector<std::string>>& hero_fields) {
  return BarkeepInterface::get_heroes_from_range(start_id, end_id_inclusive, timeout, filters,
                                                 hero_fields)
      .value_or(std::vector<HeroRecord>{});
}

// Finds up to ten living heroes of a class, or of any class, ordered by one stat from the highest
// down. Every std::exception on the way, including the one for an unknown class name, is logged
// and gives an empty list.
std::vector<HeroRecord> Realms::query_alphas(std::string_view hero_class, std::string_view stat,
                                             int level) {
  try {
    // The 32 low bits set, so class ids 0 to 31 all match.
    constexpr std::uint64_t kEveryClass = 0xFFFF'FFFFU;
    std::uint64_t mask = kEveryClass;
    if (hero_class != "any") {
      const auto member = QelTypes::ClassEnum::named(hero_class);
      if (!member) {
        throw support::ValueError(fmt::format("No hero class named {}", gql::quoted(hero_class)));
      }
      // One bit per class id: id 3 gives mask 8. The shift is done in 64 bits, so id 31 does not
      // overflow a signed int.
      mask = std::uint64_t{1} << member->id();
    }
    gql::HeroSearch search;
    search.limit = 10;
    search.filter.main_class_mask = mask;
    search.filter.max_level = level;
    search.alive_only = true;
    search.sort_by = support::ascii_lower(stat);
    search.sort_dir = "desc";
    std::vector<HeroRecord> heroes = get_heroes_from_filter(search);
    static constexpr std::array<std::string_view, 8> kSummed{
        "strength",  "dexterity", "agility", "intelligence",
        "endurance", "vitality",  "wisdom",  "luck"};
    // The sum is added after the search, so the list keeps its order by `stat` and is not sorted
    // by the total.
    for (HeroRecord& hero : heroes) hero.edit()["total_stats"] = stat_total(*hero, kSummed);
    return heroes;
  } catch (const std::exception& error) {
    support::err_trace(error);
    return {};
  }
}

// Idle means on no quest, not for sale and not meditating. Whatever cannot be established, such as
// an unreadable record or an unknown realm, counts as not idle, so a true result is a positive
// finding.
bool Realms::is_hero_idle(const ChainData& chain_data, const gql::QueryId& hero_id,
                          const HeroRecord* hero_data) {
  // Declared outside the branch because `hero_data` may point into it until the function returns.
  std::optional<HeroRecord> read;
  if (hero_data == nullptr) {
    read = BarkeepInterface::get_hero_data(hero_id);
    if (!read) return false;
    hero_data = &*read;
  }
  const ordered_json& hero = **hero_data;
  // The quest first: it needs no realm and no chain.
  const ordered_json& quest = field(hero, "currentQuest");
  // A missing quest field counts as busy, not as free. NO_QUEST is compared with the output of
  // address_key, so it has to be in that same form.
  if (!quest.is_string() || gql::address_key(quest.get<std::string>()) != QuestAddress::NO_QUEST) {
    return false;
  }
  const ordered_json& network = field(hero, "network");
  const GameRealm* realm = get_realm_by_chain(
      Chain::from_api_value(network.is_string() ? network.get<std::string>() : std::string()));
  if (realm == nullptr) return false;  // nothing to ask where no realm serves the hero
  const eth::uint256 id = eth::uint256_from_decimal(support::integer_text(field(hero, "id")));
  // Asked one after the other, so a hero that is for sale needs no second query for meditation.
  if (realm->hero_agent().is_for_sale(chain_data, id)) return false;
  return !realm->wanderer().is_meditating(chain_data, id);
}

// Sends the hero only if the context's user owns it and it is idle; otherwise a default
// HeroTransfer comes back and no transfer is attempted. The record is read once and passed to
// is_hero_idle, which would otherwise read it again.
Realms::HeroTransfer Realms::transfer_hero(const ChainData& chain_data,
                                           std::string_view to_user_address,
                                           const gql::QueryId& hero_id) {
  const auto hero = BarkeepInterface::get_hero_data(hero_id);
  // The order matters: the record must exist before it is dereferenced, and the ownership test
  // spares the idle check's chain queries for somebody else's hero.
  if (!hero || !same_address(field(**hero, "user_address"), chain_data.user_address) ||
      !is_hero_idle(chain_data, hero_id, &*hero)) {
    return {};
  }
  const ordered_json& network = field(**hero, "network");
  // is_hero_idle made this same lookup and returns false when it finds no realm, so `realm` is
  // used below without a null test.
  const GameRealm* realm = get_realm_by_chain(Chain::from_api_value(network.get<std::string>()));
  const eth::uint256 id = eth::uint256_from_decimal(support::integer_text(field(**hero, "id")));
  return {true, realm->barkeep().transfer_hero(chain_data, to_user_address, id)};
}

std::optional<std::vector<std::uint64_t>> Realms::get_pet_ids_by_user(
    const std::string& user_address, std::optional<Chain> chain) {
  return PetInterface::get_pet_ids_by_user(user_address, chain);
}

std::optional<std::vector<QelPetInfo>> Realms::get_summarized_pets_by_user(
    const std::string& user_address, std::optional<Chain> chain) {
  return PetInterface::get_pets_by_user(user_address, chain, std::chrono::milliseconds(60'000));
}

std::vector<QelPetInfo> Realms::get_pets_from_filter(int limit, double usd_per_jewel,
                                                     double usd_per_crystal, double usd_per_jade,
                                                     std::uint64_t rarity_mask,
                                                     std::uint64_t profession_mask) {
  // As with the hero searches, a missing result is returned as an empty list.
  return PetInterface::get_pets_from_filter(limit, usd_per_jewel, usd_per_crystal, usd_per_jade,
                                            rarity_mask, profession_mask)
      .value_or(std::vector<QelPetInfo>{});
}

}  // namespace qel
