/*
 * Checks how realm address tables and contract ABIs are read from the data folder, and what is
 * reported when an entry or a file is missing or malformed. Tests of the shipped data point the
 * data_dir setting at that folder for their own duration; others write small files into a
 * ContractDataDir, which takes over the lookup while it lives, or hand text straight to
 * RealmAddresses::parse. Failures pass through error_text, which joins kind and message so that
 * one comparison covers both. The garden pool test at the end needs no files, as it looks up pool
 * ids alone.
 */
#include "realms/contract_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/chain/contract_data_files.hpp"
#include "eth/abi/function.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "rig/anvil_node.hpp"
#include "support/errors.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

using test::ContractDataDir;
using test::shipped_data_dir;

// Runs the action and turns its outcome into one text, such as "KeyError: No address of ...". An
// action that throws nothing gives "no error", so a missing exception fails the comparison instead
// of passing unseen.
std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return std::string(support::error_kind(error)) + ": " + error.what();
  }
  return "no error";
}

TEST(ShippedContractData, RealmTablesHoldTheGameAddresses) {
  // The setting holds until scope is destroyed, so it has to be a named local that outlives the
  // lookups below.
  const support::ScopedSettings scope(
      support::Settings(nlohmann::ordered_json{{"data_dir", shipped_data_dir().string()}}));
  const auto cv = RealmAddresses::of("CV");
  const auto sd = RealmAddresses::of("SD");
  EXPECT_EQ(cv->contract("QuestCoreV3"), "0x530fff22987E137e7C8D2aDcC4c15eb45b4FA752");
  EXPECT_EQ(cv->contract("HeroAuction"), "0xc390fAA4C7f66E4D62E59C231D5beD32Ff77BEf0");
  EXPECT_EQ(sd->contract("QuestCoreV3"), "0x1Ac6Cd893EDdb6Cac15E5A9FC549335b8b449015");
  EXPECT_EQ(sd->contract("HeroAuction"), "0x7F2B66DB2D02f642a9eb8d13Bc998d441DDe17A8");
  // Serendale has no bazaar, raffle master or void hunts, and no Atonement crystal contracts.
  for (const char* building : {"Bazaar", "RaffleMaster", "Hunts"}) {
    // An empty text means the realm is known to have no such contract; a missing entry would throw
    // here instead.
    EXPECT_EQ(sd->contract(building), "") << building;
  }
  for (const Token token :
       {Token::LesserAtonementCrystal, Token::AtonementCrystal, Token::GreaterAtonementCrystal}) {
    // Comparing with an optional that holds "" tells a listed but empty entry from a missing one,
    // which would be nullopt.
    EXPECT_EQ(sd->find_token(token), std::optional<std::string>("")) << token.name();
  }
  // Addresses the data does not supply stay absent.
  EXPECT_EQ(cv->find_contract("Bazaar"), std::nullopt);
  // The find_ forms answer nullopt for a missing entry, where contract() and token() raise a
  // KeyError.
  EXPECT_EQ(cv->find_token(Token::Crystal), std::nullopt);
}

// Each shipped ABI declares the functions the program calls, with the game's signatures.
TEST(ShippedContractData, AbisDeclareTheCalledFunctions) {
  const support::ScopedSettings scope(
      support::Settings(nlohmann::ordered_json{{"data_dir", shipped_data_dir().string()}}));
  // Each signature gives the name, the input types and then the output types, so "burn(uint256)()"
  // returns nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ERC20", "balanceOf(address)(uint256)"},
      {"ERC20", "totalSupply()(uint256)"},
      {"ERC20", "allowance(address,address)(uint256)"},
      {"ERC20", "approve(address,uint256)(bool)"},
      {"ERC20", "transfer(address,uint256)(bool)"},
      {"ERC20", "burn(uint256)()"},
      {"ITEM_CONSUMER", "consumeItem(address,uint256)()"},
      {"AIR_DROP", "createAirdropsWithTokens(address,address[],uint256[],string)()"},
      {"LP_STAKING",
       "userInfo(uint256,address)(uint256,uint256,uint256,uint256,uint256,uint256,uint256)"},
      {"Multicall3", "aggregate((address,bytes)[])(uint256,bytes[])"},
      {"Multicall3",
       "tryBlockAndAggregate(bool,(address,bytes)[])(uint256,bytes32,(bool,bytes)[])"},
  };
  for (const auto& [name, signature] : cases) {
    const auto abi = contract_abi(name);
    const eth::abi::Function expected = eth::abi::parse_signature(signature);
    // Looked up by name alone, so a function declared with other inputs is still found and then
    // fails on the selector.
    const eth::abi::Function& declared = abi->interface.function(expected.name());
    // The selector is derived from the name and input types only. Changed outputs would leave it
    // the same, so they need the separate comparison that follows.
    EXPECT_EQ(declared.selector(), expected.selector()) << name << " " << signature;
    EXPECT_EQ(declared.outputs().canonical(), expected.outputs().canonical())
        << name << " " << signature;
  }
}

// The test doubles answer every call of the shipped ABIs with the same selector and outputs, so
// chain tests exercise exactly what the program sends to the game's contracts.
TEST(ShippedContractData, TestDoublesImplementTheShippedAbis) {
  const support::ScopedSettings scope(
      support::Settings(nlohmann::ordered_json{{"data_dir", shipped_data_dir().string()}}));
  // ABI name, artifact file and contract within it; three of the contracts share the GameBuildings
  // file.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"ERC20", "GameToken", "GameToken"},
      {"ITEM_CONSUMER", "GameBuildings", "ItemConsumer"},
      {"AIR_DROP", "GameBuildings", "AirDrop"},
      {"LP_STAKING", "GameBuildings", "LpStaking"},
      {"Multicall3", "Multicall3", "Multicall3"},
  };
  for (const auto& [abi_name, file, contract] : cases) {
    const auto shipped = contract_abi(abi_name);
    // The leading :: is needed: inside namespace qel, a plain test:: would mean qel::test.
    const auto double_abi =
        eth::abi::Interface::parse(::test::contract_artifact(file, contract).abi);
    // Walks the shipped side only, so a double may offer further functions but may not lack one.
    for (const eth::abi::Function& function : shipped->interface.functions()) {
      const eth::abi::Function* found = double_abi.find_function(function.selector());
      // Has to stop the test, because found is dereferenced next.
      ASSERT_NE(found, nullptr) << contract << " lacks " << function.signature();
      EXPECT_EQ(found->outputs().canonical(), function.outputs().canonical())
          << contract << " " << function.signature();
    }
  }
}

TEST(RealmAddresses, AnAbsentEntryNamesContractRealmAndFile) {
  const ContractDataDir dir("absent");
  // Bazaar is listed but empty, while Trader, every token and every pool are missing, so both
  // outcomes come from one file.
  dir.write("realms/cv.json", R"({"realm": "CV", "contracts": {"Bazaar": ""}})");
  const auto cv = RealmAddresses::of("CV");
  const std::string file = (dir.root() / "realms/cv.json").string();
  EXPECT_EQ(cv->contract("Bazaar"), "");
  EXPECT_EQ(error_text([&] { (void)cv->contract("Trader"); }),
            "KeyError: No address of contract Trader in realm CV (" + file + ")");
  EXPECT_EQ(error_text([&] { (void)cv->token(Token::Crystal); }),
            "KeyError: No address of token Crystal in realm CV (" + file + ")");
  // The pool id is given no table: it finds the realm and the current data folder by itself, so
  // its message names the same file.
  EXPECT_EQ(error_text([] { (void)CvPoolId::CRYSTAL_JEWEL.contract_address(); }),
            "KeyError: No address of garden pool CRYSTAL_JEWEL in realm CV (" + file + ")");
}

TEST(RealmAddresses, AddressesAreKeptInChecksumForm) {
  // The token address is all lower case, which carries no checksum and is accepted; the pool
  // address is already in checksum form and has to come back unchanged.
  const auto table = RealmAddresses::parse(R"({
    "realm": "CV",
    "tokens": {"Crystal": "0x04dec678825b8dfd2d0d9bd83b538be3fbda2926"},
    "garden_pools": {"CRYSTAL_JEWEL": "0x48658E69D741024b4686C8f7b236D3F1D291f386"}
  })",
                                           "CV", "pack");
  EXPECT_EQ(table.token(Token::Crystal), "0x04Dec678825b8DfD2D0d9bD83B538bE3fbDA2926");
  EXPECT_EQ(table.garden_pool("CRYSTAL_JEWEL"), "0x48658E69D741024b4686C8f7b236D3F1D291f386");
}

TEST(RealmAddresses, MalformedTablesNameTheFileAndEntry) {
  // Table text and the start of its message. "pack" is the source name passed to parse, which the
  // messages put first in place of a file path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "pack: not JSON: "},
      {"[]", "pack: not a JSON object"},
      {R"({"tokens": {}})", "pack: \"realm\" must be \"CV\""},
      {R"({"realm": "SD"})", "pack: \"realm\" must be \"CV\""},  // a file in the wrong place
      {R"({"realm": "CV", "buildings": {}})", "pack: unknown entry \"buildings\""},
      {R"({"realm": "CV", "tokens": []})", "pack: \"tokens\" is not a JSON object"},
      {R"({"realm": "CV", "tokens": {"Crystall": ""}})", "pack: tokens.Crystall: unknown name"},
      {R"({"realm": "CV", "contracts": {"Tradr": ""}})", "pack: contracts.Tradr: unknown name"},
      // pool 0 belongs to Serendale only
      {R"({"realm": "CV", "garden_pools": {"JADE_JEWEL": ""}})",
       "pack: garden_pools.JADE_JEWEL: unknown name"},
      {R"({"realm": "CV", "contracts": {"Trader": 5}})",
       "pack: contracts.Trader: not an address text"},
      {R"({"realm": "CV", "contracts": {"Trader": "0x1234"}})",
       "pack: contracts.Trader: \"0x1234\" is not a checksummed address"},
      // one letter's case flipped breaks the checksum
      {R"({"realm": "CV", "contracts": {"Trader": "0x530FFF22987E137e7C8D2aDcC4c15eb45b4FA752"}})",
       "pack: contracts.Trader: \"0x530FFF22987E137e7C8D2aDcC4c15eb45b4FA752\" is not a "
       "checksummed address"},
  };
  for (const auto& [text, message] : cases) {
    const std::string got = error_text([&] { (void)RealmAddresses::parse(text, "CV", "pack"); });
    // A prefix is enough because the first case goes on with the JSON parser's own wording after
    // "not JSON: ". The failure output shows both the table and the message received.
    EXPECT_TRUE(got.starts_with("ValueError: " + message)) << text << "\n" << got;
  }
}

TEST(RealmAddresses, AMissingFileIsAnIoErrorNamingIt) {
  const ContractDataDir dir("missing");
  // Nothing is written to the folder, so this path names a file that does not exist.
  const std::string file = (dir.root() / "realms/sd.json").string();
  EXPECT_EQ(error_text([] { (void)RealmAddresses::of("SD"); }),
            "IoError: Cannot read realm contract data " + file);
  // A realm code is never a path.
  EXPECT_EQ(error_text([] { (void)RealmAddresses::of("../cv"); }),
            "ValueError: Invalid realm name \"../cv\"");
}

TEST(RealmAddresses, FollowsTheDataFolderSetting) {
  const ContractDataDir first("first");
  first.write("realms/cv.json", R"({"realm": "CV", "contracts": {"Vendor": ""}})");
  // The empty entry serves as a marker: it is present in the first folder's table and missing from
  // the second's.
  EXPECT_EQ(RealmAddresses::of("CV")->find_contract("Vendor"), std::optional<std::string>(""));
  {
    const ContractDataDir second("second");
    second.write("realms/cv.json", R"({"realm": "CV"})");
    // A table kept from the first folder would still show Vendor here, so the lookup has to follow
    // the setting at each call.
    EXPECT_EQ(RealmAddresses::of("CV")->find_contract("Vendor"), std::nullopt);
  }
  // With the second folder out of scope, the first one is in force again.
  EXPECT_EQ(RealmAddresses::of("CV")->find_contract("Vendor"), std::optional<std::string>(""));
}

TEST(ContractAbiFiles, FaultsNameTheFile) {
  const ContractDataDir dir("abi");
  // Valid JSON but not a valid ABI, as Solidity integer widths are multiples of 8. It has to be
  // reported the same way as the file below, which is not JSON at all.
  dir.write("abi/Broken.json",
            R"([{"type": "function", "name": "f", "inputs": [{"type": "uint7"}]}])");
  dir.write("abi/NotJson.json", "{");
  const auto file = [&](const char* name) { return (dir.root() / "abi" / name).string(); };
  EXPECT_TRUE(error_text([] {
                (void)contract_abi("Broken");
              }).starts_with("ValueError: " + file("Broken.json") + ": not a JSON contract ABI"));
  EXPECT_TRUE(error_text([] {
                (void)contract_abi("NotJson");
              }).starts_with("ValueError: " + file("NotJson.json") + ": not a JSON contract ABI"));
  EXPECT_EQ(error_text([] { (void)contract_abi("Absent"); }),
            "IoError: Cannot read contract ABI " + file("Absent.json"));
  // A ValueError instead of an IoError shows that the name itself is refused, not tried as a path
  // and found missing.
  EXPECT_EQ(error_text([] { (void)contract_abi("../ERC20"); }),
            "ValueError: Invalid contract ABI name \"../ERC20\"");
}

TEST(GardenPools, LookUpByPoolId) {
  // The flag picks the realm: true for SdPoolId, false for CvPoolId. The text is the pool's name
  // for a valid id and the error message for an invalid one.
  const std::vector<std::tuple<bool, std::int64_t, std::string>> cases = {
      {true, 0, "JADE_JEWEL"},
      {true, 6, "JEWEL_KLAY"},
      {true, 7, "JEWEL_AVAX"},
      {false, 1, "CRYSTAL_AVAX"},
      {false, 2, "CRYSTAL_JEWEL"},
      {false, 13, "BTC_USDC"},
      {true, 3, "Invalid SdPoolId: 3"},   // Serendale has no pools 3 to 5
      {false, 0, "Invalid CvPoolId: 0"},  // Crystalvale has no pool 0
      {false, 14, "Invalid CvPoolId: 14"},
  };
  for (const auto& [serendale, id, expected] : cases) {
    std::string got;
    try {
      got = std::string(serendale ? SdPoolId::from_value(id).name()
                                  : CvPoolId::from_value(id).name());
    } catch (const support::RuntimeError& error) {
      got = error.what();
    }
    // got holds either the name or the caught message, so valid and invalid ids share this
    // comparison.
    EXPECT_EQ(got, expected) << id;
  }
  EXPECT_EQ(SdPoolId::all().size(), 5U);
  // Agrees with the lookups above, where 0 and 14 are refused on either side of ids 1 to 13.
  EXPECT_EQ(CvPoolId::all().size(), 13U);
  EXPECT_EQ(CvPoolId::all().back(), CvPoolId::BTC_USDC);
}

}  // namespace
}  // namespace qel
