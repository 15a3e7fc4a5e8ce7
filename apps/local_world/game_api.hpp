#pragma once
/// The game's GraphQL API stand-in: heroes by owner and by id, profile names, and empty
/// answers for pets, sale auctions and bazaar orders; every query is recorded by kind.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "rig/http_stub.hpp"
#include "world_heroes.hpp"

namespace world {

class GameApi {
 public:
  /// The current quest of a hero as its realm's quest core says: an address text.
  using QuestLookup = std::function<std::string(const WorldHero&)>;

  GameApi(std::vector<WorldHero> heroes, std::string owner_name, QuestLookup current_quest,
          const test::StubConnections& connections);

  /// The endpoint setting: the client appends "/graphql".
  [[nodiscard]] std::string endpoint() const { return stub_.url(""); }
  /// How many top-level queries of each kind were answered ("heroes by owner", ...).
  [[nodiscard]] std::map<std::string, std::size_t> answered() const;
  /// Queries the stand-in could not read or does not know, as sent.
  [[nodiscard]] std::vector<std::string> unanswered() const;
  [[nodiscard]] std::size_t posts() const { return stub_.requests().size(); }

 private:
  test::StubReply answer(const test::RecordedRequest& request);
  void count(const std::string& kind);

  std::vector<WorldHero> heroes_;
  std::string owner_name_;
  QuestLookup current_quest_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> answered_;
  std::vector<std::string> unanswered_;
  test::HttpStub stub_;
};

}  // namespace world
