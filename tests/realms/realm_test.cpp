// The realm model: token-contract look-ups, basic inventories and supplies on local chains.

#include "realms/realm.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::Quantity;
using qel::RealmAddresses;
using qel::Token;

constexpr std::array kCvTable = {Token::WJewel, Token::Crystal, Token::USDC, Token::Gold,
                                 Token::GaiasTears};
constexpr std::array kSdTable = {Token::WKlay, Token::Jewel, Token::Jade, Token::AtonementCrystal,
                                 Token::GaiasTears};

TEST(RealmInfoLookUps, LabelsSwapAndAddressesMatchExactly) {
  const auto cv = RealmAddresses::parse(R"({"realm": "CV", "tokens": {
      "WJewel": "0xCCb93dABD71c8Dad03Fc4CE5559dC3D89F67a260",
      "Crystal": "0x04Dec678825b8DfD2D0d9bD83B538bE3fbDA2926",
      "GaiasTears": "0x0000000000000000000000000000000000000a01"}})",
                                        "CV", "cv pack");
  const auto sd = RealmAddresses::parse(R"({"realm": "SD", "tokens": {
      "Jewel": "0x0000000000000000000000000000000000000b01",
      "WKlay": "0x0000000000000000000000000000000000000b02",
      "AtonementCrystal": ""}})",
                                        "SD", "sd pack");
  const test::BuildingRealm cv_realm(Chain::QelChain, kCvTable, cv);
  const test::BuildingRealm sd_realm(Chain::Klaytn, kSdTable, sd);
  const qel::RealmInfo& crystalvale = cv_realm.info();
  const qel::RealmInfo& serendale = sd_realm.info();

  // Crystalvale reads Jewel as its wrapped Jewel; Serendale reads wJewel as its Jewel.
  EXPECT_EQ(crystalvale.get_contract_by_token_label(Token::Jewel.label())->info_ptr(),
            Token::WJewel.info_ptr());
  EXPECT_EQ(serendale.get_contract_by_token_label(Token::WJewel.label())->info_ptr(),
            Token::Jewel.info_ptr());
  // Jade is not in kCvTable at all, so the look-up gives null; a token that is in the table but
  // missing from the pack raises KeyError instead.
  EXPECT_EQ(crystalvale.get_contract_by_token_label(Token::Jade.label()), nullptr);

  // Table order, without the members whose address is empty or not supplied.
  std::vector<std::string> labels;
  // The pack names Jewel before WKlay, so the expected order can only come from kSdTable.
  // AtonementCrystal drops out for its empty address, Jade and GaiasTears because the pack does
  // not name them.
  for (const auto& contract : serendale.get_token_contracts()) {
    labels.push_back(contract->info().label());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"wKlay", "Jewel"}));
  EXPECT_EQ(crystalvale.get_token_contracts().size(), 3U);

  // Addresses are compared as exact checksum text.
  const std::string crystal = "0x04Dec678825b8DfD2D0d9bD83B538bE3fbDA2926";
  EXPECT_EQ(crystalvale.get_token_by_contract_address(crystal), Token::Crystal);
  // The same address in lower case finds nothing, so callers must pass the checksum spelling.
  EXPECT_EQ(crystalvale.get_contract_by_token_address("0x04dec678825b8dfd2d0d9bd83b538be3fbda2926"),
            nullptr);
  EXPECT_EQ(serendale.get_token_by_contract_address(crystal), std::nullopt);

  EXPECT_EQ(crystalvale.get_currency_token(), Token::Crystal);
  EXPECT_EQ(crystalvale.get_gas_token(), Token::WJewel);
  // Jade has no address in the sd pack and is still the answer: the currency token follows from
  // the realm and needs no contract.
  EXPECT_EQ(serendale.get_currency_token(), Token::Jade);
  EXPECT_EQ(serendale.get_gas_token(), Token::WKlay);
}

TEST(RealmFacade, OrphanBuildingsFail) {
  struct Orphan final : qel::RealmObject {
    std::string address() const override { return ""; }
  };
  EXPECT_THROW((void)Orphan().chain(), support::RuntimeError);
}

// Runs both local chains but deploys nothing itself: a test that needs token contracts calls
// realm_of first, which fills the `tokens` map. Indexing the map before that would insert an empty
// address.
class RealmInventory : public test::BuildingChainTest {
 protected:
  RealmInventory() : BuildingChainTest("realm_inventory", {}, /*with_klaytn=*/true) {}

  void set_native(test::LocalChain& local, const std::string& wallet, const uint256& wei) {
    local.node.rpc("anvil_setBalance", {wallet, eth::to_hex(wei)});
  }
};

// Wei from tenths of a coin of 18 decimals, which keeps fractions exact in integers: ether(25) is
// 25 * 10^17 wei, or 2.5 coins.
uint256 ether(unsigned tenths) { return uint256(tenths) * uint256(100000000000000000ULL); }

TEST_F(RealmInventory, CrystalvaleListsWrappedJewelAsJewelAndTheNativeCoinAsWJewel) {
  const auto realm = realm_of(Chain::QelChain, *qel_chain,
                              {{Token::WJewel, 18}, {Token::Crystal, 18}, {Token::Gold, 3}});
  const std::string user = "0x0000000000000000000000000000000000007101";
  // The wrapped contract and the native coin get different amounts, 2.5 and 10.0, so a mix-up
  // would show: the contract's balance must come back as Jewel and the native one as wJewel.
  call(*qel_chain, tokens[Token::WJewel], "mint(address,uint256)",
       {eth::Address::parse(user), ether(25)});
  // Gold was deployed with 3 decimals, so 1250 units read back as 1.25.
  call(*qel_chain, tokens[Token::Gold], "mint(address,uint256)", {eth::Address::parse(user), 1250});
  set_native(*qel_chain, user, ether(100));

  const qel::InventoryMap inventory = realm->get_user_inventory_basic(user);
  std::vector<std::pair<std::string, double>> entries;
  // Copied in iteration order, so the comparison below checks the order of the entries as well as
  // their values.
  for (const auto& [info, quantity] : inventory) {
    entries.emplace_back(info->label(), quantity.to_double());
  }
  // Labels in ascending order, Crystal (zero) left out, then the new gas entry.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, double>>{
                         {"Gold", 1.25}, {"Jewel", 2.5}, {"wJewel", 10.0}}));
  // Keyed by the catalog's own descriptions.
  EXPECT_EQ(*inventory.find(Token::Jewel.info_ptr()), Quantity(2.5));
  EXPECT_EQ(*inventory.find(Token::WJewel.info_ptr()), Quantity(10.0));
  // A separate description with the Jewel label is still not found: keys match by the identity of
  // the description, not by its content.
  const qel::TokenInfo lookalike("Jewel", "JEWEL", qel::TokenCategory::Currency, 1e18);
  EXPECT_EQ(inventory.find(lookalike), nullptr);
  EXPECT_DOUBLE_EQ(realm->get_gas_balance(user), 10.0);
}

TEST_F(RealmInventory, SerendaleAddsTheNativeCoinToWrappedKlay) {
  const auto realm = realm_of(Chain::Klaytn, *klaytn, {{Token::WKlay, 18}, {Token::Jade, 18}});
  const std::string user = "0x0000000000000000000000000000000000007102";
  call(*klaytn, tokens[Token::WKlay], "mint(address,uint256)",
       {eth::Address::parse(user), ether(10)});
  set_native(*klaytn, user, ether(30));
  // 1.0 wrapped plus 3.0 native gives one WKlay entry of 4.0; Jade, of which nothing is held, gets
  // none, hence the size of 1.
  const auto inventory = realm->get_user_inventory(user);
  ASSERT_EQ(inventory.size(), 1U);
  EXPECT_EQ(*inventory.find(Token::WKlay.info_ptr()), Quantity(4.0));
}

TEST_F(RealmInventory, TheGasEntryIsPresentEvenWhenNothingIsHeld) {
  const auto realm =
      realm_of(Chain::QelChain, *qel_chain, {{Token::Crystal, 18}, {Token::GaiasTears, 0}});
  // WJewel is not among the deployed tokens, yet its entry is made from the native balance and
  // kept at zero, while the two empty token balances are dropped.
  const auto inventory = realm->get_user_inventory("0x0000000000000000000000000000000000007103");
  ASSERT_EQ(inventory.size(), 1U);
  EXPECT_EQ(*inventory.find(Token::WJewel.info_ptr()), Quantity(0.0));

  // A realm whose data says it has no token contracts asks nothing and has nothing.
  const auto empty = RealmAddresses::parse(
      R"({"realm": "CV", "tokens": {"WJewel": "", "Crystal": "", "USDC": "", "Gold": "",
          "GaiasTears": ""}})",
      "CV", "pack");
  const test::BuildingRealm bare(Chain::QelChain, {kCvTable.begin(), kCvTable.end()}, empty);
  // Clears the recorded requests so that methods() shows only what the two calls below send. None
  // at all means that even the native balance was not read, and the basic inventory has no gas
  // entry here.
  qel_chain->proxy.clear();
  EXPECT_TRUE(bare.get_user_inventory_basic("0x0000000000000000000000000000000000007103").empty());
  EXPECT_TRUE(bare.get_token_supply().empty());
  EXPECT_TRUE(qel_chain->methods().empty());
}

TEST_F(RealmInventory, ATokenTableTheDataDoesNotSupplyIsNoEmptyInventory) {
  // Gold is not supplied: neither an address nor "" says whether the wallet holds any.
  const auto table = RealmAddresses::parse(
      R"({"realm": "CV", "tokens": {"WJewel": "", "Crystal": "", "USDC": "", "GaiasTears": ""}})",
      "CV", "cv pack");
  const test::BuildingRealm realm(Chain::QelChain, {kCvTable.begin(), kCvTable.end()}, table);
  qel_chain->proxy.clear();
  const std::string expected = "No address of token Gold in realm CV (cv pack)";
  // Each route to Gold must fail with the same text, reads and the burn alike, and the empty
  // request list afterwards shows that the failure comes before anything is sent.
  for (const auto& step : std::vector<std::function<void()>>{
           [&] { (void)realm.get_user_inventory_basic(wallet()); },
           [&] { (void)realm.get_user_inventory(wallet()); },
           [&] { (void)realm.get_token_supply(); },
           [&] { (void)realm.burn_item(Token::Gold, 1.0, wallet_context()); },
           [&] { (void)realm.info().get_contract_by_token_label(Token::Gold.label()); }}) {
    EXPECT_EQ(test_rig::thrown_message<support::KeyError>(step), expected);
  }
  EXPECT_TRUE(qel_chain->methods().empty());
  EXPECT_EQ(realm.info().unsupplied_tokens(), std::vector<Token>{Token::Gold});
  // A token the realm's data gives as "" is no contract there, which is no gap.
  EXPECT_EQ(realm.info().get_contract_by_token_label(Token::USDC.label()), nullptr);
}

TEST_F(RealmInventory, SupplyTransfersAndBurnsGoThroughTheRealmsContracts) {
  const auto realm =
      realm_of(Chain::QelChain, *qel_chain, {{Token::WJewel, 18}, {Token::GaiasTears, 0}});
  call(*qel_chain, tokens[Token::WJewel], "mint(address,uint256)",
       {eth::Address::parse(wallet()), ether(30)});
  call(*qel_chain, tokens[Token::GaiasTears], "mint(address,uint256)",
       {eth::Address::parse(wallet()), 9});

  // Drops whatever the set-up recorded; the two supplies must then come from a single eth_call, so
  // they are read as one batch.
  qel_chain->proxy.clear();
  const auto supply = realm->get_token_supply();
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>{"eth_call"});
  EXPECT_EQ(*supply.find(Token::WJewel.info_ptr()), Quantity(3.0));
  EXPECT_EQ(*supply.find(Token::GaiasTears.info_ptr()), Quantity(uint256(9)));

  // Jewel is sent from the wrapped Jewel contract in Crystalvale.
  const std::string friend_wallet = "0x0000000000000000000000000000000000007104";
  // The table holds WJewel but no Jewel, and the fixture's swap_label turns the one label into the
  // other; without the swap no contract would be found.
  ASSERT_TRUE(realm->transfer_item(Token::Jewel, 1.5, wallet_context(), friend_wallet));
  ASSERT_TRUE(realm->burn_item(Token::GaiasTears, Quantity(uint256(4)), wallet_context()));
  const auto after = realm->get_token_supply();
  EXPECT_EQ(*after.find(Token::GaiasTears.info_ptr()), Quantity(uint256(5)));
  const auto friends = realm->get_user_inventory_basic(friend_wallet);
  EXPECT_EQ(*friends.find(Token::Jewel.info_ptr()), Quantity(1.5));

  // Crystal is no member of this table, so the text differs from the one for an unsupplied address
  // and uses the realm's full name. A try block lets the message be checked too; ADD_FAILURE
  // covers the case where nothing is thrown.
  try {
    (void)realm->burn_item(Token::Crystal, 1.0, wallet_context());
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "No Crystal token contract in realm Crystalvale");
  }
}

}  // namespace
