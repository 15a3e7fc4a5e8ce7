#pragma once
/// Chain tests of the quest cores: two local chains (QelChain 53935, Klaytn 8217) with our
/// quest core double at each realm's quest core address from the shipped data pack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bot/quests/v3.hpp"
#include "common/chain/contract_data_files.hpp"
#include "common/chain/token_fixture.hpp"

namespace test {

class QuestCoreChainTest : public TokenChainTest {
 protected:
  explicit QuestCoreChainTest(const std::string& name) : TokenChainTest(name, true) {
    data.copy_shipped_abi("QUEST_V3");
    for (const char* realm : {"cv.json", "sd.json"}) {
      std::filesystem::copy_file(qel::test::shipped_data_dir() / "realms" / realm,
                                 data.root() / "realms" / realm,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    cv_core = qel::quests::CvQuestInterfaceV3::get().core_address();
    sd_core = qel::quests::SdQuestInterfaceV3::get().core_address();
    place_core(*qel_chain, cv_core);
    place_core(*klaytn, sd_core);
  }

  /// Our quest core double at the address: deployed, then its runtime code copied there.
  static void place_core(LocalChain& chain, const std::string& address) {
    const auto deployed = deploy(chain.node, "QuestCore", "QuestCore");
    const auto code = chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>();
    chain.node.set_code(address, code);
  }

  LocalChain& local(qel::Chain chain) { return chain == qel::Chain::Klaytn ? *klaytn : *qel_chain; }
  [[nodiscard]] const std::string& core(qel::Chain chain) const {
    return chain == qel::Chain::Klaytn ? sd_core : cv_core;
  }

  /// The context of another development account on the chain.
  [[nodiscard]] qel::ChainData account_context(std::size_t account, qel::Chain chain) const {
    const auto& dev = AnvilNode::dev_accounts().at(account);
    return qel::ChainData(chain, eth::Address::parse(dev.address), support::Secret(dev.private_key),
                          2.0, logger, 60.0);
  }

  /// A list value of hero ids.
  static eth::abi::Value ids(std::initializer_list<std::uint64_t> heroes) {
    std::vector<eth::abi::Value> values;
    for (const auto hero : heroes) values.emplace_back(eth::uint256(hero));
    return eth::abi::Value(std::move(values));
  }

  std::string cv_core;
  std::string sd_core;
};

}  // namespace test
