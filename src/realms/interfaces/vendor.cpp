/*
 * Trades items against Gold with a vendor contract and reads its price list. Both trade directions
 * turn the quantity into a whole uint256, ensure an allowance for the token the vendor pulls, then
 * write the transaction and judge its receipt; the allowance has to come first because the vendor
 * takes the tokens within that transaction. sell_to lets exceptions through to its caller, while
 * buy_from turns those derived from std::exception into false. get_prices sends no transaction and
 * needs only a chain and a block.
 */
#include "realms/interfaces/vendor.hpp"

#include <cmath>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/direct_read.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;

const std::string& vendor_abi() { return contract_abi("VENDOR")->text; }

// Positions in a trade item of getTradeItems.
constexpr std::size_t kItemAddress = 1;
constexpr std::size_t kCurrentPrice = 2;
constexpr std::size_t kStatus = 9;

/// A whole number of units; the vendor trades units only.
eth::uint256 units(const TokenContract& item, double quantity) {
  // Written as a negated comparison so that NaN fails it too. Infinity passes the floor test but
  // is caught by the last one, as 2^256 is the first value a uint256 cannot hold. So 3 and 0 pass,
  // while 2.5 and -1 throw.
  if (!(quantity >= 0) || std::floor(quantity) != quantity || quantity >= std::ldexp(1.0, 256)) {
    throw support::ValueError(
        fmt::format("The vendor trades whole units of {}, not {}", item.info().label(), quantity));
  }
  return eth::uint256(quantity);
}

}  // namespace

std::optional<TradeReceipt> VendorInterface::sell_to(const ChainData& chain_data,
                                                     const TokenContract& item, double quantity,
                                                     std::string_view vendor_address,
                                                     const TokenContract& gold) {
  const std::string& label = item.info().label();
  // Converted before the allowance step, so a fractional quantity throws before anything is sent
  // to the chain.
  const eth::uint256 amount = units(item, quantity);
  // The vendor pulls the items, so it is the spender.
  UserInterface::require_allowance(
      chain_data, &item, vendor_address, Quantity(quantity),
      fmt::format("Failed to ensure {} allowance for selling to Vendor", label));
  const auto receipt = Blockchain::write(chain_data, vendor_address, vendor_abi(), "sellItem",
                                         {Value(item.address()), Value(amount)});
  // No receipt does not prove that the sale failed, since the transaction may still be mined; a
  // caller that simply retries on none could sell twice.
  if (!receipt) {
    support::out_line("Invalid TxReceipt!");
    return std::nullopt;
  }
  if (!receipt->succeeded()) {
    report_failure(chain_data,
                   fmt::format("Sale of {} {} to the vendor failed: the transaction was reverted",
                               quantity, label));
    return std::nullopt;
  }
  return make_trade_receipt(*receipt, chain_data, item, quantity, gold);
}

bool VendorInterface::buy_from(const ChainData& chain_data, std::string_view vendor_address,
                               const TokenContract& item, double quantity,
                               const TokenContract& gold, double max_price) {
  try {
    const eth::uint256 amount = units(item, quantity);
    // The cap goes into the call in Gold's raw units, while the allowance takes a decimal amount:
    // 5 units at a max_price of 2 give a cap of 2 Gold, encoded, and an allowance of 10 Gold.
    const eth::uint256 cap = gold.info().encode_amount(max_price);
    // The vendor takes the Gold. Allowing quantity x max_price covers the purchase whether the
    // vendor reads its cap per unit or for the whole purchase.
    UserInterface::require_allowance(
        chain_data, &gold, vendor_address, Quantity(quantity * max_price),
        fmt::format("Failed to ensure {} allowance for buying from Vendor", gold.info().label()));
    const auto receipt = Blockchain::write(chain_data, vendor_address, vendor_abi(), "buyItem",
                                           {Value(item.address()), Value(amount), Value(cap)});
    if (!receipt) {
      report_failure(chain_data, fmt::format("Purchase of {} {} from the vendor: no receipt",
                                             quantity, item.info().label()));
      return false;
    }
    // Printed ahead of the status check, so a reverted purchase leaves its hash and gas in the
    // output as well.
    support::out_line(fmt::format("Receipt {}: status {}, gas used {}",
                                  eth::to_hex(receipt->transaction_hash), receipt->status,
                                  receipt->gas_used));
    if (!receipt->succeeded()) {
      report_failure(
          chain_data,
          fmt::format("Purchase of {} {} from the vendor failed: the transaction was reverted",
                      quantity, item.info().label()));
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    // The quantity check in units() also ends here: buying 2.5 units prints a trace and gives
    // false, where sell_to would throw.
    support::out_line(support::trace_text(error));
    return false;
  }
}

VendorPrices VendorInterface::get_prices(std::string_view vendor_address, Chain chain,
                                         const eth::BlockId& block) {
  const Value items =
      direct_read(chain, vendor_address, vendor_abi(), "getTradeItems", {}, ReadAt{block, false});
  const Token gold = Token::Gold;
  VendorPrices prices;
  for (const Value& entry : items.items()) {
    // An entry with status 0 or price 0 gets no key at all. Look items up with find, since
    // operator[] on the map would insert 0.0 as if it were a price.
    if (entry[kStatus].as_uint() == 0) continue;
    const eth::uint256 price = entry[kCurrentPrice].as_uint();
    if (price == 0) continue;
    // When an address occurs twice, the later entry's price stands. The double is rounded, so it
    // does not give back the exact raw price.
    prices[entry[kItemAddress].as_address().checksum()] = gold.decode_amount(price).to_double();
  }
  return prices;
}

}  // namespace qel
