/*
 * Sells heroes at a fixed price through one auction contract per realm. A caller picks a binding,
 * then lists, cancels or queries a hero through it. Listing turns the price into wei first, then
 * sends one transaction and takes the auction id from its receipt. The node and wallet come from
 * the caller's chain data, not from the binding, so that data has to be for the binding's own
 * chain.
 */
#include "bot/tavern/hero_auction.hpp"

#include <cmath>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using eth::abi::Value;

constexpr std::string_view kAbiName = "AUCTION_CORE";
// Fixed price: a listing's starting and ending prices are equal, so its length only bounds
// the price curve, not the sale.
constexpr std::uint64_t kDurationSeconds = 60;

const eth::uint256& price_step() {
  static const eth::uint256 step("10000000000000000");  // a hundredth of a unit
  return step;
}

}  // namespace

const HeroAuction& HeroAuction::sd() noexcept {
  // The object keeps views of these texts, not copies, so they must be literals or live as long as
  // the process.
  static const HeroAuction binding("SdHeroAuction", Chain::Klaytn,
                                   "0x7F2B66DB2D02f642a9eb8d13Bc998d441DDe17A8");
  return binding;
}

const HeroAuction& HeroAuction::cv() noexcept {
  static const HeroAuction binding("CvHeroAuction", Chain::QelChain,
                                   "0xc390fAA4C7f66E4D62E59C231D5beD32Ff77BEf0");
  return binding;
}

const HeroAuction* HeroAuction::of_chain(Chain chain) noexcept {
  if (chain == Chain::Klaytn) return &sd();
  if (chain == Chain::QelChain) return &cv();
  return nullptr;
}

std::string HeroAuction::abi() { return contract_abi(kAbiName)->text; }

eth::uint256 HeroAuction::wei_price(double price) {
  if (!std::isfinite(price) || price < 0.0) {
    throw support::ValueError(fmt::format("A sale price must be a number of at least 0, not {}",
                                          support::py::repr(price)));
  }
  // From about 18.4 units on the wei exceed 64 bits: the whole part is taken in 256 bits.
  const eth::uint256 whole(price * 1e18);
  const eth::uint256& step = price_step();
  eth::uint256 steps = whole / step;
  const eth::uint256 rest = whole % step;
  const eth::uint256 half = step / 2;
  // Halves go to the even step: 0.125 gives 12 steps with rest equal to half and stays at 0.12,
  // while 0.375 gives 37 steps and goes up to 0.38.
  if (rest > half || (rest == half && (steps.limbs[0] & 1U) != 0)) ++steps;
  const eth::uint256 wei = steps * step;
  // The two upper limbs hold bits 128 to 255. They are tested after rounding, since rounding up
  // can raise the value.
  if (wei.limbs[2] != 0 || wei.limbs[3] != 0) {
    throw support::ValueError(
        fmt::format("A sale price of {} does not fit the sale contract", support::py::repr(price)));
  }
  return wei;
}

std::optional<eth::uint256> HeroAuction::sell_hero(const eth::uint256& hero_id, double price,
                                                   const ChainData& chain_data) const {
  // Converted before the write, so a refused price throws with nothing signed or sent.
  const eth::uint256 wei = wei_price(price);
  // The price goes in twice, as start and end; the closing zero address reserves the sale for no
  // one.
  const std::vector<Value> args = {Value(hero_id), Value(wei), Value(wei),
                                   Value(eth::uint256(kDurationSeconds)), Value(eth::Address{})};
  return Blockchain::write(chain_data, address_, abi(), "createAuction", args,
                           [](const Contract&, const TxReceipt& receipt) {
                             // The gateway decodes only the logs of the contract it sent to.
                             const auto events =
                                 Blockchain::get_events(receipt, abi(), {"AuctionCreated"});
                             const auto found = events.find("AuctionCreated");
                             // Each requested name gets an entry even without a match, so the
                             // empty list is the usual sign of no event.
                             if (found == events.end() || found->second.empty()) {
                               return eth::uint256(0);
                             }
                             return found->second.front().args["auctionId"].as_uint();
                           });
}

// False also covers a receipt that did not come in time; such a cancellation may still be mined
// later.
bool HeroAuction::cancel_sale(const eth::uint256& hero_id, const ChainData& chain_data) const {
  const auto receipt =
      Blockchain::write(chain_data, address_, abi(), "cancelAuction", {Value(hero_id)});
  // A mined cancellation that reverted left the hero on sale.
  return receipt && receipt->succeeded();
}

bool HeroAuction::is_on_auction(const eth::uint256& hero_id, const ChainData& chain_data) const {
  // The gateway unwraps a single output, so the answer converts to bool directly.
  return Blockchain::read(chain_data, address_, abi(), "isOnAuction", {Value(hero_id)}).as_bool();
}

}  // namespace qel
