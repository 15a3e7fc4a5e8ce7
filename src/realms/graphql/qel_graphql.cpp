/*
 * Runs a game API request in two steps: the endpoint or query text is prepared under gql::checked,
 * and the network call follows only if that gave a value. query_by_fragment builds its text and
 * hands it to query, so both use one transport path.
 */
#include "realms/graphql/qel_graphql.hpp"

#include "realms/graphql/names.hpp"
#include "realms/graphql/transport.hpp"

#include <nlohmann/json.hpp>

namespace qel {

using nlohmann::ordered_json;

std::optional<ordered_json> GraphQlInterface::query(std::string_view text, Timeout timeout) {
  const auto where = gql::checked([&] { return gql::endpoint(timeout); });
  if (!where) return std::nullopt;
  return gql::post_query(*where, text);
}

std::optional<ordered_json> GraphQlInterface::query_by_fragment(const Filters& filters,
                                                                std::string_view field,
                                                                std::string_view field_type,
                                                                std::string_view fragment) {
  // Built in full before query is called, so one refused filter stops the whole request.
  const auto text =
      gql::checked([&] { return gql::fragment_query_text(filters, field, field_type, fragment); });
  if (!text) return std::nullopt;
  return query(*text);
}

std::optional<std::map<std::string, std::string>> GraphQlInterface::Profile::get_names(
    const std::vector<std::string>& user_addresses) {
  // Names have no time-out argument, so the configured one applies.
  const auto where = gql::checked([] { return gql::endpoint(std::nullopt); });
  if (!where) return std::nullopt;
  return gql::get_names(*where, user_addresses);
}

}  // namespace qel
