// Token accounts against a local node with our game token doubles.

#include "realms/interfaces/user.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "eth/uint256.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::Quantity;
using qel::Token;
using qel::UserInterface;

// Adds the index to 0x7000 and pads to 40 hex digits, so index 90 gives an address ending in 705a.
// Different indexes keep accounts apart, and some tests use such an address as a token contract
// that has no code.
std::string user_holder(int index) { return fmt::format("0x{:040x}", 0x7000 + index); }

// Multiplies in integers, so large powers stay exact where a double would round. An exponent of
// zero or less skips the loop and gives 1.
uint256 user_pow10(int exponent) {
  uint256 value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

class TokenAccounts : public test::TokenChainTest {
 protected:
  TokenAccounts() : TokenChainTest("token_accounts") {}

  // Reads the allowance as if the address held Gaia's Tears, whatever token was deployed there. An
  // 18-decimal token read as itself would come back divided by 10^18. The dereference relies on
  // the quantity being whole, which a denominator of 1 ensures.
  uint256 raw_allowance(const std::string& token, const std::string& spender) {
    const auto contract = this->contract(Token::GaiasTears, token);  // whole units: raw back
    return *UserInterface::get_allowance(Chain::QelChain, wallet(), *contract, spender).whole();
  }
};

// Raw amounts are minted and must come back divided by the token's denominator: 12345 raw Gold
// with 3 decimals reads as 12.345, and 25 * 10^17 raw Crystal as 2.5.
TEST_F(TokenAccounts, BalancesAreDecodedByEachTokensDenominator) {
  const std::vector<std::tuple<Token, int, uint256, Quantity>> cases = {
      {Token::Crystal, 18, 25 * user_pow10(17), Quantity(2.5)},
      {Token::Gold, 3, 12345, Quantity(12.345)},
      {Token::oUSDT, 6, 1, Quantity(1e-6)},  // the smallest unit
      {Token::GaiasTears, 0, 7, Quantity(uint256(7))},
      {Token::GaiasTears, 0, 0, Quantity(uint256(0))},  // nothing held
      // whole-unit items keep counts past double precision exactly
      {Token::ShvasRune, 0, user_pow10(20) + 1, Quantity(user_pow10(20) + 1)},
  };
  int index = 0;
  for (const auto& [token, decimals, raw, expected] : cases) {
    // A new contract and a new holder per case keep the three Gaia's Tears and rune cases from
    // adding to one another's balances.
    const auto address = deploy_token(*qel_chain, std::string(token.name()), decimals);
    call(*qel_chain, address, "mint(address,uint256)",
         {eth::Address::parse(user_holder(index)), raw});
    const Quantity got =
        UserInterface::get_balance(*contract(token, address), Chain::QelChain, user_holder(index));
    EXPECT_EQ(got, expected) << token.name();
    // The kind of quantity is checked beside its value: item counts must stay whole integers,
    // while currencies with decimals come back as floating point.
    EXPECT_EQ(got.is_whole(), expected.is_whole()) << token.name();
    ++index;
  }
}

// An allowance equal to the request is enough, so 5 against 5 sends nothing and 4 against 5 sends
// one approval. The call returns true either way.
TEST_F(TokenAccounts, EnsureAllowanceApprovesOnlyWhenTheAllowanceFallsShort) {
  const std::string spender = user_holder(90);
  // existing raw allowance, requested quantity, whether one approval goes out
  const std::vector<std::tuple<uint256, Quantity, bool>> cases = {
      {uint256(5), Quantity(uint256(5)), false},  // exactly enough
      {uint256(6), Quantity(uint256(5)), false},
      {uint256(4), Quantity(uint256(5)), true},
      {uint256(0), Quantity(uint256(1)), true},
      {uint256(0), Quantity(uint256(0)), false},  // nothing asked
  };
  for (const auto& [existing, requested, approves] : cases) {
    // The token is deployed anew for each case, so an approval sent in one case cannot satisfy the
    // next.
    const auto address = deploy_token(*qel_chain, "TEARS", 0);
    const auto tears = contract(Token::GaiasTears, address);
    call(*qel_chain, address, "approve(address,uint256)", {eth::Address::parse(spender), existing});
    const support::CapturedOutput output;
    // Counted after the setup approval above, which is itself a transaction and would otherwise be
    // taken for one sent by ensure_allowance.
    const auto before = sent_count(*qel_chain);
    EXPECT_TRUE(UserInterface::ensure_allowance(wallet_context(), *tears, spender, requested));
    EXPECT_EQ(sent_count(*qel_chain) - before, approves ? 1U : 0U) << existing;
    if (approves) {
      // The approval grants the default allowance, not the amount asked for: with 4 allowed and 5
      // requested, the result is 2^128 - 1.
      EXPECT_EQ(raw_allowance(address, spender), (uint256(1) << 128) - 1);
      EXPECT_EQ(output.out(), fmt::format("Approved {} to spend Gaia's Tears\n",
                                          eth::Address::parse(spender).checksum()));
    } else {
      // Where no approval goes out, the earlier raw allowance must stand unchanged, including zero
      // when zero was requested.
      EXPECT_EQ(raw_allowance(address, spender), existing);
      EXPECT_EQ(output.out(), "");
    }
  }
}

// The default allowance is 2^128 - 1 whole tokens, encoded like any quantity: for a currency
// of 18 decimals the raw product 2^128 * 10^18 (exact in floating point).
TEST_F(TokenAccounts, TheDefaultAllowanceIsEncodedByTheDenominator) {
  const auto address = deploy_token(*qel_chain, "CRYSTAL", 18);
  const auto crystal = contract(Token::Crystal, address);
  const std::string spender = user_holder(91);
  // The new token starts with no allowance, so even half a Crystal falls short and triggers the
  // approval.
  EXPECT_TRUE(UserInterface::ensure_allowance(wallet_context(), *crystal, spender, 0.5));
  // A double holds 53 significant bits, so 2^128 - 1 rounds up to 2^128 before scaling. That is
  // why the expected product lacks the minus one seen for whole-unit items.
  EXPECT_EQ(raw_allowance(address, spender), (uint256(1) << 128) * user_pow10(18));
  // Decoding divides the 10^18 out again and leaves exactly 2^128, a power of two that a double
  // can hold.
  EXPECT_EQ(UserInterface::get_allowance(Chain::QelChain, wallet(), *crystal, spender),
            Quantity(std::ldexp(1.0, 128)));
}

TEST_F(TokenAccounts, ARevertingApprovalFailsToEnsureNamingTheToken) {
  const auto address = deploy_token(*qel_chain, "TEARS", 0);
  const auto tears = contract(Token::GaiasTears, address);
  call(*qel_chain, address, "setApproveReverts(bool)", {true});
  const std::string spender = eth::Address::parse(user_holder(92)).checksum();
  // Taken after the switch that makes approvals revert, because setting it is a transaction too.
  const auto before = sent_count(*qel_chain);
  try {
    // The throwing form wraps the revert in an error that starts with the token and the spender
    // and still carries the contract's own reason, so both parts are checked.
    UserInterface::require_allowance(wallet_context(), *tears, spender, Quantity(uint256(1)));
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    const std::string text = error.what();
    EXPECT_TRUE(text.starts_with("Failed to ensure Gaia's Tears allowance for " + spender + ": "))
        << text;
    EXPECT_NE(text.find("approvals disabled"), std::string::npos) << text;
  }
  // The flag form lets the gateway's revert error through.
  EXPECT_THROW((void)UserInterface::ensure_allowance(wallet_context(), *tears, spender, 1.0),
               support::ContractLogicError);
  EXPECT_EQ(sent_count(*qel_chain), before);  // nothing was signed or sent
}

// The revert depends on gas price: estimation passes, then the transaction at 2 gwei exceeds the
// threshold of 10^9 wei and is mined as failed. This reaches the path where a receipt exists but
// the approval did not take effect.
TEST_F(TokenAccounts, AnApprovalMinedWithStatusZeroGivesFalseAfterItsLine) {
  const auto address = deploy_token(*qel_chain, "TEARS", 0);
  const auto tears = contract(Token::GaiasTears, address);
  const std::string spender = eth::Address::parse(user_holder(93)).checksum();
  // The wallet pays 2 gwei; the gas estimate names no price.
  call(*qel_chain, address, "setApproveRevertsFromGasPrice(uint256)", {user_pow10(9)});
  const support::CapturedOutput output;
  EXPECT_FALSE(UserInterface::ensure_allowance(wallet_context(), *tears, spender, 1.0));
  // The line is printed even though the approval failed, so the output is no proof of success;
  // callers must look at the returned flag.
  EXPECT_EQ(output.out(), "Approved " + spender + " to spend Gaia's Tears\n");
  // The same failed receipt that gives false above becomes an exception in the throwing form.
  EXPECT_THROW(UserInterface::require_allowance(wallet_context(), *tears, spender, 1.0),
               support::RuntimeError);
}

TEST_F(TokenAccounts, AnInventoryOfManyTokensIsOneMulticall) {
  std::vector<qel::TokenContractPtr> tokens;
  const std::vector<Token> items = {Token::Shimmerskin, Token::Ambertaffy,  Token::Milkweed,
                                    Token::Darkweed,    Token::Spiderfruit, Token::Bluestem,
                                    Token::Ironscale,   Token::Lanterneye,  Token::Rockroot,
                                    Token::Goldvein,    Token::Silverfin,   Token::Redgill};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto address = deploy_token(*qel_chain, std::string(items[i].name()), 0);
    // Indexes 0, 3, 6 and 9 get no mint, so the inventory has to show held and unheld tokens side
    // by side. The others receive their own index as the amount, which exposes balances assigned
    // to the wrong token.
    if (i % 3 != 0) {
      call(*qel_chain, address, "mint(address,uint256)", {eth::Address::parse(user_holder(1)), i});
    }
    tokens.push_back(contract(items[i], address));
  }
  // A contract address without code gives no value and is left out.
  tokens.push_back(contract(Token::Crystal, user_holder(99)));
  // Drops the requests recorded during deployment and minting, so the next check sees just those
  // of the inventory read.
  qel_chain->proxy.clear();
  const auto balances = UserInterface::get_user_inventory(Chain::QelChain, user_holder(1), tokens);
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>{"eth_call"});
  // Twelve entries from thirteen contracts: a balance of zero keeps its entry, while the address
  // without code has none.
  ASSERT_EQ(balances.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(balances.at(items[i].label()), uint256(i % 3 != 0 ? i : 0)) << items[i].name();
  }
  EXPECT_FALSE(balances.contains(Token::Crystal.label()));

  qel_chain->proxy.clear();
  EXPECT_TRUE(UserInterface::get_user_inventory(Chain::QelChain, user_holder(1), {}).empty());
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>{"eth_call"});  // an empty batch
}

// Raw supply is scaled like a balance, so 1500 raw Gold gives 1.5. Unlike the inventory, which
// drops an unreadable token, the supply table keeps it with 0.0.
TEST_F(TokenAccounts, SuppliesAreKeyedByCatalogIdentityAndUnreadableOnesCountZero) {
  const auto gold = deploy_token(*qel_chain, "GOLD", 3);
  call(*qel_chain, gold, "mint(address,uint256)", {eth::Address::parse(user_holder(2)), 1500});
  const std::vector<qel::TokenContractPtr> tokens = {contract(Token::Gold, gold),
                                                     contract(Token::Crystal, user_holder(98))};
  const auto supply = UserInterface::get_total_supply(tokens, Chain::QelChain);
  ASSERT_EQ(supply.size(), 2U);
  EXPECT_EQ(*supply.find(Token::Gold.info_ptr()), Quantity(1.5));
  EXPECT_EQ(*supply.find(Token::Crystal.info_ptr()), Quantity(0.0));
  // A description with the same label made at run time is another key.
  const qel::TokenInfo lookalike("Gold", "QELGOLD", qel::TokenCategory::Mining, 1e3);
  EXPECT_EQ(supply.find(lookalike), nullptr);
}

TEST_F(TokenAccounts, GardenDepositsReadEveryPoolAndKeepTheStakedOnes) {
  const std::string pool_token = "0x48658E69D741024b4686C8f7b236D3F1D291f386";
  // Gives the realm's table one garden pool, whose token address becomes the key of the expected
  // deposit.
  data.write("realms/cv.json",
             R"({"realm": "CV", "garden_pools": {"CRYSTAL_JEWEL": ")" + pool_token + R"("}})");
  const auto garden = deploy(qel_chain->node, "GameBuildings", "LpStaking");
  // Stakes 15 * 10^17 raw in pool 2, which reads back as 1.5 at 18 decimals. The pool number has
  // to resolve to the CRYSTAL_JEWEL entry written above for the expected key to match.
  call(*qel_chain, garden, "setStake(uint256,address,uint256)",
       {2, eth::Address::parse(user_holder(3)), 15 * user_pow10(17)});
  qel_chain->proxy.clear();
  const auto deposits = UserInterface::get_garden_deposits(Chain::QelChain, garden, user_holder(3));
  EXPECT_EQ(deposits, (UserInterface::GardenDeposits{{pool_token, 1.5}}));
  // Thirteen calls go out although one pool holds a stake, since a pool must be read before it can
  // be left out.
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>(13, "eth_call"));  // one per pool

  EXPECT_TRUE(UserInterface::get_garden_deposits(Chain::QelChain, garden, user_holder(4)).empty());
  qel_chain->proxy.clear();
  // Holder 3 does have a stake on this node, so the empty result comes from the chain asked for,
  // and the node receives no request.
  EXPECT_TRUE(UserInterface::get_garden_deposits(Chain::Harmony, garden, user_holder(3)).empty());
  EXPECT_TRUE(qel_chain->methods().empty());
}

// A holder's share is each reserve times their pool tokens over the total supply. Here holder 5
// has 1 of 4, which gives a quarter of both reserves.
TEST_F(TokenAccounts, PoolSharesComeFromReservesSupplyAndBalance) {
  const auto crystal = deploy_token(*qel_chain, "CRYSTAL", 18);
  const auto gold = deploy_token(*qel_chain, "GOLD", 3);
  // Constructor arguments are appended to the bytecode as plain hex, so the leading 0x is cut off.
  // The order Crystal, Gold must match the reserves set below and the pair description.
  const auto pair_address = qel_chain->node.deploy(
      test::contract_artifact("GameBuildings", "LpPair").bytecode,
      eth::to_hex(eth::abi::encode(eth::abi::parse_type("(address,address)"),
                                   {eth::Address::parse(crystal), eth::Address::parse(gold)}))
          .substr(2));
  // Reserves are raw amounts in each token's own decimals: 8 * 10^18 is 8 Crystal and 4000 is 4
  // Gold.
  call(*qel_chain, pair_address, "setReserves(uint112,uint112)", {8 * user_pow10(18), 4000});
  call(*qel_chain, pair_address, "mint(address,uint256)", {eth::Address::parse(user_holder(5)), 1});
  // The second holder exists to raise the supply to 4; without it holder 5 would own the whole
  // pool and the division would go untested.
  call(*qel_chain, pair_address, "mint(address,uint256)", {eth::Address::parse(user_holder(6)), 3});
  const auto pair = std::make_shared<const qel::TokenPair>(
      "CV-LP-(Crystal,Gold)", "CV-LP-" + pair_address, Token::Crystal.info_ptr(),
      Token::Gold.info_ptr(), eth::Address::parse(pair_address));
  qel_chain->proxy.clear();
  const auto shares =
      UserInterface::get_lp_balances(std::vector{pair}, user_holder(5), Chain::QelChain);
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>{"eth_call"});
  ASSERT_EQ(shares.size(), 1U);
  EXPECT_EQ(shares[0].first, pair);
  EXPECT_DOUBLE_EQ(shares[0].second.first, 2.0);   // 8 Crystal / 4
  EXPECT_DOUBLE_EQ(shares[0].second.second, 1.0);  // 4 Gold / 4

  // Nothing is minted on this second pair, so its supply is zero and no share can be computed.
  const auto empty_address = qel_chain->node.deploy(
      test::contract_artifact("GameBuildings", "LpPair").bytecode,
      eth::to_hex(eth::abi::encode(eth::abi::parse_type("(address,address)"),
                                   {eth::Address::parse(crystal), eth::Address::parse(gold)}))
          .substr(2));
  const auto empty = std::make_shared<const qel::TokenPair>(
      "CV-LP-empty", "CV-LP-" + empty_address, Token::Crystal.info_ptr(), Token::Gold.info_ptr(),
      eth::Address::parse(empty_address));
  // The readable pair comes first in the list, yet the call throws for the empty one, so one pool
  // without supply costs the caller the whole result.
  try {
    (void)UserInterface::get_lp_balances(std::vector{pair, empty}, user_holder(5), Chain::QelChain);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Pool CV-LP-empty has no supply");
  }
}

TEST_F(TokenAccounts, ItemsAreUsedTransferredBurnedAndAirdropped) {
  const auto address = deploy_token(*qel_chain, "TEARS", 0);
  const auto tears = contract(Token::GaiasTears, address);
  call(*qel_chain, address, "mint(address,uint256)", {eth::Address::parse(wallet()), 20});
  const auto context = wallet_context();

  const auto consumer = test::deploy(qel_chain->node, "GameBuildings", "ItemConsumer");
  // The consumer pulls the item from the wallet, so its allowance has to be in place before
  // consume_item is called.
  UserInterface::require_allowance(context, *tears, consumer, Quantity(uint256(1)));
  EXPECT_TRUE(UserInterface::consume_item(consumer, *tears, uint256(1000000000001), context));

  const auto transfer =
      UserInterface::transfer_item(*tears, Quantity(uint256(4)), context, user_holder(7));
  // Stops the test when no receipt came back, because the next line dereferences it.
  ASSERT_TRUE(transfer.has_value());
  EXPECT_TRUE(transfer->succeeded());
  ASSERT_TRUE(UserInterface::burn_item(*tears, Quantity(uint256(5)), context).has_value());

  // One address and one quantity go out as one-element lists; the airdrop contract pulls
  // the tokens, so its allowance is the one ensured.
  const auto air_drop = test::deploy(qel_chain->node, "GameBuildings", "AirDrop");
  const auto dropped =
      UserInterface::air_drop_item(context, air_drop, *tears, user_holder(8), 3.0, "thanks");
  ASSERT_TRUE(dropped.has_value());
  EXPECT_TRUE(dropped->succeeded());

  // Reads the chain at the time of the call, so the balances below reflect all the transactions
  // above.
  const auto balance = [&](const std::string& owner) {
    return UserInterface::get_balance(*tears, Chain::QelChain, owner);
  };
  // From 20 minted, 1 is consumed, 4 transferred, 5 burned and 3 airdropped, which leaves 7.
  EXPECT_EQ(balance(wallet()), Quantity(uint256(20 - 1 - 4 - 5 - 3)));
  EXPECT_EQ(balance(user_holder(7)), Quantity(uint256(4)));
  EXPECT_EQ(balance(user_holder(8)), Quantity(uint256(3)));
  // The used item ends up in the consumer contract's balance; it is not destroyed.
  EXPECT_EQ(balance(consumer), Quantity(uint256(1)));
}

// Compares with a written-out decimal so that the constant is pinned independently of the shift
// expression used in the allowance tests.
TEST(UserInterfaceConstants, DefaultAllowanceIsTwoToThe128MinusOne) {
  EXPECT_EQ(eth::to_decimal(UserInterface::get_default_allowance()),
            "340282366920938463463374607431768211455");
}

}  // namespace
