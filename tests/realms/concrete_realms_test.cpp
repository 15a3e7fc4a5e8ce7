// Crystalvale and Serendale: token tables, facts, building addresses and detailed inventories.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/chain/contract_data_files.hpp"
#include "realms/cv.hpp"
#include "realms/sd.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using qel::Chain;
using qel::Cv;
using qel::CvTokenContract;
using qel::Sd;
using qel::SdTokenContract;
using qel::Token;

/// A distinct made-up address per table row, in checksum form.
std::string row_address(int realm, std::size_t row) {
  // Two hex digits of realm and 38 of row make up the 40 of an address. Realm 2, row 3 gives 0x02,
  // then zeros, then a final 4. Different realm and row pairs give different addresses, so a
  // lookup that lands on the wrong row shows up.
  return eth::Address::parse(fmt::format("0x{:02x}{:038x}", realm, row + 1)).checksum();
}

/// Every member of the table at its row address, except those given "" (not in the realm).
nlohmann::ordered_json realms_token_table(std::span<const Token> members, int realm,
                                          const std::vector<Token>& absent = {}) {
  // Starting from an explicit object gives {} rather than null for an empty table.
  nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
  for (std::size_t row = 0; row < members.size(); ++row) {
    const bool none = std::find(absent.begin(), absent.end(), members[row]) != absent.end();
    // An absent member keeps its key with an empty text and its row is still counted, so the
    // members after it keep the address of their own table position.
    tokens[std::string(members[row].name())] = none ? "" : row_address(realm, row);
  }
  return tokens;
}

std::string realms_lowered(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

/// The checksum form of an address text.
std::string checksum(std::string_view text) { return eth::Address::parse(text).checksum(); }

// These three get an empty address in the Serendale table below, which is why its 107 members give
// 104 token contracts.
const std::vector<Token> kSdAtonement = {Token::LesserAtonementCrystal, Token::AtonementCrystal,
                                         Token::GreaterAtonementCrystal};

/// Both realms' full tables and a few building entries; Serendale has no bazaar or hunts.
class ConcreteRealms : public ::testing::Test {
 protected:
  ConcreteRealms() : data("concrete_realms") {
    // Realm number 1 marks Crystalvale's addresses. StoneCarver, Wanderer and Garden have no key
    // here, so reading them has to fail.
    nlohmann::ordered_json cv = {{"realm", "CV"},
                                 {"tokens", realms_token_table(CvTokenContract::members(), 1)},
                                 {"contracts",
                                  {{"Barkeep", "0x5F753dcDf9b1AD9AabC1346614D1f4746fd6Ce5C"},
                                   {"Hunts", "0x0000000000000000000000000000000000000C01"},
                                   {"Pets", "0x0000000000000000000000000000000000000C02"},
                                   {"Nutritionist", "0x0000000000000000000000000000000000000C02"},
                                   {"PetAuction", "0x0000000000000000000000000000000000000C03"}}}};
    // Realm number 2 marks Serendale's addresses. An empty text and a missing key differ: Bazaar
    // reads as "", while Duels and DexFactory, which have no key, raise a KeyError.
    nlohmann::ordered_json sd = {
        {"realm", "SD"},
        {"tokens", realms_token_table(SdTokenContract::members(), 2, kSdAtonement)},
        {"contracts",
         {{"Bazaar", ""},
          {"RaffleMaster", ""},
          {"Hunts", ""},
          {"RaffleTicket", "0x0000000000000000000000000000000000000D01"}}}};
    // Both files have to be in place before a test body reads an address through Cv or Sd.
    data.write("realms/cv.json", cv.dump());
    data.write("realms/sd.json", sd.dump());
  }

  // A member, so that the folder lasts as long as the test body that reads from it.
  qel::test::ContractDataDir data;
};

TEST(RealmTokenTables, MembersComeInTableOrder) {
  const auto cv = CvTokenContract::members();
  const auto sd = SdTokenContract::members();
  // A wrong size stops the test here, since the ranges taken below rely on it.
  ASSERT_EQ(cv.size(), 106U);
  ASSERT_EQ(sd.size(), 107U);
  const std::vector<Token> cv_head(cv.begin(), cv.begin() + 5);
  const std::vector<Token> sd_head(sd.begin(), sd.begin() + 6);
  EXPECT_EQ(cv_head, (std::vector<Token>{Token::WJewel, Token::Crystal, Token::USDC, Token::Gold,
                                         Token::Shimmerskin}));
  // Five Serendale tokens precede the shared items, against four in Crystalvale: 107 - 5 and 106 -
  // 4 both leave 102 to compare.
  EXPECT_EQ(sd_head, (std::vector<Token>{Token::WKlay, Token::Jewel, Token::Jade, Token::oUSDT,
                                         Token::Gold, Token::Shimmerskin}));
  // Both tables share the items; stones put Wit and Insight before Fortitude.
  EXPECT_TRUE(std::equal(cv.begin() + 4, cv.end(), sd.begin() + 5, sd.end()));
  // Position in Crystalvale's table; a token that is not there gives 106, the table's size.
  const auto at = [&](Token token) { return std::find(cv.begin(), cv.end(), token) - cv.begin(); };
  for (const auto& [before, after] : std::vector<std::pair<Token, Token>>{
           {Token::LesserFortitudeCrystal, Token::LesserWitCrystal},
           {Token::LesserAtonementCrystal, Token::MightCrystal},  // tier boundary
           {Token::LesserWitStone, Token::LesserInsightStone},
           {Token::LesserInsightStone, Token::LesserFortitudeStone},
           {Token::ChaosStone, Token::GreaterMightStone}}) {
    // Asks for direct neighbours and not just the right order, so a token slipped in between fails
    // too.
    EXPECT_EQ(at(before) + 1, at(after)) << before.name() << " then " << after.name();
  }
  EXPECT_EQ(cv.back(), Token::GreaterChaosStone);
}

TEST_F(ConcreteRealms, FactsLabelSwapsAndLookUps) {
  const Cv cv;
  const Sd sd;
  EXPECT_EQ(cv.info().get_full_name(), "Crystalvale");
  EXPECT_EQ(sd.info().get_full_name(), "Serendale");
  EXPECT_EQ(cv.chain(), Chain::QelChain);
  EXPECT_EQ(sd.chain(), Chain::Klaytn);
  EXPECT_EQ(cv.currency_token(), Token::Crystal);
  EXPECT_EQ(sd.currency_token(), Token::Jade);
  EXPECT_EQ(cv.gas_token(), Token::WJewel);
  EXPECT_EQ(sd.gas_token(), Token::WKlay);

  // Serendale's Atonement crystals have no contract there.
  EXPECT_EQ(cv.info().get_token_contracts().size(), 106U);
  // 107 members less the three with an empty address.
  EXPECT_EQ(sd.info().get_token_contracts().size(), 104U);
  for (const Token crystal : kSdAtonement) {
    EXPECT_EQ(sd.info().get_contract_by_token_label(crystal.label()), nullptr) << crystal.name();
    EXPECT_NE(cv.info().get_contract_by_token_label(crystal.label()), nullptr) << crystal.name();
  }
  // Three Serendale tokens hold an empty address, so a plain text match on "" would wrongly find
  // one of them.
  EXPECT_EQ(sd.info().get_contract_by_token_address(""), nullptr);

  // Crystalvale reads Jewel as its wrapped Jewel (row 0); Serendale wJewel as Jewel (row 1).
  EXPECT_EQ(cv.info().get_contract_by_token_label("Jewel")->address().checksum(),
            row_address(1, 0));
  EXPECT_EQ(sd.info().get_contract_by_token_label("wJewel")->address().checksum(),
            row_address(2, 1));
  // Rows count from 0: WKlay, Jewel, Jade, oUSDT.
  EXPECT_EQ(sd.info().get_token_by_contract_address(row_address(2, 3)), Token::oUSDT);
  // Exact text: the lower-case form of a known address is not found.
  std::size_t row = 0;
  while (row_address(1, row) == realms_lowered(row_address(1, row))) ++row;
  // The loop above passes over addresses without a capital letter, which lowering would leave
  // unchanged. Rows 0 to 8 end in the digits 1 to 9 and hold no letters, so row 9, ending in a, is
  // the first candidate.
  const std::string lower = realms_lowered(row_address(1, row));
  // The exact form has to be found first; otherwise the miss below could be due to the address and
  // not to its case.
  ASSERT_NE(cv.info().get_token_by_contract_address(row_address(1, row)), std::nullopt);
  EXPECT_EQ(cv.info().get_token_by_contract_address(lower), std::nullopt);
}

TEST_F(ConcreteRealms, BuildingsReadTheirRealmsTable) {
  const Cv cv;
  const Sd sd;
  EXPECT_EQ(cv.barkeep().address(), checksum("0x5F753dcDf9b1AD9AabC1346614D1f4746fd6Ce5C"));
  EXPECT_EQ(cv.hunts().address(), checksum("0x0000000000000000000000000000000000000C01"));
  // The nutritionist and the pet core share one contract.
  EXPECT_EQ(cv.nutritionist().address(), cv.pets().address());
  EXPECT_EQ(cv.pets().get_pet_auction_address(),
            checksum("0x0000000000000000000000000000000000000C03"));
  // Compares object identity: the building has to lead back to this realm's own facts, not to an
  // equal copy.
  EXPECT_EQ(&cv.hunts().realm()->info(), &cv.info());
  // Serendale has no bazaar and no void hunts.
  EXPECT_EQ(sd.bazaar().address(), "");
  EXPECT_EQ(sd.hunts().address(), "");
  EXPECT_EQ(sd.raffle_master().address(), "");
  // Comes from the RaffleTicket entry, not from RaffleMaster, which is empty here.
  EXPECT_EQ(sd.wholesale_raffles().raffle_ticket_address(),
            checksum("0x0000000000000000000000000000000000000D01"));
  // An entry the table does not supply is an error naming it and the realm.
  for (const auto& [expected, read] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"No address of contract Duels in realm SD", [&] { (void)sd.duels().address(); }},
           {"No address of contract StoneCarver in realm CV",
            [&] { (void)cv.stone_carver().address(); }},
           {"No address of contract Wanderer in realm CV", [&] { (void)cv.wanderer().address(); }},
           {"No address of contract Garden in realm CV", [&] { (void)cv.garden_address(); }},
           {"No address of contract DexFactory in realm SD",
            [&] { (void)sd.trader().dex_factory_address(); }}}) {
    const std::string text = test_rig::thrown_message<support::KeyError>(read);
    // rfind from position 0 is a prefix test. The full message goes on with the path of the table
    // file, which depends on the data folder, so the rest is not compared.
    EXPECT_EQ(text.rfind(expected, 0), 0U) << text;
  }
}

}  // namespace
