#pragma once
/// Hero sale auctions from the game API.

#include "realms/graphql/query_text.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// Class-level queries of hero sale auctions. Each gives cleaned auction maps (`hero_id`,
/// `duration`, `purchasePrice` in whole tokens), an empty list when the reply has none, or
/// none when the query fails.
class GqlAuctions {
 public:
  GqlAuctions() = delete;

  /// The fields of an auction query.
  [[nodiscard]] static const std::vector<std::string>& _auction_fields();

  /// Up to 100 sold auctions that ended after the time, oldest end first.
  [[nodiscard]] static std::optional<std::vector<nlohmann::ordered_json>>
  get_completed_hero_auctions(std::int64_t since_timestamp);
  /// The auctions with these ids, in the API's order.
  [[nodiscard]] static std::optional<std::vector<nlohmann::ordered_json>> get_hero_auctions(
      const std::vector<gql::QueryId>& auction_ids);
  /// Up to 100 open auctions started after the time, oldest start first; only the seller's
  /// when one is given.
  [[nodiscard]] static std::optional<std::vector<nlohmann::ordered_json>> get_active_hero_auctions(
      std::int64_t timestamp, const std::optional<std::string>& user_address = std::nullopt);

  /// Cleans one auction map in place.
  static void clean(nlohmann::ordered_json& auction);
};

}  // namespace qel
