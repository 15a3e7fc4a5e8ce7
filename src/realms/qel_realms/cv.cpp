/*
 * Supplies Crystalvale's token table and the reader that turns the explorer's token list for a
 * wallet into symbol, checksum address and quantity. The constructor hands both to GameRealm,
 * which calls the reader while it builds a detailed inventory. Errors in the request, the JSON or
 * a single entry are not caught here, so one bad entry ends the reading after earlier ones have
 * been passed on.
 */
#include "qel_realms/cv.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "eth/address.hpp"
#include "eth/uint256.hpp"
#include "qel_realms/realm_items.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

constexpr std::string_view kExplorerPath = "/v2/network/mainnet/evm/53935/etherscan/api";

// The explorer gives a raw whole number and the token's decimals.
double explorer_quantity(const nlohmann::json& entry) {
  const std::string raw = entry.at("TokenQuantity").get<std::string>();
  const auto divisor = entry.at("TokenDivisor");
  // The divisor may arrive as text or as a number and is used as a power of ten: raw 1500 with
  // divisor 3 gives 1.5.
  const int decimals =
      divisor.is_string() ? std::stoi(divisor.get<std::string>()) : divisor.get<int>();
  return Quantity(eth::uint256_from_decimal(raw)).to_double() / std::pow(10.0, decimals);
}

// The explorer's token list of the wallet.
void read_explorer_balances(const std::string& wallet, const BalanceSink& add) {
  const auto& settings = support::settings();
  const std::string url = support::http::with_query(
      settings.text("balance_services.routescan.base_url") + std::string(kExplorerPath),
      {{"module", "account"}, {"action", "addresstokenbalance"}, {"address", wallet}});
  const auto reply = support::http::get(url, support::http::RequestOptions{}.with_timeout(
                                                 settings.timeout(support::Service::balance)));
  const auto body = support::parse_plain_json(reply.body);
  for (const auto& entry : body.at("result")) {
    const std::string address =
        eth::Address::parse(entry.at("TokenAddress").get<std::string>()).checksum();
    add(entry.at("TokenSymbol").get<std::string>(), address, explorer_quantity(entry));
  }
}

}  // namespace

std::span<const Token> CvTokenContract::members() noexcept {
  // Built once, on the first call; the span points into this static vector and so stays valid
  // after the return.
  static const std::vector<Token> members =
      realm_token_table({Token::WJewel, Token::Crystal, Token::USDC, Token::Gold});
  return members;
}

Cv::Cv() : GameRealm({kFacts, CvTokenContract::members(), &read_explorer_balances}) {}

}  // namespace qel
