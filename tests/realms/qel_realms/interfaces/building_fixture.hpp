#pragma once
/// Chain tests of building objects: a realm over game token doubles deployed on the local
/// chains, and the deployment of test contracts.

#include <nlohmann/json.hpp>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_realms/contract_data.hpp"
#include "qel_realms/realm.hpp"
#include "common/qel_realms/interfaces/token_fixture.hpp"

namespace test {

/// A realm's facts over a test token table: Crystalvale on QelChain, Serendale elsewhere. As in
/// the game, Crystalvale reads Jewel as its wrapped token and Serendale wrapped Jewel as Jewel.
class TestRealmInfo final : public qel::RealmInfo {
 public:
  TestRealmInfo(qel::Chain chain, std::span<const qel::Token> members,
                const qel::RealmAddresses& addresses)
      : RealmInfo(members, addresses), chain_(chain) {}
  [[nodiscard]] std::string_view get_full_name() const override {
    return chain_ == qel::Chain::QelChain ? "Crystalvale" : "Serendale";
  }
  [[nodiscard]] qel::Chain get_chain() const override { return chain_; }

 protected:
  std::string_view swap_label(std::string_view label) const noexcept override {
    using qel::Token;
    if (chain_ == qel::Chain::QelChain && label == Token::Jewel.label()) {
      return Token::WJewel.label();
    }
    if (chain_ == qel::Chain::Klaytn && label == Token::WJewel.label()) return Token::Jewel.label();
    return label;
  }

 private:
  qel::Chain chain_;
};

/// A realm on one chain whose token table is whatever the test deployed.
class BuildingRealm final : public qel::Realm {
 public:
  BuildingRealm(qel::Chain chain, std::vector<qel::Token> members,
                const qel::RealmAddresses& addresses)
      : members_(std::move(members)), info_(chain, members_, addresses) {}
  [[nodiscard]] const qel::RealmInfo& info() const override { return info_; }

 private:
  std::vector<qel::Token> members_;
  TestRealmInfo info_;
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
    nlohmann::ordered_json pack{{"realm", chain == qel::Chain::QelChain ? "CV" : "SD"}};
    pack["tokens"] = nlohmann::ordered_json::object();
    std::vector<qel::Token> members;
    for (const auto& [token, decimals] : deployed) {
      const auto address = deploy_token(local, std::string(token.name()), decimals);
      pack["tokens"][std::string(token.name())] = eth::Address::parse(address).checksum();
      tokens.insert_or_assign(token, address);
      members.push_back(token);
    }
    const auto table =
        qel::RealmAddresses::parse(pack.dump(), pack["realm"].get<std::string>(), "test pack");
    return std::make_unique<BuildingRealm>(chain, std::move(members), table);
  }

  /// Reads a uint256 view of a test contract (compact signature with its output).
  static eth::uint256 read_uint(qel::Chain chain, const std::string& address,
                                const std::string& signature,
                                std::optional<eth::abi::Value> args = std::nullopt) {
    const auto values = qel::Blockchain::multicall_read(chain, {{address, signature, args, "v"}});
    return values.at("v")->as_uint();
  }

  std::map<qel::Token, std::string> tokens;
};

}  // namespace test
