// The raffle master, the wholesale raffle seller and the stone carver on a local node with our
// doubles, through their interfaces and the realm's building objects.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "realms/buildings/realm_raffle_master.hpp"
#include "realms/buildings/realm_stone_carver.hpp"
#include "realms/buildings/realm_wholesale_raffles.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "realms/interfaces/raffle_master.hpp"
#include "realms/interfaces/stone_carver.hpp"
#include "realms/interfaces/wholesale_raffles.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using eth::abi::Value;
using qel::Chain;
using qel::Raffle;
using qel::RaffleMasterInterface;
using qel::RaffleStatus;
using qel::Token;
using qel::WholesaleRafflesInterface;

// Raffles, ticket sales and carver times are stored in contract doubles and read back through the
// interfaces or through the building objects that wrap them with a realm and an address. The base
// fixture makes a realm with two known tokens, so any other token address plays the part of one
// the realm lacks. A derived fixture adds a ticket token, a seller and a funded, approved wallet
// for the purchases. Expected failures take several forms here: an exception, an empty optional
// with a printed line, or an empty optional with a trace.
constexpr auto kWinnerA = "0xAbCdEf0123456789aBcDeF0123456789AbCdEf01";
constexpr auto kWinnerB = "0x0000000000000000000000000000000000007002";
constexpr auto kStranger = "0x0000000000000000000000000000000000000BEE";

// Wraps values as one ABI value. The same form serves for tuples and arrays, because the signature
// given to the call decides how it is encoded.
Value list(std::vector<Value> items) { return Value(std::move(items)); }

class Raffles : public test::BuildingChainTest {
 protected:
  Raffles() : BuildingChainTest("raffles", {"RAFFLE_MASTER", "WHOLESALE_RAFFLE", "STONE_CARVER"}) {
    // Gold has 3 decimals here, so 1000 raw units make one Gold; the prices below depend on that.
    realm = realm_of(Chain::QelChain, *qel_chain, {{Token::Gold, 3}, {Token::Crystal, 18}});
  }

  // The constructor arguments are passed as hex without the 0x prefix; an empty string means the
  // double takes none.
  std::string deploy_double(const std::string& name, const std::string& args_hex = "") {
    return qel_chain->node.deploy(test::contract_artifact("Raffles", name).bytecode, args_hex);
  }

  /// Stores a raffle with its item set at the master.
  void add_raffle(const std::string& master, bool previous, std::uint64_t id, std::uint64_t start,
                  std::uint64_t end, std::uint64_t entries, std::uint64_t block,
                  const std::vector<std::string>& winners, std::uint8_t status,
                  const std::vector<std::string>& rewards, const std::vector<uint256>& amounts) {
    std::vector<Value> winner_values, reward_values, amount_values;
    for (const auto& winner : winners) winner_values.emplace_back(eth::Address::parse(winner));
    for (const auto& reward : rewards) reward_values.emplace_back(eth::Address::parse(reward));
    for (const auto& amount : amounts) amount_values.emplace_back(amount);
    // The order follows the contract's tuple, not the parameters: entries stand between start and
    // end. The 2 here and the 3 and 86400 in the item set are the same for all raffles and are not
    // checked by the tests.
    const Value info = list({uint256(id), uint256(2), uint256(start), uint256(entries),
                             uint256(end), uint256(block), list(winner_values), uint256(status)});
    const Value items =
        list({uint256(id), list(reward_values), list(amount_values), uint256(3), uint256(86400)});
    // The tuples are spelled out because the function selector is derived from this text. A
    // changed field type in the double needs the same change here, or the call matches no
    // function.
    call(*qel_chain, master,
         "addRaffle(bool,(uint256,uint256,uint256,uint256,uint256,uint256,address[],uint8),"
         "(uint256,address[],uint256[],uint256,uint256))",
         {previous, info, items});
  }

  // Buildings receive a raw pointer to this realm. It belongs to the fixture and so outlives the
  // buildings that the test bodies create as locals.
  std::unique_ptr<test::BuildingRealm> realm;
};

// Turns raffles into their text form, so one comparison covers their fields and order.
std::vector<std::string> texts(const std::vector<Raffle>& raffles) {
  std::vector<std::string> out;
  for (const auto& raffle : raffles) out.push_back(raffle.to_string());
  return out;
}

TEST_F(Raffles, CurrentAndPreviousRafflesPairInfosWithTheirItemSets) {
  const auto master = deploy_double("RaffleMaster");
  // This raffle lasts 86,400 seconds, one day. Its two rewards and two amounts are paired by
  // position: the first address, Gold, goes with 5000.
  add_raffle(master, false, 7, 1'700'000'000, 1'700'086'400, 12, 0, {}, 1,
             {tokens.at(Token::Gold), tokens.at(Token::Crystal)}, {uint256(5000), uint256(2)});
  // Empty reward lists must give an empty map and not shift the item set of the neighbouring
  // raffle.
  add_raffle(master, false, 8, 1'700'000'100, 1'700'086'500, 0, 0, {}, 1, {}, {});
  // a reward token the realm lacks is keyed by its address
  add_raffle(master, true, 6, 1'690'000'000, 1'690'086'400, 30, 4321, {kWinnerA, kWinnerB}, 3,
             {kStranger}, {uint256(9)});

  const auto current = RaffleMasterInterface::get_current_raffles(qel::ChainData(Chain::QelChain),
                                                                  realm->info(), master);
  const std::vector<std::string> expected_current = {
      "Raffle(7, entries=12, block=0, winners=[], rewards={'Gold': 5000, 'Crystal': 2}, "
      "status=Current)",
      "Raffle(8, entries=0, block=0, winners=[], rewards={}, status=Current)"};
  EXPECT_EQ(texts(current), expected_current);
  // Stops the test when the size is wrong, since the indexing below would then read past the end.
  ASSERT_EQ(current.size(), 2U);
  // The time points count whole seconds, the unit in which the contract stores them.
  EXPECT_EQ(current[0].start.time_since_epoch().count(), 1'700'000'000);
  EXPECT_EQ(current[0].end.time_since_epoch().count(), 1'700'086'400);

  const qel::RealmRaffleMaster building(realm.get(), master);
  const auto previous = building.get_previous_raffles(qel::ChainData(Chain::QelChain));
  // The expected text is built from the checksum form, since the letter case of the constant need
  // not match it.
  const std::string winner_a = eth::Address::parse(kWinnerA).checksum();
  // The text shortens a winner to its first 7 characters, 0x and five digits, but keeps the reward
  // address whole.
  const std::vector<std::string> expected_previous = {
      "Raffle(6, entries=30, block=4321, winners=['" + winner_a.substr(0, 7) +
      "...', '0x00000...'], rewards={'" + eth::Address::parse(kStranger).checksum() +
      "': 9}, status=Previous)"};
  EXPECT_EQ(texts(previous), expected_previous);
  ASSERT_EQ(previous.size(), 1U);
  // The shortening belongs to the text only; the raffle itself holds the full address.
  EXPECT_EQ(previous[0].winners[0], winner_a);
  EXPECT_EQ(previous[0].status, RaffleStatus::Previous);
}

TEST_F(Raffles, AStatusOtherThanCurrentOrPreviousIsAnError) {
  const auto master = deploy_double("RaffleMaster");
  // Stored among the current raffles with status 2, while the accepted ones above use 1 for
  // Current and 3 for Previous.
  add_raffle(master, false, 9, 1, 2, 0, 0, {}, 2, {}, {});
  try {
    (void)RaffleMasterInterface::get_current_raffles(qel::ChainData(Chain::QelChain), realm->info(),
                                                     master);
    FAIL() << "a raffle with status 2 was accepted";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "2 is not a valid RaffleStatus");
  }
}

TEST_F(Raffles, EntriesAreThePlayersInTheAskedRaffle) {
  const auto master = deploy_double("RaffleMaster");
  // One entry count is stored; the rows below then change either the raffle or the player, and
  // both must read as zero.
  call(*qel_chain, master, "setEntries(uint256,address,uint256)",
       {uint256(7), eth::Address::parse(kWinnerB), uint256(4)});
  const qel::RealmRaffleMaster building(realm.get(), master);
  const qel::ChainData context(Chain::QelChain);
  // player, raffle, entries
  const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> cases = {
      {kWinnerB, 7, 4},
      {"0x0000000000000000000000000000000000007002", 8, 0},  // another raffle
      {kStranger, 7, 0},
  };
  for (const auto& [player, raffle, entries] : cases) {
    EXPECT_EQ(building.get_entries_by_address(context, uint256(raffle), player), uint256(entries))
        << player << " in " << raffle;
  }
}

// Adds what a ticket purchase needs: the ticket token, a seller priced in Gold, and Gold in the
// wallet that the seller may spend.
class Wholesale : public Raffles {
 protected:
  Wholesale() {
    // The ticket comes first because deploy_seller encodes its address into the constructor
    // arguments.
    ticket = deploy_token(*qel_chain, "TICKET", 0);
    seller = deploy_seller(tokens.at(Token::Gold), 250);  // 0.25 Gold a ticket
    // 100,000 raw units are 100 Gold, enough for 400 tickets at 250 each.
    call(*qel_chain, tokens.at(Token::Gold), "mint(address,uint256)",
         {eth::Address::parse(wallet()), uint256(100'000)});
    // The allowance names this seller as spender, so a seller deployed later needs an approval of
    // its own.
    call(*qel_chain, tokens.at(Token::Gold), "approve(address,uint256)",
         {eth::Address::parse(seller), uint256(100'000)});
  }

  std::string deploy_seller(const std::string& payment, std::uint64_t cost) {
    const auto args = eth::abi::encode(
        eth::abi::parse_type("(address,address,uint256)"),
        {eth::Address::parse(payment), eth::Address::parse(ticket), uint256(cost)});
    // The first two characters, 0x, are dropped because the deployment takes bare hex.
    return deploy_double("WholesaleRaffles", eth::to_hex(args).substr(2));
  }

  uint256 tickets_of(const std::string& holder) {
    return read_uint(Chain::QelChain, ticket, "balanceOf(address)(uint256)",
                     Value(std::vector<Value>{eth::Address::parse(holder)}));
  }

  std::string ticket, seller;
};

TEST_F(Wholesale, ReadsThePaymentTokenTheCostAndThePeriodLimit) {
  call(*qel_chain, seller, "setPeriodLimit(address,uint256)",
       {eth::Address::parse(kWinnerB), uint256(40)});
  const qel::RealmWholesaleRaffles building(realm.get(), seller, ticket);
  EXPECT_EQ(building.get_payment_token(), Token::Gold);
  // 250 raw units divided by 10^3 for Gold's 3 decimals.
  EXPECT_DOUBLE_EQ(building.get_cost_per_ticket(), 0.25);
  // the player's address is given in lower case and read in checksum form
  EXPECT_EQ(building.get_period_limit("0x0000000000000000000000000000000000007002"), uint256(40));
  EXPECT_EQ(building.get_period_limit(kStranger), uint256(0));
}

TEST_F(Wholesale, APaymentTokenTheRealmLacksGivesNoTokenAndNoCost) {
  const auto foreign = deploy_token(*qel_chain, "OTHER", 18);
  // The cost of 1 is never read as an amount: without a known token there are no decimals to scale
  // it by.
  const auto other_seller = deploy_seller(foreign, 1);
  // Asking for the token gives an empty result, whereas asking for the cost below throws, since no
  // number could stand for an unknown price.
  EXPECT_EQ(WholesaleRafflesInterface::get_payment_token(other_seller, realm->info()),
            std::nullopt);
  try {
    (void)WholesaleRafflesInterface::get_cost_per_ticket(other_seller, realm->info());
    FAIL() << "a cost in an unknown token was decoded";
  } catch (const support::ValueError& error) {
    EXPECT_EQ(std::string(error.what()), "Crystalvale has no token at the raffle payment address " +
                                             eth::Address::parse(foreign).checksum());
  }
}

TEST_F(Wholesale, APurchaseGivesItsReceiptWhenTheTicketLogShowsTheTicketsAsked) {
  const qel::RealmWholesaleRaffles building(realm.get(), seller, ticket);
  const support::CapturedOutput output;
  // The wallet pays and another address receives, so the check on the ticket holder would catch
  // tickets sent to the buyer by mistake.
  const auto receipt = building.buy_tickets(wallet_context(), kWinnerB, 5);
  ASSERT_TRUE(receipt);
  EXPECT_TRUE(receipt->succeeded());
  EXPECT_EQ(tickets_of(kWinnerB), uint256(5));
  // 5 tickets at 250 raw units each: the seller started with no Gold and now holds 1250.
  EXPECT_EQ(read_uint(Chain::QelChain, tokens.at(Token::Gold), "balanceOf(address)(uint256)",
                      Value(std::vector<Value>{eth::Address::parse(seller)})),
            uint256(1250));
  // A verified purchase prints nothing; messages are for the failures in the next test.
  EXPECT_EQ(output.out(), "");
}

TEST_F(Wholesale, APurchaseThatCannotBeVerifiedGivesNothingAfterItsMessage) {
  // set-up function and argument, printed line; each row is mined, only its check differs
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"setShortBy(uint256)", uint256(1), "Attempted to buy 5 tickets, but got 4 instead!\n"},
      {"setMintsNothing(bool)", true, "Failed to verify ticket purchase via logs!\n"},
      // a purchase mined with status 0 is a failure, not a purchase
      {"setRevertsFromGasPrice(uint256)", uint256(1'000'000'000),
       "Purchase of 5 raffle tickets failed: the transaction was reverted\n"},
  };
  for (const auto& [setup, argument, line] : cases) {
    // Each row gets its own seller, so a switch set for one row cannot affect the next.
    const auto fresh = deploy_seller(tokens.at(Token::Gold), 250);
    call(*qel_chain, tokens.at(Token::Gold), "approve(address,uint256)",
         {eth::Address::parse(fresh), uint256(100'000)});
    call(*qel_chain, fresh, setup, {argument});
    const support::CapturedOutput output;
    // An empty result alone does not mean that nothing was bought: in the first row 4 tickets were
    // minted, yet the count differs from the 5 asked.
    EXPECT_EQ(WholesaleRafflesInterface::buy_tickets(fresh, wallet_context(), kWinnerB, 5, ticket),
              std::nullopt)
        << setup;
    EXPECT_EQ(output.out(), line) << setup;
  }
}

TEST_F(Raffles, TheStoneCarverReadsItsTimesAndGivesNothingOnAFailedRead) {
  const auto carver = deploy_double("StoneCarver");
  call(*qel_chain, carver, "setTimes(uint256,uint256)",
       {uint256(1'700'000'000), uint256(1'700'003'600)});
  // The interface takes the address and chain directly, while the building below supplies both
  // from itself and its realm.
  EXPECT_EQ(qel::StoneCarverInterface::away_until(carver, Chain::QelChain), uint256(1'700'000'000));
  const qel::RealmStoneCarver building(realm.get(), carver);
  EXPECT_EQ(building.away_until(), uint256(1'700'000'000));
  EXPECT_EQ(building.working_until(), uint256(1'700'003'600));

  // an address without code: the read fails, the trace is printed and nothing is given
  const qel::RealmStoneCarver missing(realm.get(), kStranger);
  const support::CapturedOutput output;
  EXPECT_EQ(missing.away_until(), std::nullopt);
  EXPECT_EQ(missing.working_until(), std::nullopt);
  // A call to an address without code succeeds with empty data, so the failure appears only when
  // the missing 32-byte word is decoded.
  const std::string trace = "ValueError: malformed ABI data for (uint256): data too short";
  // Searching backwards from position 0 can match only at the very start of the output.
  EXPECT_EQ(output.out().rfind(trace, 0), 0U) << output.out();    // the trace of the first read
  // The leading line break rules out the first trace, which has none before it, so this match has
  // to be a second one.
  EXPECT_NE(output.out().find("\n" + trace), std::string::npos);  // and of the second
}

}  // namespace
