#pragma once
/// Chain tests of building objects: the one test realm, over game token doubles deployed on
/// the local chains, and the deployment of test contracts.

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/cv.hpp"
#include "realms/realm.hpp"
#include "realms/sd.hpp"

namespace test {

/// A test realm's token addresses by token; "" for a token the realm has no contract of.
using TokenAddresses = std::map<qel::Token, std::string>;

/// The facts of the game's realm on the chain: Crystalvale on QelChain, Serendale elsewhere.
inline const qel::RealmFacts& realm_facts(qel::Chain chain) {
  return chain == qel::Chain::QelChain ? qel::Cv::kFacts : qel::Sd::kFacts;
}

/// A realm on one chain with the game realm's facts there, whose token table is whatever the
/// test deployed. It has no buildings: tests make each building object they need, at the
/// address of their own contract or at the realm table's entry.
class BuildingRealm final : public qel::Realm {
 public:
  BuildingRealm(qel::Chain chain, std::span<const qel::Token> members,
                const qel::RealmAddresses& addresses)
      : info_(realm_facts(chain), members, addresses) {}
  BuildingRealm(qel::Chain chain, std::span<const qel::Token> members,
                const TokenAddresses& addresses)
      : BuildingRealm(chain, members, table_of(chain, addresses)) {}
  [[nodiscard]] const qel::RealmInfo& info() const override { return info_; }

 private:
  static qel::RealmAddresses table_of(qel::Chain chain, const TokenAddresses& addresses) {
    const std::string code(chain.abbreviation());
    nlohmann::ordered_json pack{{"realm", code}, {"tokens", nlohmann::ordered_json::object()}};
    for (const auto& [token, address] : addresses) {
      pack["tokens"][std::string(token.name())] =
          address.empty() ? address : eth::Address::parse(address).checksum();
    }
    return qel::RealmAddresses::parse(pack.dump(), code, "test pack");
  }

  qel::RealmInfo info_;
};

class BuildingChainTest : public TokenChainTest {
 protected:
  /// `abis`: the building ABI files the test reads besides the token ones.
  BuildingChainTest(const std::string& name, const std::vector<std::string>& abis,
                    bool with_klaytn = false)
      : TokenChainTest(name, with_klaytn) {
    for (const auto& abi : abis) data.copy_shipped_abi(abi);
  }

  /// Deploys game tokens (decimals given) on the chain and makes a realm of them; the
  /// addresses are kept in `tokens`.
  std::unique_ptr<BuildingRealm> realm_of(qel::Chain chain, LocalChain& local,
                                          const std::vector<std::pair<qel::Token, int>>& deployed) {
    TokenAddresses addresses;
    std::vector<qel::Token> members;
    for (const auto& [token, decimals] : deployed) {
      const auto address = deploy_token(local, std::string(token.name()), decimals);
      addresses.insert_or_assign(token, address);
      tokens.insert_or_assign(token, address);
      members.push_back(token);
    }
    return std::make_unique<BuildingRealm>(chain, members, addresses);
  }

  /// Reads a uint256 view of a test contract (compact signature with its output).
  static eth::uint256 read_uint(qel::Chain chain, const std::string& address,
                                const std::string& signature,
                                std::optional<eth::abi::Value> args = std::nullopt) {
    const auto values = qel::Blockchain::multicall_read(chain, {{address, signature, args, "v"}});
    return values.at("v")->as_uint();
  }

  TokenAddresses tokens;
};

}  // namespace test
