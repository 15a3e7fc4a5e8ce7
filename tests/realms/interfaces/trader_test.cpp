// The DEX trader against our fixed-rate router double on a local node.

#include "realms/interfaces/trader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "realms/interfaces/trading_fixture.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::Token;
using qel::TraderInterface;
using test::pow10;

// Swaps and quotes run against a router double with fixed rates, which remembers the arguments of
// its last swap for the tests to read back. The fixture deploys the router, sets the rates and
// then fills both sides: the wallet with tokens to sell, the router with tokens and native coin to
// pay out. Rates are a numerator and a denominator on raw units, so each expected amount can be
// worked out by hand. A trade may end in a receipt, in an empty result or in an exception, and
// separate tests hold these outcomes apart. The last tests read quotes and pool data without
// trading.
class Trader : public test::TradingTest {
 protected:
  Trader() : TradingTest("trader") {
    router = deploy_double("TestRouter", wjewel);
    // Rates per raw unit: a tear fetches 2 Crystal or 0.5 wJewel, a Crystal 2.5 tears.
    call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
         {at(tears), at(crystal), 2 * pow10(18), uint256(1)});
    call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
         {at(tears), at(wjewel), 5 * pow10(17), uint256(1)});
    // One Crystal is 10^18 raw units: 10^18 * 5 / (2 * 10^18) is 2.5, which the router's integer
    // division cuts to 2 tears.
    call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
         {at(crystal), at(tears), uint256(5), 2 * pow10(18)});
    mint(tears, wallet(), 100);
    mint(crystal, wallet(), 10 * pow10(18));
    mint(crystal, router, 1000 * pow10(18));
    mint(wjewel, router, 1000 * pow10(18));
    mint(tears, router, 1000);
    // The hex value is 10^21, or 1000 native coins. Swaps paid out in the native coin draw on this
    // balance and not on the router's wrapped tokens.
    qel_chain->node.rpc("anvil_setBalance", {router, "0x3635C9ADC5DEA00000"});
  }

  std::string router;
};

TEST_F(Trader, SwapsSendScaledAmountsAndReportTheReceivedTransfer) {
  // sold token, sold quantity, bought token, minimum, raw amount in, raw minimum, for the
  // native coin, received
  const std::vector<std::tuple<Token, double, Token, double, uint256, uint256, bool, double>>
      cases = {
          // items go unscaled, the minimum is scaled by the currency's denominator
          {Token::GaiasTears, 3, Token::Crystal, 1.5, 3, 15 * pow10(17), false, 6.0},
          // the chain's wrapped coin is paid out as the native coin
          {Token::GaiasTears, 3, Token::WJewel, 1.5, 3, 15 * pow10(17), true, 1.5},
          // a minimum of 2.5 units rounds half to even: 2, which the quote of 2 meets
          {Token::Crystal, 1, Token::GaiasTears, 2.5, pow10(18), 2, false, 2.0},
      };
  // Any token other than the tears and Crystal falls through to the wrapped coin, so a row with a
  // further token needs a branch here.
  const auto address_of = [&](Token token) {
    return token == Token::GaiasTears ? tears : token == Token::Crystal ? crystal : wjewel;
  };
  for (const auto& [sold, quantity, bought, minimum, raw_in, raw_min, for_eth, received] : cases) {
    const auto sell = contract(sold, address_of(sold));
    const auto buy = contract(bought, address_of(bought));
    const auto receipt =
        TraderInterface::trade(router, wallet_context(), *sell, quantity, *buy, minimum);
    ASSERT_TRUE(receipt) << sold.name() << " for " << bought.name();
    // Three tears are sent as 3, while one Crystal is sent as 10^18.
    EXPECT_EQ(view(router, "lastAmountIn()"), raw_in);
    // A minimum of 1.5 Crystal becomes 15 * 10^17 raw units.
    EXPECT_EQ(view(router, "lastAmountOutMin()"), raw_min);
    EXPECT_EQ(view(router, "lastForEth()"), uint256(for_eth ? 1 : 0));
    // The view gives the recipient as a plain number, so the wallet's address is turned into one
    // too.
    EXPECT_EQ(view(router, "lastRecipient()"), eth::uint256_from_hex(wallet()));
    EXPECT_EQ(receipt->from_token, sold);
    EXPECT_EQ(receipt->from_amount, quantity);
    EXPECT_EQ(receipt->to_token, bought);
    // The amounts follow from the rates: 3 tears at 2 Crystal give 6.0, and at 0.5 wJewel 1.5.
    EXPECT_DOUBLE_EQ(receipt->to_amount, received);
    // The exact gas is left open. The bounds only show the scaling: under 0.001 means fewer than a
    // million gas units, and an unscaled count would be far above it.
    EXPECT_GT(receipt->gas_used, 0.0);
    EXPECT_LT(receipt->gas_used, 0.001);  // gas units / 10^9
    EXPECT_DOUBLE_EQ(receipt->gas_price, 2.0);
    EXPECT_DOUBLE_EQ(receipt->gas_fee(), 2.0 * receipt->gas_used);
    EXPECT_EQ(receipt->chain, Chain::QelChain);
  }
}

TEST_F(Trader, DeadlineIsTheTimeAMinuteAheadInSeconds) {
  // The clock is read before and after the trade, because the moment at which the deadline is
  // computed lies somewhere between.
  const auto start = static_cast<long long>(support::current_clock().unix_time());
  ASSERT_TRUE(TraderInterface::trade(router, wallet_context(), *contract(Token::GaiasTears, tears),
                                     1, *contract(Token::Crystal, crystal), 0));
  const auto end = static_cast<long long>(support::current_clock().unix_time());
  // Seconds, as the router compares it with the block time: a thousand times that would
  // leave the signed swap valid for ever.
  const uint256 deadline = view(router, "lastDeadline()");
  // With a start of 100 and an end of 102, a deadline from 160 to 162 would pass.
  EXPECT_GE(deadline, uint256(start + 60));
  EXPECT_LE(deadline, uint256(end + 60));
}

TEST_F(Trader, MiddleHopsGoBetweenTheSoldAndBoughtTokens) {
  // Four Crystal give one wJewel. The direct rate of 0.5 would also turn 2 tears into 1.0, so the
  // amount alone cannot tell the routes apart.
  call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
       {at(crystal), at(wjewel), uint256(1), uint256(4)});
  const std::vector<qel::TokenContractPtr> hops = {contract(Token::Crystal, crystal)};
  const auto receipt =
      TraderInterface::trade(router, wallet_context(), *contract(Token::GaiasTears, tears), 2,
                             *contract(Token::WJewel, wjewel), 0, hops);
  ASSERT_TRUE(receipt);
  // The sold token, one hop and the bought token; a direct swap would have a path of 2.
  EXPECT_EQ(view(router, "lastPathLength()"), 3);
  EXPECT_DOUBLE_EQ(receipt->to_amount, 1.0);  // 2 tears -> 4 Crystal -> 1 wJewel
}

TEST_F(Trader, AReceiptWithoutTheBoughtTokensTransferReceivesNothing) {
  // The swap still succeeds on chain, but its logs hold no transfer of the bought token to read an
  // amount from.
  call(*qel_chain, router, "setPaysNothing(bool)", {true});
  const auto receipt =
      TraderInterface::trade(router, wallet_context(), *contract(Token::GaiasTears, tears), 3,
                             *contract(Token::Crystal, crystal), 0);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->to_amount, 0.0);
  // The gas figures are zero as well, although the transaction was mined and used gas: a receipt
  // of this kind tells nothing about the cost.
  EXPECT_EQ(receipt->gas_used, 0.0);
  EXPECT_EQ(receipt->gas_fee(), 0.0);
}

TEST_F(Trader, AMinedButRevertedSwapIsAFailureNotATrade) {
  // The threshold lies below the gas price of 2.0 seen in the successful swaps, so the swap passes
  // its estimate and reverts when mined.
  call(*qel_chain, router, "setRevertsFromGasPrice(uint256)", {uint256(1'000'000'000)});
  const support::CapturedOutput output;
  // Counted after the switch is set, so only the trade's own transactions make up the difference.
  const auto before = sent_count(*qel_chain);
  EXPECT_FALSE(TraderInterface::trade(router, wallet_context(), *contract(Token::GaiasTears, tears),
                                      3, *contract(Token::Crystal, crystal), 0));
  EXPECT_EQ(sent_count(*qel_chain), before + 2);  // the approval and the swap were mined
}

TEST_F(Trader, HarmonyHasNoRouterAndNothingIsAsked) {
  // Drops the requests recorded during setup, so an empty list at the end proves that the trade
  // asked the node nothing.
  qel_chain->proxy.clear();
  const auto sell = contract(Token::GaiasTears, tears);
  const auto buy = contract(Token::Crystal, crystal);
  EXPECT_FALSE(TraderInterface::trade(router, wallet_context(Chain::Harmony), *sell, 3, *buy, 0));
  EXPECT_TRUE(qel_chain->methods().empty());
}

TEST_F(Trader, SwapFailuresRaiseTheirOwnErrors) {
  const std::string poor = deploy_token(*qel_chain, "TEARS", 0);  // the wallet holds none
  const std::string locked = deploy_token(*qel_chain, "TEARS", 0);
  // The approval itself reverts for this token, so its trade has to stop before any swap. The
  // other token approves normally and fails when the router tries to collect tokens the wallet
  // does not hold.
  call(*qel_chain, locked, "setApproveReverts(bool)", {true});
  // sold contract, error kind, message part, printed line
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {locked, "RuntimeError", "Failed to ensure Gaia's Tears trader selling allowance!", ""},
      {poor, "ContractLogicError", "TRANSFER_FROM_FAILED",
       "Please Approve selling Gaia's Tears on the DEX\n"},
  };
  for (const auto& [sold, kind, message, printed] : cases) {
    // Both tokens get a rate, so a missing pool cannot be the cause of the error.
    call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
         {at(sold), at(crystal), uint256(1), uint256(1)});
    const support::CapturedOutput output;
    try {
      (void)TraderInterface::trade(router, wallet_context(), *contract(Token::GaiasTears, sold), 3,
                                   *contract(Token::Crystal, crystal), 0);
      // Not a fatal failure, so the remaining row is still tried.
      ADD_FAILURE() << "no error for " << kind;
    } catch (const std::exception& error) {
      EXPECT_EQ(support::error_kind(error), kind);
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
    // An empty expectation means that the output is not checked, not that it has to be empty.
    if (!printed.empty()) {
      EXPECT_NE(output.out().find(printed), std::string::npos) << output.out();
    }
  }
}

TEST_F(Trader, QuotesGiveZeroWhereThereIsNoLiquidity) {
  const auto tears_c = contract(Token::GaiasTears, tears);
  const auto crystal_c = contract(Token::Crystal, crystal);
  const auto gold_c = contract(Token::Gold, gold);
  // path, quantity, quote
  const std::vector<std::tuple<qel::TokenPath, double, double>> cases = {
      {{tears_c, crystal_c}, 3, 6.0},
      {{crystal_c, tears_c}, 1, 2.0},  // the router's integer division
      {{tears_c, gold_c}, 3, 0.0},     // no pool
      {{tears_c}, 3, 0.0},             // a path the router refuses
  };
  for (const auto& [path, quantity, quote] : cases) {
    // The router's refusals for an unknown pool and for a one-token path arrive as 0.0 and not as
    // exceptions, so a caller cannot tell them from a worthless quote.
    EXPECT_DOUBLE_EQ(TraderInterface::appraise(router, Chain::QelChain, quantity, path), quote);
  }
}

TEST_F(Trader, AQuoteAtABlockReadsThatBlocksRates) {
  const auto path =
      qel::TokenPath{contract(Token::GaiasTears, tears), contract(Token::Crystal, crystal)};
  // The node answers in hex, hence base 16. The number must be taken before the rate changes,
  // while the latest block still holds the rate of 2.
  const auto block =
      std::stoull(qel_chain->node.rpc("eth_blockNumber").get<std::string>(), nullptr, 16);
  // This is mined in a later block, which leaves the state at the remembered block as it was.
  call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
       {at(tears), at(crystal), 3 * pow10(18), uint256(1)});
  EXPECT_DOUBLE_EQ(TraderInterface::appraise(router, Chain::QelChain, 1, path, block), 2.0);
  // Without a block the quote uses the latest state, where the rate is 3.
  EXPECT_DOUBLE_EQ(TraderInterface::appraise(router, Chain::QelChain, 1, path), 3.0);
}

TEST_F(Trader, BatchedQuotesKeepOneEntryPerFirstTokenAndZeroForFailures) {
  const auto tears_c = contract(Token::GaiasTears, tears);
  const auto crystal_c = contract(Token::Crystal, crystal);
  const auto gold_c = contract(Token::Gold, gold);
  const auto wjewel_c = contract(Token::WJewel, wjewel);
  const std::vector<double> quantities = {3, 1, 5};
  const std::vector<qel::TokenPath> paths = {
      {tears_c, crystal_c}, {crystal_c, tears_c}, {gold_c, crystal_c}};  // Gold has no pool
  // Quantities and paths are paired by index: 3 tears, 1 Crystal, 5 Gold. The failing Gold path
  // must not spoil the other two.
  const auto quotes = TraderInterface::appraise_list(router, Chain::QelChain, quantities, paths);
  // Entries are keyed by the checksum address of the path's first token, in the order of the
  // paths.
  const qel::Quotes expected = {
      {at(tears).checksum(), 6.0}, {at(crystal).checksum(), 2.0}, {at(gold).checksum(), 0.0}};
  EXPECT_EQ(quotes, expected);

  // A repeated first token keeps its first place and the later path's quote.
  const std::vector<double> twice = {3, 4};
  const std::vector<qel::TokenPath> same_start = {{tears_c, crystal_c}, {tears_c, wjewel_c}};
  const auto repeated = TraderInterface::appraise_list(router, Chain::QelChain, twice, same_start);
  // 3 tears would fetch 6.0 Crystal, but the later path quotes 4 tears at 0.5 wJewel, and its 2.0
  // replaces the 6.0.
  EXPECT_EQ(repeated, (qel::Quotes{{at(tears).checksum(), 2.0}}));
}

TEST_F(Trader, PairsAndTheirTokensComeFromTheFactoryAndThePool) {
  const std::string factory = deploy_double("TestPairFactory");
  // The pool holds Crystal first and the tears second; the order matters for the tokens read back
  // from it.
  const auto pair_args =
      eth::abi::encode(eth::abi::parse_type("(address,address)"), {at(crystal), at(tears)});
  const std::string pair =
      qel_chain->node.deploy(test::contract_artifact("TradingDoubles", "TestPair").bytecode,
                             eth::to_hex(pair_args).substr(2));
  // Registered with the tears first but asked for below with Crystal first, so the lookup must not
  // depend on the order.
  call(*qel_chain, factory, "setPair(address,address,address)", {at(tears), at(crystal), at(pair)});
  const qel::ChainData reader(Chain::QelChain);

  EXPECT_EQ(TraderInterface::get_pair_address(reader, factory, crystal, tears),
            at(pair).checksum());
  // A pair the factory does not know gives the zero address and no error, so callers have to
  // compare against it.
  EXPECT_EQ(TraderInterface::get_pair_address(reader, factory, tears, gold),
            "0x0000000000000000000000000000000000000000");
  const auto tokens = TraderInterface::get_tokens_from_lp_pair(reader, pair);
  // The result is an optional, and it is dereferenced on the next line only because this check
  // ends the test when it is empty.
  ASSERT_TRUE(tokens);
  EXPECT_EQ(*tokens, std::pair(at(crystal).checksum(), at(tears).checksum()));
  // An address without code answers nothing that decodes.
  EXPECT_FALSE(TraderInterface::get_tokens_from_lp_pair(reader, wallet()));
  // An address of the wrong length is an error of the caller, unlike an unknown pair.
  EXPECT_THROW((void)TraderInterface::get_pair_address(reader, factory, "0x12", tears),
               support::ValueError);
}

}  // namespace
