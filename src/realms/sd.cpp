/*
 * Supplies the Klaytn realm with its token table and with a reader for wallet balances. The
 * constructor hands both to GameRealm, the reader as a function pointer. When called, the reader
 * checks the API key, posts one GraphQL query for the wallet, walks down the JSON reply and passes
 * each balance except the native coin's to the caller's sink. Nothing is collected here, so
 * entries delivered before a failure have already reached the sink.
 */
#include "realms/sd.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realms/balance_reply.hpp"
#include "realms/realm_items.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/secret.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

constexpr std::string_view kApiKeySetting = "balance_services.bitquery.api_key";
constexpr std::string_view kService = "Bitquery";

// The key goes into a request header: only the service's own key shape is sent.
support::Secret bitquery_key() {
  support::Secret key = support::settings().secret(kApiKeySetting);
  const auto text = key.reveal();
  // Exactly 32 characters, so a missing or cut-off key fails here. The cast is needed because
  // std::isalnum is undefined for negative char values.
  const bool shaped = text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) != 0;
                      });
  if (!shaped) {
    // The message names the setting but not its value, so the key does not end up in a log.
    throw support::ValueError(
        fmt::format("Setting {} must be 32 letters and digits", kApiKeySetting));
  }
  return key;
}

// The service's balances of the wallet; the native coin is read from the chain instead.
void read_bitquery_balances(const std::string& wallet, const BalanceSink& add) {
  const auto& settings = support::settings();
  const std::string endpoint = settings.text("balance_services.bitquery.endpoint");
  // Fetched before the request is built, so a malformed key throws without any network traffic.
  const support::Secret key = bitquery_key();
  // Doubled braces are fmt's escape for a literal brace; the single pair between the quotes is
  // where the wallet goes.
  nlohmann::json request = {
      {"query", fmt::format("query MyQuery{{ethereum(network:klaytn){{address(address:{{is: "
                            "\"{}\"}}){{balances{{currency{{symbol,address}}value}}}}}}}}",
                            wallet)},
      {"variables", nlohmann::json::object()}};
  const auto reply =
      support::http::post_json(endpoint, request.dump(),
                               support::http::RequestOptions{}
                                   .with_timeout(settings.timeout(support::Service::balance))
                                   .with_header("X-Api-Key", std::string(key.reveal()))
                                   .with_max_body(kMaxBalanceReplyBytes));
  const auto body = balance_reply_json(kService, reply);
  // One address was asked for, so its balances are under the first element of the "address" array.
  const ReplyField balances = ReplyField(kService, body)
                                  .member("data")
                                  .member("ethereum")
                                  .member("address")
                                  .element(0)
                                  .member("balances");
  for (const ReplyField& entry : balances.elements()) {
    const ReplyField currency = entry.member("currency");
    const std::string& symbol = currency.member("symbol").text();
    // The match is on the exact symbol, so a token with a longer one such as "WKLAY" is still
    // passed on. The test comes before the address is read, so the native entry does not need a
    // valid one.
    if (symbol == "KLAY") {
      continue;
    }
    add(symbol, currency.member("address").address(), entry.member("value").number());
  }
}

}  // namespace

std::span<const Token> SdTokenContract::members() noexcept {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  // Because the function is noexcept, an exception while building the table would terminate the
  // program.
  static const std::vector<Token> members =
      realm_token_table({Token::WKlay, Token::Jewel, Token::Jade, Token::oUSDT, Token::Gold});
  return members;
}

Sd::Sd() : GameRealm({kFacts, SdTokenContract::members(), &read_bitquery_balances}) {}

}  // namespace qel
