#include "qel_realms/cv.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "eth/address.hpp"
#include "eth/uint256.hpp"
#include "qel_realms/contract_data.hpp"
#include "qel_realms/realm_items.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

constexpr std::string_view kExplorerPath = "/v2/network/mainnet/evm/53935/etherscan/api";

std::vector<Token> make_members() {
  std::vector<Token> members{Token::WJewel, Token::Crystal, Token::USDC, Token::Gold};
  const auto& items = realm_item_tokens();
  members.insert(members.end(), items.begin(), items.end());
  return members;
}

// The explorer gives a raw whole number and the token's decimals.
double explorer_quantity(const nlohmann::json& entry) {
  const std::string raw = entry.at("TokenQuantity").get<std::string>();
  const auto divisor = entry.at("TokenDivisor");
  const int decimals =
      divisor.is_string() ? std::stoi(divisor.get<std::string>()) : divisor.get<int>();
  return Quantity(eth::uint256_from_decimal(raw)).to_double() / std::pow(10.0, decimals);
}

}  // namespace

std::span<const Token> CvTokenContract::members() noexcept {
  static const std::vector<Token> members = make_members();
  return members;
}

Cv::Info::Info() : RealmInfo(CvTokenContract::members(), *RealmAddresses::of("CV")) {}

std::string_view Cv::Info::swap_label(std::string_view label) const noexcept {
  return label == Token::Jewel.label() ? Token::WJewel.label() : label;
}

InventoryMap Cv::get_user_inventory_detailed(std::string_view user_address) const {
  // Checked first: the wallet goes into the request's query.
  const std::string wallet = eth::Address::parse(user_address).checksum();
  return detailed_inventory(wallet, [&](InventoryMap& inventory) {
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
      add_service_entry(inventory, entry.at("TokenSymbol").get<std::string>(), address,
                        explorer_quantity(entry), "Unknown CV Token: ");
    }
  });
}

}  // namespace qel
