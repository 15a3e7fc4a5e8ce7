#pragma once
/// The quest bot with tavern sales: our sale auction double at both realms' sale addresses,
/// each checking approvals at a hero core double that the realm tables name as the barkeep,
/// and a game API whose heroes show the sale price and whose auctions follow the doubles.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "bot/tavern/hero_auction.hpp"
#include "eth/abi/decode.hpp"
#include "eth/abi/type.hpp"

namespace test {

class HeroSalesTest : public QuestBotChainTest {
 protected:
  /// Ids of the first auction of each realm.
  static constexpr std::uint64_t kFirstCvAuction = 10000000000001ULL;
  static constexpr std::uint64_t kFirstSdAuction = 20000000000001ULL;

  explicit HeroSalesTest(const std::string& name) : QuestBotChainTest(name) {
    for (const char* abi : {"AUCTION_CORE", "HERO_CORE"}) {
      std::filesystem::copy_file(
          qel::test::shipped_data_dir() / "abi" / (std::string(abi) + ".json"),
          data_dir() / "abi" / (std::string(abi) + ".json"),
          std::filesystem::copy_options::overwrite_existing);
    }
    cv_hero_core = deploy(qel_chain->node, "HeroCore", "HeroCore");
    sd_hero_core = deploy(klaytn->node, "HeroCore", "HeroCore");
    place_auction(*qel_chain, qel::HeroAuction::cv(), cv_hero_core, kFirstCvAuction);
    place_auction(*klaytn, qel::HeroAuction::sd(), sd_hero_core, kFirstSdAuction);
    write_realm_tables({{"Barkeep", cv_hero_core}}, {{"Barkeep", sd_hero_core}});
    adjust_hero([this](nlohmann::ordered_json& hero) {
      const qel::Chain chain = qel::Chain::from_api_value(hero["network"].get<std::string>());
      const auto sale = open_auction(chain, std::stoull(hero["id"].get<std::string>()));
      if (sale) hero["salePrice"] = sale->price;
    });
    answer_first([this](const RecordedRequest& request) -> std::optional<StubReply> {
      const std::string query = nlohmann::json::parse(request.body).at("query").get<std::string>();
      if (query.find("saleAuctions") == std::string::npos) return std::nullopt;
      return StubReply::json(
          support::py::dumps({{"data", {{"saleAuctions", auctions_reply(query)}}}}));
    });
  }

  /// Our sale double's runtime code at the binding's address, set up with its hero core.
  static void place_auction(LocalChain& chain, const qel::HeroAuction& binding,
                            const std::string& hero_core, std::uint64_t first_id) {
    const auto deployed = deploy(chain.node, "AuctionCore", "AuctionCore");
    const auto code = chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>();
    const std::string address(binding.contract_address());
    chain.node.set_code(address, code);
    call(chain, address, "setUp(address,uint256)",
         {eth::Address::parse(hero_core), eth::uint256(first_id)});
  }

  struct OpenSale {
    std::string id;
    std::string price;  ///< wei, as the API writes it
  };
  /// The hero's open auction on the chain's double, if any.
  [[nodiscard]] std::optional<OpenSale> open_auction(qel::Chain chain, std::uint64_t hero) const {
    auto& node = chain == qel::Chain::Klaytn ? klaytn->node : qel_chain->node;
    const auto& binding =
        chain == qel::Chain::Klaytn ? qel::HeroAuction::sd() : qel::HeroAuction::cv();
    const auto reply =
        node.rpc("eth_call", {{{"to", std::string(binding.contract_address())},
                               {"data", call_data("openAuction(uint256)", {eth::uint256(hero)})}},
                              "latest"});
    const auto fields = eth::abi::decode(eth::abi::parse_type("(bool,uint256,uint256)"),
                                         eth::from_hex(reply.get<std::string>()));
    if (!fields[0].as_bool()) return std::nullopt;
    return OpenSale{eth::to_decimal(fields[1].as_uint()), eth::to_decimal(fields[2].as_uint())};
  }

  /// Lets the binding's contract move the wallet's heroes.
  void approve_sales(qel::Chain chain) {
    const auto& binding =
        chain == qel::Chain::Klaytn ? qel::HeroAuction::sd() : qel::HeroAuction::cv();
    call(local(chain), chain == qel::Chain::Klaytn ? sd_hero_core : cv_hero_core,
         "setApprovalForAll(address,bool)",
         {eth::Address::parse(std::string(binding.contract_address())), true});
  }

  /// An ended auction as the API lists it: sold when it has a winner.
  void add_ended_auction(const std::string& id, const std::string& hero,
                         const std::string& ending_price, bool sold) {
    const std::lock_guard lock(auctions_mutex_);
    ended_auctions_.push_back(
        {{"id", id},
         {"winner",
          sold ? nlohmann::ordered_json{{"id", "0x00000000000000000000000000000000000000b1"}}
               : nlohmann::ordered_json(nullptr)},
         {"tokenId", {{"id", hero}}},
         {"startingPrice", ending_price},
         {"endingPrice", ending_price},
         {"startedAt", "1"},
         {"endedAt", "2"},
         {"purchasePrice",
          sold ? nlohmann::ordered_json(ending_price) : nlohmann::ordered_json(nullptr)}});
  }

  using ChainHeroes = std::vector<std::pair<qel::Chain, std::uint64_t>>;
  /// The heroes whose open auctions the API lists, by chain.
  void watch_heroes(ChainHeroes heroes) {
    const std::lock_guard lock(auctions_mutex_);
    watched_heroes_ = std::move(heroes);
  }

  std::string cv_hero_core;
  std::string sd_hero_core;

 private:
  nlohmann::ordered_json auctions_reply(const std::string& query) const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    ChainHeroes watched;
    {
      const std::lock_guard lock(auctions_mutex_);
      if (query.find("open:true") == std::string::npos) {
        for (const auto& auction : ended_auctions_) list.push_back(auction);
      }
      watched = watched_heroes_;
    }
    for (const auto& [chain, hero] : watched) {
      const auto sale = open_auction(chain, hero);
      if (!sale) continue;
      list.push_back({{"id", sale->id},
                      {"winner", nullptr},
                      {"tokenId", {{"id", std::to_string(hero)}}},
                      {"startingPrice", sale->price},
                      {"endingPrice", sale->price},
                      {"startedAt", "1"},
                      {"endedAt", nullptr},
                      {"purchasePrice", nullptr}});
    }
    return list;
  }

  mutable std::mutex auctions_mutex_;
  std::vector<nlohmann::ordered_json> ended_auctions_;
  ChainHeroes watched_heroes_;
};

}  // namespace test
