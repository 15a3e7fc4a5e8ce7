/*
 * Fetches one hero's history lists over HTTP and hands back the bare JSON rows. The two wrappers
 * share one routine, which validates the id, builds the address from the settings, does the GET
 * and unwraps the result list. Rows are only checked to be lists; reading their columns is left to
 * the caller.
 */
#include "game/heroes/hero_history.hpp"

#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace qel {

using nlohmann::ordered_json;

std::string HeroHistory::id_segment(const ordered_json& hero_id) {
  std::string text;
  try {
    // A refusal here is turned into an empty text, so unreadable and negative ids end in the same
    // ValueError below.
    text = support::integer_text(hero_id);
  } catch (const support::ValueError&) {
    text.clear();
  }
  if (text.empty() || text.front() == '-') {
    throw support::ValueError("A hero id for the hero-history service is not a whole number");
  }
  return text;
}

std::vector<ordered_json> HeroHistory::rows(const ordered_json& hero_id,
                                            std::string_view resource) {
  const std::string id = id_segment(hero_id);
  const support::Settings& settings = support::settings();
  // The path format adds its own slash, so trailing ones are dropped from the setting.
  std::string base = settings.text(kBaseUrlSetting);
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string url = fmt::format("{}/hero/{}/history/{}", base, id, resource);
  const auto reply = support::http::get(url, support::http::RequestOptions().with_timeout(
                                                 settings.timeout(support::Service::hero_history)));
  ordered_json body = reply.json();
  // For a reply that is not an object, body.end() stands for "not found", so one test covers both
  // cases.
  const auto results = body.is_object() ? body.find("results") : body.end();
  if (results == body.end() || !results->is_array()) {
    throw support::ValueError(fmt::format("The {} history of hero {} from {} has no result list",
                                          resource, id, support::http::redact_url(url)));
  }
  std::vector<ordered_json> list;
  for (ordered_json& row : *results) {
    if (!row.is_array()) {
      throw support::ValueError(
          fmt::format("A {} history row of hero {} is not a list", resource, id));
    }
    list.push_back(std::move(row));
  }
  return list;
}

std::vector<ordered_json> HeroHistory::life(const ordered_json& hero_id) {
  return rows(hero_id, "life");
}

std::vector<ordered_json> HeroHistory::level_ups(const ordered_json& hero_id) {
  return rows(hero_id, "levelup");
}

}  // namespace qel
