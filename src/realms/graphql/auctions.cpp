/*
 * Builds the text of each auction query, sends it through one shared runner and reshapes the
 * auctions in the reply. Query text is put together inside gql::checked, and when that yields no
 * text the runner returns none without sending anything. The runner cleans each auction in place
 * before moving it into the result, so callers see the reshaped fields rather than the API's own.
 */
#include "realms/graphql/auctions.hpp"

#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"
#include "support/errors.hpp"

#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Auctions = std::vector<ordered_json>;

// Gives a copy, so the value stays good while clean overwrites or erases members of the same map.
ordered_json member_or_null(const ordered_json& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? ordered_json(nullptr) : *found;
}

std::optional<Auctions> run(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto data = GraphQlInterface::query(*text);
  if (!data) return std::nullopt;
  Auctions auctions;
  const auto list = data->find("saleAuctions");
  // A reply without an auction list is an empty result, which callers can tell apart from the none
  // of a failed query.
  if (list == data->end() || !list->is_array()) return auctions;
  for (ordered_json& auction : *list) {
    // Errors thrown by clean are not caught here: one auction that is not a map ends the whole
    // call with an exception.
    GqlAuctions::clean(auction);
    auctions.push_back(std::move(auction));
  }
  return auctions;
}

std::string fields() { return gql::selection_text(GqlAuctions::_auction_fields()); }

}  // namespace

const std::vector<std::string>& GqlAuctions::_auction_fields() {
  static const std::vector<std::string> list{
      "id",          "winner{id}", "tokenId{id}", "startingPrice",
      "endingPrice", "startedAt",  "endedAt",     "purchasePrice"};
  return list;
}

// Run it once per auction: tokenId is erased on the way, so a second run would find none and set
// hero_id to null.
void GqlAuctions::clean(ordered_json& auction) {
  if (!auction.is_object()) throw support::ValueError("An auction from the game API is not a map");
  gql::check_nesting(auction, "An auction");  // the steps below copy values
  const ordered_json winner = member_or_null(auction, "winner");
  auction["winner"] = gql::is_blank(winner) ? ordered_json(nullptr) : winner;
  const ordered_json token = member_or_null(auction, "tokenId");
  auction["hero_id"] = token.is_object() ? member_or_null(token, "id") : ordered_json(nullptr);
  auction.erase("tokenId");
  for (const char* key : {"startedAt", "endedAt"}) {
    const ordered_json time = member_or_null(auction, key);
    // A number is kept even if it counts as blank; only blank values of other kinds become null.
    auction[key] =
        gql::is_blank(time) && !time.is_number() ? ordered_json(nullptr) : gql::whole_number(time);
  }
  // The loop above has written both keys, so these lookups insert nothing and the first reference
  // stays valid. A start of 1000 and an end of 4600 give a duration of 3600; if either is not an
  // integer, the duration is null.
  const ordered_json& started = auction["startedAt"];
  const ordered_json& ended = auction["endedAt"];
  auction["duration"] = started.is_number_integer() && ended.is_number_integer()
                            ? ordered_json(ended.get<std::int64_t>() - started.get<std::int64_t>())
                            : ordered_json(nullptr);
  auction["purchasePrice"] = gql::wei_price(member_or_null(auction, "purchasePrice"));
}

std::optional<Auctions> GqlAuctions::get_completed_hero_auctions(std::int64_t since_timestamp) {
  return run(gql::checked([&] {
    // The comparison is strict, so an auction that ended exactly at the given time is left out.
    return "{saleAuctions(orderBy:endedAt,orderDirection:asc,first:100,where:{winner_not:null,"
           "purchasePrice_not:null,open:false,endedAt_gt:" +
           std::to_string(since_timestamp) + "}){" + fields() + "}}";
  }));
}

std::optional<Auctions> GqlAuctions::get_hero_auctions(
    const std::vector<gql::QueryId>& auction_ids) {
  return run(gql::checked([&] {
    // One id is asked for directly; any other number, zero included, goes through the id_in list.
    const std::string where = auction_ids.size() == 1
                                  ? "id:" + gql::id_text(auction_ids.front())
                                  : "id_in:[" + gql::id_list_text(auction_ids) + "]";
    return "query getAuction{saleAuctions(where:{" + where + "}){" + fields() + "}}";
  }));
}

std::optional<Auctions> GqlAuctions::get_active_hero_auctions(
    std::int64_t timestamp, const std::optional<std::string>& user_address) {
  return run(gql::checked([&] {
    std::string where = "startedAt_gt:" + std::to_string(timestamp);
    if (user_address) where += ",seller:" + gql::quoted_address(*user_address);
    return "query getAuction{saleAuctions(first:100,orderBy:startedAt,orderDirection:asc,where:{" +
           where + ",open:true}){" + fields() + "}}";
  }));
}

}  // namespace qel
