/*
 * Supplies the Crystalvale realm object with its constant facts, its token table and a function
 * that reads a wallet's balances from the explorer. That function asks for the wallet's token list
 * in one request and hands each entry's symbol, address and scaled quantity to the caller's sink.
 */
#include "realms/cv.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "eth/uint256.hpp"
#include "realms/balance_reply.hpp"
#include "realms/realm_items.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

constexpr std::string_view kExplorerPath = "/v2/network/mainnet/evm/53935/etherscan/api";
constexpr std::string_view kService = "routescan";
// Token decimals are a uint8 on chain.
constexpr unsigned kMaxDecimals = 255;

// The explorer gives a raw whole number and the token's decimals.
double explorer_quantity(const ReplyField& entry) {
  const eth::uint256 raw = entry.member("TokenQuantity").whole_number();
  const ReplyField divisor = entry.member("TokenDivisor");
  const eth::uint256 decimals = divisor.whole_number();
  // Checked before the power is taken: up to 10^255 still fits a double, whose largest value is
  // about 1.8e308, so the divisor stays finite.
  if (decimals > kMaxDecimals) {
    throw support::ValueError(
        fmt::format("{} reply: field \"{}\" is above {}", kService, divisor.path(), kMaxDecimals));
  }
  // A raw 2500000 with 6 decimals gives 2.5.
  return Quantity(raw).to_double() / std::pow(10.0, static_cast<double>(decimals));
}

// The explorer's token list of the wallet.
void read_explorer_balances(const std::string& wallet, const BalanceSink& add) {
  const auto& settings = support::settings();
  const std::string url = support::http::with_query(
      settings.text("balance_services.routescan.base_url") + std::string(kExplorerPath),
      {{"module", "account"}, {"action", "addresstokenbalance"}, {"address", wallet}});
  const auto reply =
      support::http::get(url, support::http::RequestOptions{}
                                  .with_timeout(settings.timeout(support::Service::balance))
                                  .with_max_body(kMaxBalanceReplyBytes));
  const auto body = balance_reply_json(kService, reply);
  // Entries reach the sink one by one, so when a later entry throws, the earlier ones have already
  // been added.
  for (const ReplyField& entry : ReplyField(kService, body).member("result").elements()) {
    add(entry.member("TokenSymbol").text(), entry.member("TokenAddress").address(),
        explorer_quantity(entry));
  }
}

}  // namespace

std::span<const Token> CvTokenContract::members() noexcept {
  // Built on the first call and kept for the life of the program, so the returned span stays
  // valid.
  static const std::vector<Token> members =
      realm_token_table({Token::WJewel, Token::Crystal, Token::USDC, Token::Gold});
  return members;
}

Cv::Cv() : GameRealm({kFacts, CvTokenContract::members(), &read_explorer_balances}) {}

}  // namespace qel
