/*
 * Serves GraphQL posts from a list of heroes fixed at construction. The constructor hooks answer()
 * to the stub's /graphql route; a post is parsed into top-level fields, each is matched by name,
 * and its result is stored in the reply under the field's alias. One field that cannot be answered
 * throws, which turns the whole reply into an error and files the query under unanswered_. mutex_
 * guards only the two tallies, since the heroes are not changed afterwards.
 */
#include "game_api.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include "graphql_text.hpp"
#include "support/ascii.hpp"
#include "support/pytext.hpp"

namespace world {
namespace {

using Json = nlohmann::ordered_json;

bool listed(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

GameApi::GameApi(std::vector<WorldHero> heroes, std::string owner_name, QuestLookup current_quest,
                 const test::StubConnections& connections)
    : heroes_(std::move(heroes)),
      owner_name_(std::move(owner_name)),
      current_quest_(std::move(current_quest)),
      stub_(connections) {
  // The callback keeps `this`, so the object has to stay at its address. stub_ is declared last in
  // the class, so it is built after the members the callback reads and destroyed before them.
  stub_.on("POST", "/graphql",
           [this](const test::RecordedRequest& request) { return answer(request); });
}

void GameApi::count(const std::string& kind) {
  const std::lock_guard lock(mutex_);
  ++answered_[kind];
}

// Copies the map under the lock, so a caller can walk the result while answer() goes on counting.
std::map<std::string, std::size_t> GameApi::answered() const {
  const std::lock_guard lock(mutex_);
  return answered_;
}

std::vector<std::string> GameApi::unanswered() const {
  const std::lock_guard lock(mutex_);
  return unanswered_;
}

test::StubReply GameApi::answer(const test::RecordedRequest& request) {
  std::string text;
  Json data = Json::object();
  try {
    // A body that is not JSON, or has no text under "query", throws while `text` is still empty;
    // the catch block then records the raw body instead.
    text = Json::parse(request.body).at("query").get<std::string>();
    for (const gql::Field& field : gql::parse_query(text)) {
      const std::string& args = field.arguments;
      if (field.name == "heroes") {
        std::vector<std::string> owners;
        std::vector<std::string> ids;
        std::optional<std::string> network;
        // The readers find a key at any depth of the argument text, so `where:{owner_in:[...]}`
        // needs no unpacking. Only this branch reads the network; a lookup by id covers heroes of
        // all networks.
        if (auto found = gql::list_argument(args, "owner_in")) {
          for (const auto& owner : *found) owners.push_back(support::ascii_lower(owner));
          network = gql::text_argument(args, "network");
          count("heroes by owner");
        } else if (auto many = gql::list_argument(args, "id_in")) {
          ids = *many;
          count("heroes by id");
        } else if (auto one = gql::word_argument(args, "id")) {
          ids = {*one};
          count("heroes by id");
        } else {
          throw std::invalid_argument("heroes without owners or ids");
        }
        Json list = Json::array();
        for (const WorldHero& hero : heroes_) {
          // An empty owner_in list leaves both lists empty, so the id test runs, matches nothing,
          // and the reply is an empty list.
          const bool wanted = owners.empty() ? listed(ids, std::to_string(hero.id))
                                             : listed(owners, support::ascii_lower(hero.owner));
          if (!wanted || (network && *network != network_of(hero.site))) continue;
          // The quest is looked up at query time, so a later reply can show the same hero on
          // another quest.
          list.push_back(api_record(hero, current_quest_(hero), owner_name_));
        }
        data[field.alias] = gql::project(list, field.selection);
      } else if (field.name == "hero") {
        count("hero by id");
        const auto id = gql::word_argument(args, "id");
        Json found = nullptr;
        for (const WorldHero& hero : heroes_) {
          if (id && *id == std::to_string(hero.id)) {
            found =
                gql::project(api_record(hero, current_quest_(hero), owner_name_), field.selection);
          }
        }
        data[field.alias] = found;
      } else if (field.name == "profiles") {
        count("profile names");
        const auto owner = gql::text_argument(args, "owner");
        Json list = Json::array();
        for (const WorldHero& hero : heroes_) {
          if (owner && support::ascii_lower(*owner) == support::ascii_lower(hero.owner)) {
            list.push_back(
                gql::project(Json{{"id", support::ascii_lower(hero.owner)}, {"name", owner_name_}},
                             field.selection));
            // Several heroes may share this owner, but the reply carries one profile, so the first
            // match ends the search.
            break;
          }
        }
        data[field.alias] = list;
      } else if (field.name == "pets" || field.name == "saleAuctions" ||
                 field.name == "bazaarOrders") {
        // The world's heroes have no pets, nothing is on sale and the bazaar is empty.
        count(field.name);
        data[field.alias] = Json::array();
      } else if (field.name == "pet") {
        count(field.name);
        data[field.alias] = nullptr;
      } else {
        throw std::invalid_argument("no answer for " + field.name);
      }
    }
  } catch (const std::exception& error) {
    {
      const std::lock_guard lock(mutex_);
      unanswered_.push_back(text.empty() ? request.body : text);
    }
    // The extra braces make "errors" a list holding one object. Results already gathered in `data`
    // are dropped.
    return test::StubReply::json(
        support::py::dumps(Json{{"data", nullptr}, {"errors", {{{"message", error.what()}}}}}));
  }
  return test::StubReply::json(support::py::dumps(Json{{"data", data}}));
}

}  // namespace world
