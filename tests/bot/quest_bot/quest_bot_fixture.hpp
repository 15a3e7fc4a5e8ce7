#pragma once
/// The quest bot on two local chains (QelChain 53935, Klaytn 8217): our quest core doubles at
/// the realms' quest core addresses, a power-up manager, a few game tokens, a game API stub
/// whose heroes' current quests follow the quest cores, and a webhook stub. The bot runs from
/// its own account and configuration files on the manual clock, set to the chains' time.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "bot/framework/test_token_tables.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "bot/quests/quest_core_fixture.hpp"
#include "eth/abi/decode.hpp"
#include "eth/abi/type.hpp"
#include "market/market.hpp"
#include "realms/graphql/game_api_fixture.hpp"
#include "rig/http_stub.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace test {

/// A quest bot that stops after a number of passes and calls the test after each pass.
class PassingQuestBot : public qel::QuestBot {
 public:
  using QuestBot::QuestBot;

  int passes_to_run = 1;
  std::function<void(int)> after_pass;
  int passes = 0;

 protected:
  // The last step of every pass.
  void _save_config() override {
    QuestBot::_save_config();
    ++passes;
    if (after_pass) after_pass(passes);
    if (passes >= passes_to_run) request_stop();
  }
};

class QuestBotChainTest : public QuestCoreChainTest {
 protected:
  static constexpr unsigned kFishing = 4;  ///< the profession gene of a fisher

  explicit QuestBotChainTest(const std::string& name)
      : QuestCoreChainTest(name),
        folder_(std::filesystem::path(::testing::TempDir()) /
                ("pelk_quest_bot_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const char* abi : {"POWER_UP", "VOID_HUNT"}) data.copy_shipped_abi(abi);
    // A pack of its own: the base fixture's folder has its realm tables cached already. It
    // takes the small game tables (names, graveyard) that cleaning a hero reads.
    std::filesystem::copy(data.root(), data_dir(), std::filesystem::copy_options::recursive);
    std::filesystem::copy(qel::test::fixture_data_dir() / "game", data_dir() / "game",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    cv_power_ups = deploy(qel_chain->node, "PetBuildings", "PowerUpManager");
    sd_power_ups = deploy(klaytn->node, "PetBuildings", "PowerUpManager");
    write_realm_tables();
    settings_ = std::make_unique<support::ScopedSettings>(support::Settings(bot_settings()));
    webhook.on("POST", "/webhook", StubReply::text("", 204));
    // The bot's clock shows the chains' time, so that quests fall due as the chains say.
    const auto block = qel_chain->node.rpc("eth_getBlockByNumber", {"latest", false});
    const auto chain_time = std::stoll(block["timestamp"].get<std::string>(), nullptr, 16);
    clock_.advance(std::chrono::seconds(chain_time) - clock_.now().time_since_epoch());
    qel::MarketData::clear();
  }
  // The game API's handler calls into the whole fixture (its current quests may be a derived
  // fixture's), so it serves only from when the fixture is built until it starts to go.
  void SetUp() override {
    game_api.on("POST", "/graphql",
                [this](const RecordedRequest& request) { return answer_game_api(request); });
  }
  void TearDown() override {
    game_api.stop();
    webhook.stop();
  }
  ~QuestBotChainTest() override {
    bot.reset();
    // What the bot logged helps to read a failure.
    if (HasFailure() || std::getenv("PELK_TEST_LOG") != nullptr)
      std::cerr << output.out() << output.err();
    qel::MarketData::clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // ---- The bot and its files ----

  [[nodiscard]] std::filesystem::path account_file() const { return folder_ / "bot_data.json"; }
  [[nodiscard]] std::filesystem::path config_file() const { return folder_ / "bot_config.json"; }
  [[nodiscard]] std::filesystem::path rewards_file() const { return folder_ / "rewards.csv"; }
  /// The wallet's own rewards file.
  [[nodiscard]] std::filesystem::path wallet_rewards_file() const {
    return folder_ / ("rewards_" + wallet().substr(0, 12) + ".csv");
  }

  /// Writes the account file of the wallet and a configuration running both realms, with
  /// the section's entries merged in; makes the bot.
  void make_bot(const nlohmann::ordered_json& section = nlohmann::ordered_json::object()) {
    write(
        account_file(),
        support::py::dumps({{"wallets", {{wallet(), AnvilNode::dev_accounts()[0].private_key}}}}));
    nlohmann::ordered_json bot_section = {{"discord_webhook_url", webhook.url("/webhook")},
                                          {"realms", {"CV", "SD"}}};
    bot_section.update(section);
    write(config_file(),
          support::py::dumps({{"wallets", {{wallet(), nlohmann::ordered_json::object()}}},
                              {"QuestBot", bot_section},
                              {"sleep", 60}}));
    bot = std::make_unique<PassingQuestBot>(account_file(), config_file(), rewards_file(),
                                            folder_ / "profits.csv");
  }

  /// Runs the bot for that many passes.
  void run_passes(int passes) {
    bot->passes_to_run = passes;
    bot->run();
  }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// Scripts the core's next completion: each hero gets `gold_raw` raw Gold, 10 xp and 5
  /// stamina spent.
  void script_completion(qel::Chain chain, std::initializer_list<std::uint64_t> heroes,
                         std::uint64_t gold_raw, const std::string& gold) {
    std::vector<eth::abi::Value> tokens, amounts, xp, stamina;
    for (std::size_t i = 0; i < heroes.size(); ++i) {
      tokens.emplace_back(eth::Address::parse(gold));
      amounts.emplace_back(eth::uint256(gold_raw));
      xp.emplace_back(eth::uint256(10));
      stamina.emplace_back(eth::uint256(5));
    }
    auto& chain_node = local(chain);
    call(chain_node, core(chain), "scriptRewards(uint256[],address[],uint256[])",
         {ids(heroes), eth::abi::Value(tokens), eth::abi::Value(amounts)});
    call(chain_node, core(chain), "scriptXp(uint256[],uint64[])",
         {ids(heroes), eth::abi::Value(xp)});
    call(chain_node, core(chain), "scriptStamina(uint256[],uint256[])",
         {ids(heroes), eth::abi::Value(stamina)});
  }

  // ---- The game API's heroes ----

  /// Adds a hero of the wallet as the API lists it: on the chain, dominant in the profession
  /// (its gene value), with full stamina, and with the fields given.
  void add_hero(std::uint64_t id, qel::Chain chain, unsigned profession_gene,
                const nlohmann::ordered_json& fields = nlohmann::ordered_json::object()) {
    auto hero = qel::test::api_hero(static_cast<std::int64_t>(id));
    std::string owner = wallet();
    std::transform(owner.begin(), owner.end(), owner.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    hero["owner"]["id"] = owner;  // the API writes addresses in lower case
    hero["statGenes"] = qel::test::gene_text({{0, {1, 0, 0, 0}}, {2, {profession_gene, 0, 0, 0}}});
    hero["network"] = std::string(chain.api_value());
    hero["salePrice"] = nullptr;
    hero["pet"] = nullptr;
    hero.update(fields);
    const std::lock_guard lock(heroes_mutex_);
    heroes_.push_back(std::move(hero));
  }
  /// Sets a field of a listed hero.
  void set_hero_field(std::uint64_t id, const std::string& key, nlohmann::ordered_json value) {
    const std::lock_guard lock(heroes_mutex_);
    for (auto& hero : heroes_) {
      if (hero["id"] == std::to_string(id)) hero[key] = std::move(value);
    }
  }

  /// The pets the game API lists, as it sends them.
  void set_pets(std::vector<nlohmann::ordered_json> pets) {
    const std::lock_guard lock(heroes_mutex_);
    pets_ = std::move(pets);
  }

  /// The current-quest address of a quest: its instance id, level and type in bytes 1 to 3.
  static std::string quest_address(std::uint64_t instance, std::uint64_t level,
                                   std::uint64_t type) {
    if (instance == 0) return "0x0000000000000000000000000000000000000000";
    return fmt::format("0x00{:02x}{:02x}{:02x}{:032x}", instance, level, type, 0);
  }

  /// GraphQL posts received so far.
  [[nodiscard]] std::size_t graphql_posts() const { return game_api.requests().size(); }

  // ---- What the bot did ----

  [[nodiscard]] std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output.out());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  [[nodiscard]] bool logged(const std::string& line) const {
    const auto lines = out_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  [[nodiscard]] std::size_t count_logged(const std::string& line) const {
    const auto lines = out_lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  [[nodiscard]] std::vector<std::string> webhook_texts() const {
    std::vector<std::string> texts;
    for (const auto& request : webhook.requests("POST", "/webhook")) {
      texts.push_back(nlohmann::json::parse(request.body).at("content").get<std::string>());
    }
    return texts;
  }

  /// The core's active quests of the wallet on the chain.
  [[nodiscard]] std::vector<qel::quests::QuestInfo> core_quests(qel::Chain chain) const {
    const auto context = wallet_context(chain);
    return qel::quests::read_active_quests(
        chain == qel::Chain::Klaytn
            ? static_cast<const qel::quests::QuestCore&>(qel::quests::SdQuestInterfaceV3::get())
            : qel::quests::CvQuestInterfaceV3::get(),
        "test", context);
  }

  using FirstAnswer = std::function<std::optional<StubReply>(const RecordedRequest&)>;
  using HeroAdjustment = std::function<void(nlohmann::ordered_json&)>;
  /// Answers the game API's posts it returns a reply for (a test's own queries); the others
  /// get the heroes' reply.
  void answer_first(FirstAnswer answer) {
    const std::lock_guard lock(heroes_mutex_);
    answer_first_ = std::move(answer);
  }
  /// Changes each listed hero as the API sends it (after its current quest).
  void adjust_hero(HeroAdjustment adjust) {
    const std::lock_guard lock(heroes_mutex_);
    adjust_hero_ = std::move(adjust);
  }

  HttpStub game_api;
  HttpStub webhook;
  std::string cv_power_ups;
  std::string sd_power_ups;
  std::unique_ptr<PassingQuestBot> bot;
  support::CapturedOutput output;

 protected:
  [[nodiscard]] std::filesystem::path data_dir() const { return folder_ / "data"; }

  /// The current-quest address the game API shows for the hero: its quest core's quest.
  [[nodiscard]] virtual std::string current_quest(qel::Chain chain, std::uint64_t hero_id) const {
    auto& chain_node = chain == qel::Chain::Klaytn ? klaytn->node : qel_chain->node;
    const auto reply = chain_node.rpc(
        "eth_call", {{{"to", core(chain)},
                      {"data", call_data("getHeroQuest(uint256)", {eth::uint256(hero_id)})}},
                     "latest"});
    const auto quest =
        eth::abi::decode(eth::abi::parse_type("((uint256,uint256,uint8,uint256[],address,uint256,"
                                              "uint256,uint256,uint8,uint8,uint8))"),
                         eth::from_hex(reply.get<std::string>()))[0];
    if (quest[0].as_uint() == 0) return quest_address(0, 0, 0);
    return quest_address(static_cast<std::uint64_t>(quest[1].as_uint()),
                         static_cast<std::uint64_t>(quest[2].as_uint()),
                         static_cast<std::uint64_t>(quest[10].as_uint()));
  }

  /// Writes both realms' tables, with the extra contracts given for each.
  void write_realm_tables(
      const nlohmann::ordered_json& cv_extra = nlohmann::ordered_json::object(),
      const nlohmann::ordered_json& sd_extra = nlohmann::ordered_json::object()) const {
    nlohmann::ordered_json cv_contracts = {
        {"QuestCoreV3", cv_core}, {"PowerUps", cv_power_ups}, {"Hunts", ""}, {"Wanderer", ""}};
    cv_contracts.update(cv_extra);
    nlohmann::ordered_json sd_contracts = {
        {"QuestCoreV3", sd_core}, {"PowerUps", sd_power_ups}, {"Hunts", ""}, {"Wanderer", ""}};
    sd_contracts.update(sd_extra);
    write(data_dir() / "realms/cv.json",
          nlohmann::ordered_json{
              {"realm", "CV"}, {"tokens", cv_token_table()}, {"contracts", cv_contracts}}
              .dump());
    write(data_dir() / "realms/sd.json",
          nlohmann::ordered_json{
              {"realm", "SD"}, {"tokens", sd_token_table()}, {"contracts", sd_contracts}}
              .dump());
  }

 private:
  [[nodiscard]] nlohmann::ordered_json bot_settings() const {
    return {{"chains", data.settings().json("chains")},
            {"data_dir", data_dir().string()},
            {"game_api", {{"endpoint", game_api.url("")}, {"art_host", "http://art.test/"}}},
            {"timeouts", {{"game_api", 5}, {"rpc", 10}, {"webhook", 5}}}};
  }

  // The listed heroes, each with the current quest its chain's core holds for it, and the
  // listed pets of the realm the query names (all of them when it names none).
  StubReply answer_game_api(const RecordedRequest& request) {
    FirstAnswer first;
    HeroAdjustment adjust;
    nlohmann::ordered_json heroes = nlohmann::ordered_json::array();
    nlohmann::ordered_json pets = nlohmann::ordered_json::array();
    {
      const std::lock_guard lock(heroes_mutex_);
      first = answer_first_;
      adjust = adjust_hero_;
      heroes = heroes_;
      pets = pets_;
    }
    if (first) {
      if (auto reply = first(request)) return std::move(*reply);
    }
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    const std::string query = body.is_object() ? body.value("query", "") : "";
    const std::string realm_key = "currentRealm:\"";
    if (const auto at = query.find(realm_key); at != std::string::npos) {
      const auto start = at + realm_key.size();
      const auto realm = query.substr(start, query.find('"', start) - start);
      nlohmann::ordered_json kept = nlohmann::ordered_json::array();
      for (auto& pet : pets) {
        if (pet.value("currentRealm", realm) == realm) kept.push_back(std::move(pet));
      }
      pets = std::move(kept);
    }
    for (auto& hero : heroes) {
      const qel::Chain chain = qel::Chain::from_api_value(hero["network"].get<std::string>());
      hero["currentQuest"] = current_quest(chain, std::stoull(hero["id"].get<std::string>()));
      if (adjust) adjust(hero);
    }
    // A query of one hero by id gets that hero alone.
    nlohmann::ordered_json one_hero = nullptr;
    // Compiled once: compiling on several stub threads at once races in the standard
    // library's character tables.
    static const std::regex hero_query(R"(\{hero\(id:\s*\"?(\d+))");
    std::smatch asked;
    if (std::regex_search(query, asked, hero_query)) {
      for (const auto& hero : heroes) {
        if (hero["id"] == asked[1].str()) one_hero = hero;
      }
    }
    return StubReply::json(support::py::dumps({{"data",
                                                {{"heroes", heroes},
                                                 {"hero", one_hero},
                                                 {"pets", pets},
                                                 {"profiles", nlohmann::ordered_json::array()}}}}));
  }

  std::filesystem::path folder_;
  std::unique_ptr<support::ScopedSettings> settings_;
  mutable std::mutex heroes_mutex_;  // the game API's script: heroes, pets and the hooks
  std::vector<nlohmann::ordered_json> heroes_;
  std::vector<nlohmann::ordered_json> pets_;
  FirstAnswer answer_first_;
  HeroAdjustment adjust_hero_;
};

}  // namespace test
