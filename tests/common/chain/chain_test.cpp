/*
 * Pins the fixed table behind Chain and the rules ChainData uses to decide whether a context can
 * send transactions. The Chain tests go from the member order and columns to the look-ups that
 * turn a text or an id back into a member, with Harmony as the result when nothing else matches.
 * The ChainData tests start from a context with a chain alone, then add or withhold fields and
 * watch can_transact(). The tests share no state, so they can run in any order.
 */
#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using namespace eth::literals;
using qel::Chain;
using qel::ChainData;
using qel::FeeMarketGasPrice;
using qel::Token;

TEST(Chain, MembersIterateInDeclarationOrder) {
  const auto chains = Chain::all();
  // An assertion that ends the test here, because the indexing below would read out of range if
  // there were fewer than three members.
  ASSERT_EQ(chains.size(), 3u);
  EXPECT_EQ(chains[0], Chain::Harmony);
  EXPECT_EQ(chains[1], Chain::QelChain);
  EXPECT_EQ(chains[2], Chain::Klaytn);
  // value() is the position in all(): 0 for Harmony, 1 for QelChain, 2 for Klaytn. Inserting or
  // reordering a member shifts these numbers.
  for (std::size_t i = 0; i < chains.size(); ++i) EXPECT_EQ(chains[i].value(), i);
}

TEST(Chain, MembersCarryTheirColumns) {
  const std::vector<std::tuple<Chain, std::string, std::uint64_t, std::string, std::string,
                               std::string, Token, std::string, std::uint64_t>>
      cases = {
          {Chain::Harmony, "Harmony", 1666600000, "hmy", "SER1", "HY", Token::Jewel, "Jewel",
           999999999999},
          {Chain::QelChain, "QelChain", 53935, "qel", "CRY", "CV", Token::Crystal, "Crystal",
           1999999999999},
          {Chain::Klaytn, "Klaytn", 8217, "kla", "SER2", "SD", Token::Jade, "Jade", 2999999999999},
      };
  for (const auto& [chain, name, id, api, pet_api, code, token, token_name, max_hero] : cases) {
    EXPECT_EQ(chain.name(), name);
    EXPECT_EQ(chain.chain_id(), id) << name;
    EXPECT_EQ(chain.api_value(), api) << name;
    EXPECT_EQ(chain.pet_api_value(), pet_api) << name;
    EXPECT_EQ(chain.abbreviation(), code) << name;
    EXPECT_EQ(chain.token(), token) << name;
    EXPECT_EQ(chain.token_name(), token_name) << name;
    EXPECT_EQ(chain.max_hero_id(), max_hero) << name;
  }
}

TEST(Chain, GasTokenIsTheWrappedCoinAndNoneOnHarmony) {
  const std::vector<std::tuple<Chain, std::optional<Token>, std::string>> cases = {
      {Chain::Harmony, std::nullopt, "One"},  // a name that finds no catalog token
      {Chain::QelChain, Token::WJewel, "WJewel"},
      {Chain::Klaytn, Token::WKlay, "WKlay"},
  };
  for (const auto& [chain, token, name] : cases) {
    EXPECT_EQ(chain.gas_token(), token) << chain.name();
    EXPECT_EQ(chain.gas_token_name(), name) << chain.name();
    // Ties the two columns together: looking up the gas token's name in the catalog must give the
    // same optional as gas_token(). "One" finds nothing, which matches Harmony's nullopt, so a
    // catalog token of that name would break this row.
    EXPECT_EQ(qel::Tokens::get_token_by_name(name), token) << chain.name();
  }
}

TEST(Chain, TextLookUpsFallBackToHarmony) {
  using LookUp = Chain (*)(std::string_view) noexcept;
  // The look-ups share one signature, so a single table can drive them through function pointers.
  // Harmony is both a real match ("hmy") and the fallback, so a caller cannot tell an unknown text
  // from Harmony by the result alone. Matching is exact: "CV " with its trailing space is a miss.
  const std::vector<std::tuple<LookUp, std::string, Chain>> cases = {
      {&Chain::from_api_value, "qel", Chain::QelChain},
      {&Chain::from_api_value, "kla", Chain::Klaytn},
      {&Chain::from_api_value, "hmy", Chain::Harmony},
      {&Chain::from_api_value, "QEL", Chain::Harmony},  // case-sensitive
      {&Chain::from_api_value, "", Chain::Harmony},
      {&Chain::from_api_value, "CRY", Chain::Harmony},  // another column's value
      {&Chain::from_equipment_api_value, "CRY", Chain::QelChain},
      {&Chain::from_equipment_api_value, "SER2", Chain::Klaytn},
      {&Chain::from_equipment_api_value, "SER1", Chain::Harmony},
      {&Chain::from_equipment_api_value, "cry", Chain::Harmony},
      {&Chain::from_abbreviation, "CV", Chain::QelChain},
      {&Chain::from_abbreviation, "SD", Chain::Klaytn},
      {&Chain::from_abbreviation, "HY", Chain::Harmony},
      {&Chain::from_abbreviation, "CV ", Chain::Harmony},
  };
  for (const auto& [look_up, text, expected] : cases) {
    EXPECT_EQ(look_up(text), expected) << '"' << text << '"';
  }
}

TEST(Chain, IdLookUpsCompareStrictlyAbove) {
  using LookUp = Chain (*)(const eth::uint256&) noexcept;
  // Each boundary is tested on both sides: hero id 1000000000000 still gives Harmony and
  // 1000000000001 gives QelChain. Auction ids follow the same pattern with floors ten times
  // higher, so the two look-ups are not interchangeable. The id 1 << 200 has only zeros in its low
  // 64 bits, so a narrowing comparison would see 0 and answer Harmony.
  const std::vector<std::tuple<LookUp, eth::uint256, Chain>> cases = {
      {&Chain::from_auction_id, 20000000000001_u256, Chain::Klaytn},
      {&Chain::from_auction_id, 20000000000000_u256, Chain::QelChain},  // the floor itself
      {&Chain::from_auction_id, 10000000000001_u256, Chain::QelChain},
      {&Chain::from_auction_id, 10000000000000_u256, Chain::Harmony},
      {&Chain::from_auction_id, 0_u256, Chain::Harmony},
      {&Chain::from_hero_id, 2000000000001_u256, Chain::Klaytn},
      {&Chain::from_hero_id, 2000000000000_u256, Chain::QelChain},
      {&Chain::from_hero_id, 1000000000001_u256, Chain::QelChain},
      {&Chain::from_hero_id, 1000000000000_u256, Chain::Harmony},
      {&Chain::from_hero_id, 1_u256, Chain::Harmony},
      {&Chain::from_hero_id, eth::uint256(1) << 200, Chain::Klaytn},  // far beyond 64 bits
  };
  for (const auto& [look_up, id, expected] : cases) {
    EXPECT_EQ(look_up(id), expected) << id;
  }
}

TEST(Chain, PrintsAndHashesAsAMember) {
  EXPECT_EQ(fmt::format("{}", Chain::QelChain), "Chain.QelChain");
  // The two iterators come from separate calls, so all() has to expose the same storage each time;
  // a container returned by value would make this range invalid.
  const std::unordered_set<Chain> chains(Chain::all().begin(), Chain::all().end());
  // Hash collisions would not lower this count; only members that compare equal would.
  EXPECT_EQ(chains.size(), 3u);
}

TEST(ChainData, ChainAloneMakesAReadOnlyContext) {
  const ChainData data(Chain::QelChain);
  EXPECT_EQ(data.chain, Chain::QelChain);
  EXPECT_FALSE(data.user_address.has_value());
  EXPECT_TRUE(data.private_key.empty());
  // Variant equality also compares which alternative is held, so this requires a plain number of
  // 0.0, not an empty fee map.
  EXPECT_EQ(data.gas_price, qel::GasPrice(0.0));
  EXPECT_FALSE(data.logger.has_value());
  EXPECT_EQ(data.tx_timeout, 60.0);
  EXPECT_FALSE(data.can_transact());
}

TEST(ChainData, TransactionsNeedAWalletAGasPriceAndALogger) {
  constexpr auto wallet = "0x00000000000000000000000000000000000000c1"_address;
  const support::Secret key(std::string(64, '1'));
  const support::Logger logger("wallet");
  const std::vector<std::tuple<std::string, qel::GasPrice, bool, bool>> cases = {
      {"legacy gwei", 25.5, true, true},
      {"fee map", FeeMarketGasPrice{30.0, 1.5}, true, true},
      {"empty fee map", FeeMarketGasPrice{}, true, false},  // price not known yet
      {"fee map without tip", FeeMarketGasPrice{30.0, std::nullopt}, true, false},
      {"no logger", 25.5, false, false},
  };
  for (const auto& [name, price, with_logger, ready] : cases) {
    ChainData data(Chain::Klaytn, wallet, key, price);
    // Set after construction, so can_transact() has to judge the fields as they are now; an answer
    // fixed in the constructor would fail the rows that expect true.
    if (with_logger) data.logger = logger;
    EXPECT_EQ(data.can_transact(), ready) << name;
  }
  EXPECT_FALSE(ChainData(Chain::Klaytn, wallet, {}, 25.5, logger).can_transact());  // no key
  // Key, price and logger are all present here, so the missing address alone must block
  // transactions.
  EXPECT_FALSE(ChainData(Chain::Klaytn, std::nullopt, key, 25.5, logger).can_transact());
}

TEST(ChainData, FieldsCanBeReplacedBeforeATransaction) {
  ChainData data(Chain::Klaytn);
  data.gas_price = FeeMarketGasPrice{};
  data.gas_price = 27.0;
  data.tx_timeout = 90.0;
  // std::get throws if the variant still holds the fee map, so this also proves that assigning
  // 27.0 switched the alternative.
  EXPECT_EQ(std::get<double>(data.gas_price), 27.0);
  EXPECT_EQ(data.tx_timeout, 90.0);
}

}  // namespace
