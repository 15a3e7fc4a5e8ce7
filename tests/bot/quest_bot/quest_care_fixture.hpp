#pragma once
/// The quest bot's hero care, hunts and duels on the local chains of the quest bot tests:
/// game token contracts at the test token tables' addresses, and our doubles of the
/// meditation circle, pet core, summoner, item consumer, void hunts and duels as Crystalvale's
/// buildings, and a pet core with treats on Serendale. The game API shows a meditating hero
/// on the circle.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "common/chain/blockchain.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"

namespace test {

/// A quest bot whose care, hunt and duel steps a test may call one at a time.
class CareQuestBot : public PassingQuestBot {
 public:
  using PassingQuestBot::PassingQuestBot;
  using QuestBot::apply_stam_pot;
  using QuestBot::check_duels;
  using QuestBot::check_for_hunts_to_start;
  using QuestBot::check_summoning_cooldowns;
  using QuestBot::check_xp;
  using QuestBot::create_hero_crystals;
  using QuestBot::feed_pets;
};

class QuestCareTest : public QuestBotChainTest {
 protected:
  explicit QuestCareTest(const std::string& name) : QuestBotChainTest(name) {
    for (const char* abi : {"WANDERER", "NUTRITIONIST", "SUMMONER", "DUELS"}) {
      std::filesystem::copy_file(
          qel::test::shipped_data_dir() / "abi" / (std::string(abi) + ".json"),
          data_dir() / "abi" / (std::string(abi) + ".json"),
          std::filesystem::copy_options::overwrite_existing);
    }
    // Token contracts where the realm's table puts them (the table is read once a process).
    place_token(kCvGold, "GOLD", 3);
    place_token(kCvCrystal, "CRYSTAL", 18);
    for (const auto* address :
         {&kCvStaminaVial, &kCvRegularPetTreat, &kCvGaiasTears, &kCvShvasRune, &kCvMokshaRune}) {
      place_token(*address, "ITEM", 0);
    }
    // The same deployments in the same order in every test: the addresses repeat, as the
    // contract data read once per data folder expects.
    const auto fee_tokens =
        eth::abi::encode(eth::abi::parse_type("(address[])"),
                         {eth::abi::Value(std::vector<eth::abi::Value>{
                             eth::Address::parse(kCvCrystal), eth::Address::parse(kCvShvasRune),
                             eth::Address::parse(kCvMokshaRune)})});
    wanderer = qel_chain->node.deploy(contract_artifact("Wanderer", "Wanderer").bytecode,
                                      eth::to_hex(fee_tokens).substr(2));
    pet_core = deploy(qel_chain->node, "PetBuildings", "PetCore");
    summoner = deploy(qel_chain->node, "PetBuildings", "Summoner");
    item_consumer = deploy(qel_chain->node, "GameBuildings", "ItemConsumer");
    hunts = deploy(qel_chain->node, "VoidHunts", "VoidHunts");
    duels = deploy(qel_chain->node, "Duels", "Duels");
    // Serendale feeds pets too: its own treats and pet core.
    place_token(*klaytn, kSdRegularPetTreat, "ITEM", 0);
    sd_pet_core = deploy(klaytn->node, "PetBuildings", "PetCore");
    write(data_dir() / "realms/cv.json", nlohmann::ordered_json{{"realm", "CV"},
                                                                {"tokens", cv_token_table()},
                                                                {"contracts",
                                                                 {{"QuestCoreV3", cv_core},
                                                                  {"PowerUps", cv_power_ups},
                                                                  {"Wanderer", wanderer},
                                                                  {"Nutritionist", pet_core},
                                                                  {"Summoner", summoner},
                                                                  {"ItemConsumer", item_consumer},
                                                                  {"Hunts", hunts},
                                                                  {"Duels", duels}}}}
                                             .dump());
    write(data_dir() / "realms/sd.json", nlohmann::ordered_json{{"realm", "SD"},
                                                                {"tokens", sd_token_table()},
                                                                {"contracts",
                                                                 {{"QuestCoreV3", sd_core},
                                                                  {"PowerUps", sd_power_ups},
                                                                  {"Nutritionist", sd_pet_core},
                                                                  {"Wanderer", ""},
                                                                  {"Hunts", ""},
                                                                  {"Duels", ""}}}}
                                             .dump());
  }

  /// Makes the bot as make_bot does, as a bot whose steps the test may call.
  void make_care_bot(const nlohmann::ordered_json& section = nlohmann::ordered_json::object()) {
    make_bot(section);
    bot = std::make_unique<CareQuestBot>(account_file(), config_file(), rewards_file(),
                                         rewards_file().parent_path() / "profits.csv");
  }
  [[nodiscard]] CareQuestBot& care_bot() { return static_cast<CareQuestBot&>(*bot); }

  /// Runs one pass to load the wallet, then gives a fresh pass of its heroes and settings.
  [[nodiscard]] qel::WalletPass loaded_pass() {
    run_passes(1);
    auto pass = bot->begin_wallet_pass(wallet());
    EXPECT_TRUE(pass.has_value());
    return pass ? std::move(*pass) : qel::WalletPass{};
  }

  /// Mints raw units of a token to the wallet.
  void mint(const std::string& token, std::uint64_t raw) {
    call(*qel_chain, token, "mint(address,uint256)",
         {eth::Address::parse(wallet()), eth::uint256(raw)});
  }

  /// Reads a view of one of our doubles through its compiled ABI.
  static eth::abi::Value read_double(const std::string& file, const std::string& name,
                                     const std::string& address, const std::string& function,
                                     const std::vector<eth::abi::Value>& args = {}) {
    return qel::Blockchain::read(qel::Chain::QelChain, address, contract_artifact(file, name).abi,
                                 function, args);
  }
  [[nodiscard]] std::uint64_t balance(const std::string& token) const {
    return read_double("GameToken", "GameToken", token, "balanceOf",
                       {eth::Address::parse(wallet())})
        .as_u64();
  }

  /// A hero on the circle shows the circle's address as its current quest.
  [[nodiscard]] std::string current_quest(qel::Chain chain, std::uint64_t hero_id) const override {
    if (chain == qel::Chain::QelChain) {
      const auto reply = qel_chain->node.rpc(
          "eth_call", {{{"to", wanderer},
                        {"data", call_data("getHeroMeditation(uint256)", {eth::uint256(hero_id)})}},
                       "latest"});
      // The meditation's id is the first word of the tuple; 0 when the hero meditates not.
      const auto text = reply.get<std::string>();
      if (text.size() >= 66 && text.substr(2, 64) != std::string(64, '0')) {
        std::string address = wanderer;
        std::transform(address.begin(), address.end(), address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return address;
      }
    }
    return QuestBotChainTest::current_quest(chain, hero_id);
  }

  std::string wanderer;
  std::string pet_core;
  std::string summoner;
  std::string item_consumer;
  std::string hunts;
  std::string duels;
  std::string sd_pet_core;

 private:
  void place_token(const std::string& address, const std::string& symbol, int decimals) {
    place_token(*qel_chain, address, symbol, decimals);
  }
  void place_token(LocalChain& chain, const std::string& address, const std::string& symbol,
                   int decimals) {
    const auto deployed = deploy_token(chain, symbol, decimals);
    chain.node.set_code(address,
                        chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>());
  }
};

}  // namespace test
