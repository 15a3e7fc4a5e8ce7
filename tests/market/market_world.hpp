#pragma once
/// The market's world on local nodes: both realms' token tables at fixed addresses on two local
/// chains (QelChain and Klaytn, each behind a recording proxy), a fixed-rate router, a vendor,
/// the game API's bazaar orders on a GraphQL stub and the DEX price API on a stub of its own.
///
/// Addresses are the same in every test, so the realm registry (made once per process) finds
/// its tables wherever a test runs. Prices are chosen so that every figure can be worked out
/// by hand (see the comments at the rates).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/chain/token_fixture.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "market/dex/dex.hpp"
#include "market/dex/dex_fixture.hpp"
#include "market/market.hpp"
#include "realms/cv.hpp"
#include "realms/sd.hpp"
#include "rig/http_stub.hpp"
#include "support/pytext.hpp"

namespace qel::test {

inline constexpr int kCvTag = 0xC1;
inline constexpr int kSdTag = 0x5D;

/// A fixed address of the realm's world: its token rows from 1, buildings from 0xF001.
inline std::string world_address(int realm_tag, std::size_t row) {
  return eth::Address::parse(fmt::format("0x{:02x}{:038x}", realm_tag, row)).checksum();
}
inline std::string token_address(int realm_tag, std::span<const Token> members, Token token) {
  const auto found = std::find(members.begin(), members.end(), token);
  return world_address(realm_tag, static_cast<std::size_t>(found - members.begin()) + 1);
}
inline std::string cv_token(Token token) {
  return token_address(kCvTag, CvTokenContract::members(), token);
}
inline std::string sd_token(Token token) {
  return token_address(kSdTag, SdTokenContract::members(), token);
}
inline const std::string kCvRouter = world_address(kCvTag, 0xF001);
inline const std::string kCvVendor = world_address(kCvTag, 0xF002);
inline const std::string kCvBazaar = world_address(kCvTag, 0xF003);
inline const std::string kSdRouter = world_address(kSdTag, 0xF001);
inline const std::string kSdVendor = world_address(kSdTag, 0xF002);

/// Serendale has no Atonement crystal contracts.
inline bool sd_lacks(Token token) {
  return token == Token::LesserAtonementCrystal || token == Token::AtonementCrystal ||
         token == Token::GreaterAtonementCrystal;
}

/// Every token's supply in the world: 100 whole tokens per table row.
inline double world_supply(std::span<const Token> members, Token token) {
  const auto found = std::find(members.begin(), members.end(), token);
  return 100.0 * static_cast<double>(found - members.begin() + 1);
}

/// The router's Jewel price of an item: a hundredth (Crystalvale) or a fiftieth (Serendale) of
/// the item's position in the market catalog.
inline double world_quote(MarketRealm realm, Token token) {
  const auto tokens = MarketData::catalog_tokens();
  const auto position =
      static_cast<double>(std::find(tokens.begin(), tokens.end(), token) - tokens.begin());
  return realm == MarketRealm::CV ? position / 100.0 : position / 50.0;
}

// Pairs of the test's pair file beyond the shipped currency rows (made up for the test).
inline const std::string kShimmerskinCrystalPair = "0x00000000000000000000000000000000000de001";
inline const std::string kAmbertaffyGoldPair = "0x00000000000000000000000000000000000de002";
inline const std::string kWJewelUsdcPair = "0xcf329b34049033de26e4449aebcb41f1992724d3";
inline const std::string kWJewelCrystalPair = "0x48658E69D741024b4686C8f7b236D3F1D291f386";
inline const std::string kCrystalGoldPair = "0xca802e66bdf64317bf7404295ef96352bb7aae85";

/// 10^30 x the price, as the bazaar's orders write it: "12" with 29 zeros is 1.2.
inline std::string bazaar_price(const std::string& digits, int decimals) {
  return digits + std::string(static_cast<std::size_t>(30 - decimals), '0');
}

class MarketWorldTest : public ::test::TokenChainTest {
 protected:
  MarketWorldTest() : TokenChainTest("market_world", true) {
    for (const char* abi : {"TRADER", "VENDOR", "BAZAAR"}) data.copy_shipped_abi(abi);
    write_realm_tables();
    std::filesystem::create_directories(data.root() / "game");
    data.write("game/dexPairs.tsv", world_pairs());
    settings_ = std::make_unique<support::ScopedSettings>(support::Settings(world_settings()));
    Dex::reload();
    MarketData::clear();
    token_code_ = {token_code(*qel_chain), token_code(*klaytn)};
    build_realm(*qel_chain, kCvTag, CvTokenContract::members(), token_code_[0]);
    build_realm(*klaytn, kSdTag, SdTokenContract::members(), token_code_[1]);
    set_router(*qel_chain, kCvRouter, cv_token(Token::WJewel));
    set_router(*klaytn, kSdRouter, sd_token(Token::WKlay));
    set_vendor(*qel_chain, kCvVendor, cv_token(Token::Gold));
    set_vendor(*klaytn, kSdVendor, sd_token(Token::Gold));
    price_items();
    list_vendor_items();
    answer_pairs();
    answer_bazaar();
    qel_chain->proxy.clear();
    klaytn->proxy.clear();
    dex_.http().clear_requests();
    game_api_.clear_requests();
  }

  ~MarketWorldTest() override {
    MarketData::clear();
    Dex::reload();
  }

  /// Sets the router's rate for one unit of `from` to `price` units of `to`; a price of 0
  /// removes the pair (its quotes revert).
  void set_rate(MarketRealm realm, Token from, Token to, double price) {
    auto& chain = realm == MarketRealm::CV ? *qel_chain : *klaytn;
    const auto address = [&](Token token) {
      return eth::Address::parse(realm == MarketRealm::CV ? cv_token(token) : sd_token(token));
    };
    const eth::uint256 num = price == 0 ? eth::uint256(0) : to.encode_amount(price);
    const eth::uint256 den = price == 0 ? eth::uint256(0) : from.encode_amount(1.0);
    call(chain, realm == MarketRealm::CV ? kCvRouter : kSdRouter,
         "setRate(address,address,uint256,uint256)", {address(from), address(to), num, den});
  }

  /// Replaces a token contract's code with one that has no totalSupply (its reads revert).
  void break_supply(MarketRealm realm, Token token) {
    auto& chain = realm == MarketRealm::CV ? *qel_chain : *klaytn;
    const auto vendor_code =
        chain.node.rpc("eth_getCode", {realm == MarketRealm::CV ? kCvVendor : kSdVendor, "latest"});
    chain.node.set_code(realm == MarketRealm::CV ? cv_token(token) : sd_token(token),
                        vendor_code.get<std::string>());
  }

  /// Requests of each kind since the last clear.
  [[nodiscard]] std::size_t rpc_calls() const {
    return qel_chain->methods().size() + klaytn->methods().size();
  }
  [[nodiscard]] std::size_t dex_queries() const { return dex_.http().requests().size(); }
  [[nodiscard]] std::size_t graphql_posts() const { return game_api_.requests().size(); }
  void clear_requests() {
    qel_chain->proxy.clear();
    klaytn->proxy.clear();
    dex_.http().clear_requests();
    game_api_.clear_requests();
  }

  DexApiStub dex_;
  ::test::HttpStub game_api_;

 private:
  // The nodes and data folder of the chain fixture, the game API and the price API stubs.
  nlohmann::ordered_json world_settings() const {
    nlohmann::ordered_json tree = dex_settings(
        dex_.url(),
        {{"chains", data.settings().json("chains")},
         {"data_dir", data.root().string()},
         {"game_api", {{"endpoint", game_api_.url("")}, {"art_host", "http://art.test/"}}},
         {"timeouts", {{"dex_price", 2}, {"game_api", 5}, {"rpc", 10}}}});
    return tree;
  }

  // The realm tables: every token at its fixed address (Serendale's Atonement crystals have
  // none), the buildings the refresh uses.
  void write_realm_tables() const {
    nlohmann::ordered_json cv_tokens = nlohmann::ordered_json::object();
    for (const Token token : CvTokenContract::members())
      cv_tokens[std::string(token.name())] = cv_token(token);
    nlohmann::ordered_json sd_tokens = nlohmann::ordered_json::object();
    for (const Token token : SdTokenContract::members()) {
      sd_tokens[std::string(token.name())] = sd_lacks(token) ? "" : sd_token(token);
    }
    data.write(
        "realms/cv.json",
        nlohmann::ordered_json{
            {"realm", "CV"},
            {"tokens", cv_tokens},
            {"contracts", {{"Trader", kCvRouter}, {"Vendor", kCvVendor}, {"Bazaar", kCvBazaar}}}}
            .dump());
    data.write("realms/sd.json",
               nlohmann::ordered_json{
                   {"realm", "SD"},
                   {"tokens", sd_tokens},
                   {"contracts", {{"Trader", kSdRouter}, {"Vendor", kSdVendor}, {"Bazaar", ""}}}}
                   .dump());
  }

  static std::string world_pairs() {
    return shipped_pair_file() +
           pair_file({{"CV", "Shimmerskin", {"-", "-", kShimmerskinCrystalPair, "-"}},
                      {"CV", "Ambertaffy", {"-", "-", "-", kAmbertaffyGoldPair}}})
               .substr(kPairHeader.size() + 1);
  }

  // The runtime code of a game token, to be put at every address of a table.
  static std::string token_code(::test::LocalChain& chain) {
    const auto deployed = deploy_token(chain, "CODE", 0);
    return chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>();
  }

  static std::string word_hex(const eth::uint256& value) {
    std::string digits = eth::to_hex(value).substr(2);
    return "0x" + std::string(64 - digits.size(), '0') + digits;
  }

  // Every token of the table gets the token code and its supply (storage slot 2).
  static void build_realm(::test::LocalChain& chain, int tag, std::span<const Token> members,
                          const std::string& code) {
    for (const Token token : members) {
      if (tag == kSdTag && sd_lacks(token)) continue;
      const std::string address = token_address(tag, members, token);
      chain.node.set_code(address, code);
      chain.node.rpc("anvil_setStorageAt",
                     {address, "0x2", word_hex(token.encode_amount(world_supply(members, token)))});
    }
  }

  static void install(::test::LocalChain& chain, const std::string& contract,
                      const std::string& argument, const std::string& at) {
    const auto args =
        eth::abi::encode(eth::abi::parse_type("(address)"), {eth::Address::parse(argument)});
    const auto deployed =
        chain.node.deploy(::test::contract_artifact("TradingDoubles", contract).bytecode,
                          eth::to_hex(args).substr(2));
    chain.node.set_code(at, chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>());
  }

  static void set_router(::test::LocalChain& chain, const std::string& at,
                         const std::string& wrapped) {
    install(chain, "TestRouter", wrapped, at);
  }
  static void set_vendor(::test::LocalChain& chain, const std::string& at,
                         const std::string& gold) {
    install(chain, "TestVendor", gold, at);
  }

  // Router quotes of every item in Jewel, and the currency pairs the cross-rates may ask for.
  // Crystalvale: Jewel = 8 Gold, Crystal = 2 Gold (as the feed says); Serendale: Jewel = 10
  // Gold, Jade = 5 Gold, WKlay = 0.3 Jewel.
  void price_items() {
    for (const MarketRealm realm : {MarketRealm::CV, MarketRealm::SD}) {
      const auto members =
          realm == MarketRealm::CV ? CvTokenContract::members() : SdTokenContract::members();
      std::vector<eth::abi::Value> from, to, num, den;
      const auto add = [&](Token a, Token b, double price) {
        from.emplace_back(
            eth::Address::parse(realm == MarketRealm::CV ? cv_token(a) : sd_token(a)));
        to.emplace_back(eth::Address::parse(realm == MarketRealm::CV ? cv_token(b) : sd_token(b)));
        num.emplace_back(b.encode_amount(price));
        den.emplace_back(a.encode_amount(1.0));
      };
      const Token jewel = realm == MarketRealm::CV ? Token::WJewel : Token::Jewel;
      for (const Token token : members) {
        if (token.category() == TokenCategory::Currency || token == Token::Gold) continue;
        if (realm == MarketRealm::SD && sd_lacks(token)) continue;
        add(token, jewel, world_quote(realm, token));
      }
      if (realm == MarketRealm::CV) {
        add(Token::WJewel, Token::Gold, 8.0);
        add(Token::Crystal, Token::Gold, 2.0);
        add(Token::Gold, Token::Crystal, 0.5);
      } else {
        add(Token::Jewel, Token::Gold, 10.0);
        add(Token::Jade, Token::Gold, 5.0);
        add(Token::Gold, Token::Jade, 0.2);
        add(Token::WKlay, Token::Jewel, 0.3);
      }
      call(
          realm == MarketRealm::CV ? *qel_chain : *klaytn,
          realm == MarketRealm::CV ? kCvRouter : kSdRouter,
          "setRates(address[],address[],uint256[],uint256[])",
          {eth::abi::Value(from), eth::abi::Value(to), eth::abi::Value(num), eth::abi::Value(den)});
    }
  }

  // The vendors' lists (prices in raw Gold, 3 decimals): a fish it buys at a fixed price, a
  // garden plant and a vial it sells.
  void list_vendor_items() {
    const auto add = [&](::test::LocalChain& chain, const std::string& vendor,
                         const std::string& item, int gold) {
      call(chain, vendor, "addItem(address,uint256,uint256,uint8)",
           {eth::Address::parse(item), eth::uint256(gold * 1000), eth::uint256(gold * 500), 1});
    };
    add(*qel_chain, kCvVendor, cv_token(Token::Shimmerskin), 70);
    add(*qel_chain, kCvVendor, cv_token(Token::Milkweed), 20);
    add(*qel_chain, kCvVendor, cv_token(Token::StaminaVial), 400);
    add(*klaytn, kSdVendor, sd_token(Token::Bloater), 3);
    add(*klaytn, kSdVendor, sd_token(Token::HealthVial), 150);
  }

  // Crystalvale's feed: Jewel = 0.25 USDC = 4 Crystal, Gold = 0.5 Crystal; Shimmerskin = 6
  // Crystal, Ambertaffy = 20 Gold. Liquidities make those the chosen pairs.
  void answer_pairs() {
    dex_.answer(kWJewelUsdcPair, pair_reply("WJEWEL", "USDC", "0.25", 1000.0, 300.0, 1.5));
    dex_.answer(kWJewelCrystalPair, pair_reply("WJEWEL", "CRYSTAL", "4", 500.0, 50.0, 2.0));
    dex_.answer(kCrystalGoldPair, pair_reply("QELGOLD", "CRYSTAL", "0.5", 100.0));
    dex_.answer(kShimmerskinCrystalPair, pair_reply("QELSHIMMERSKIN", "CRYSTAL", "6", 50.0, 10.0));
    dex_.answer(kAmbertaffyGoldPair, pair_reply("QELAMBRTFY", "QELGOLD", "20", 40.0));
  }

  // Bazaar orders of Crystalvale: Shimmerskin to buy at 1.2 Jewel, to sell at 1.0; of
  // Serendale: Bloater to buy at 0.5 (before the bazaar's fee).
  void answer_bazaar() {
    game_api_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
      const std::string query = nlohmann::json::parse(request.body).at("query").get<std::string>();
      const bool cv = query.find("network:\"qel\"") != std::string::npos;
      const bool buy = query.find("side:1") != std::string::npos;
      nlohmann::ordered_json orders = nlohmann::ordered_json::array();
      const auto order = [&](const std::string& address, const std::string& price) {
        orders.push_back({{"tokenAddress", address}, {"remainingQuantity", "5"}, {"price", price}});
      };
      if (cv && buy) order(cv_token(Token::Shimmerskin), bazaar_price("12", 1));
      if (cv && !buy) order(cv_token(Token::Shimmerskin), bazaar_price("1", 0));
      if (!cv && buy) order(sd_token(Token::Bloater), bazaar_price("5", 1));
      return ::test::StubReply::json(support::py::dumps({{"data", {{"bazaarOrders", orders}}}}));
    });
  }

  std::unique_ptr<support::ScopedSettings> settings_;
  std::array<std::string, 2> token_code_;
};

}  // namespace qel::test
