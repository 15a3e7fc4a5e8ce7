#pragma once
/// The local world: two chains with the game's doubles, the stand-ins of the web service, the
/// game API, the webhook and the DEX price API, and the files the client starts with
/// (settings, data pack, account file, saved login), all under one folder.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game_api.hpp"
#include "outside_services.hpp"
#include "support/secret.hpp"
#include "support/settings.hpp"
#include "web_service.hpp"
#include "world_chain.hpp"
#include "world_heroes.hpp"

namespace world {

struct WorldOptions {
  /// Where the world's files go; a fresh folder under the temporary folder when empty.
  std::filesystem::path folder;
  /// How long a quest lasts on the quest cores, in seconds. The client offers a quest for
  /// completion 20 s after its end by its own clock, which the chain's time does not move, so
  /// the quest is made due by a short real duration rather than by advancing the chains.
  unsigned quest_seconds = 2;
  /// The configuration's interval of the client's passes, in seconds: long enough that the
  /// pass after the start finds the quest due.
  double pass_seconds = 40;
  /// The account file holds the wallet's plain key (the client seals it) instead of its
  /// sealed key.
  bool plain_key = false;
  /// The configuration asks for a void hunt of three more Crystalvale heroes, which the
  /// client starts in its first pass.
  bool hunt = false;
  /// The client's wallets (1 to 10), all in the account file and the configuration.
  std::size_t wallets = 1;
  /// 0: the demo's two rested fishers of the first wallet. Otherwise this many fishers in
  /// every wallet, short of stamina, so that a pass starts nothing (an idle pass).
  std::size_t heroes_per_wallet = 0;
  /// How the world's servers keep connections: as a provider does by default, so that the
  /// client's connection reuse shows as it would against one. A server's stop waits for its
  /// idle connections to time out, so a run whose client code runs in this process (the
  /// self-check) takes the test stubs' short default.
  test::StubConnections connections = test::StubConnections::provider_like();
};

class World {
 public:
  explicit World(WorldOptions options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_; }
  [[nodiscard]] std::filesystem::path settings_file() const { return folder_ / "settings.json"; }
  [[nodiscard]] std::filesystem::path data_dir() const { return folder_ / "data"; }
  /// The client's working folder, holding the account and CSV files.
  [[nodiscard]] std::filesystem::path run_dir() const { return folder_ / "run"; }
  /// The client's temporary-files folder (its TMPDIR), holding the saved login.
  [[nodiscard]] std::filesystem::path temp_dir() const { return folder_ / "tmp"; }
  [[nodiscard]] std::filesystem::path config_dir() const { return folder_ / "config"; }
  [[nodiscard]] std::filesystem::path account_file() const { return run_dir() / "bot_data.json"; }
  [[nodiscard]] std::filesystem::path rewards_file() const { return run_dir() / "rewards.csv"; }
  [[nodiscard]] std::filesystem::path profits_file() const { return run_dir() / "profits.csv"; }
  [[nodiscard]] std::filesystem::path saved_login_file() const;
  /// The wallet's own rewards CSV, as the client names it.
  [[nodiscard]] std::filesystem::path wallet_rewards_file() const;

  /// The environment the client runs with ("NAME=value"): the settings, its three files,
  /// the temporary and configuration folders, a plain PATH and no proxy.
  [[nodiscard]] std::vector<std::string> client_environment() const;

  /// The first wallet of the client.
  [[nodiscard]] const std::string& wallet() const noexcept;
  /// Every wallet of the client, in the configuration's order.
  [[nodiscard]] const std::vector<std::string>& wallets() const noexcept { return wallets_; }
  [[nodiscard]] const std::string& user() const noexcept { return user_; }
  [[nodiscard]] const support::Secret& password() const noexcept { return password_; }
  [[nodiscard]] const support::Secret& wallet_key() const noexcept { return wallet_key_; }
  [[nodiscard]] const support::Secret& saved_login_key() const noexcept { return saved_login_key_; }
  /// The key the RPC node addresses of the settings carry in their query, as a provider's do.
  [[nodiscard]] const support::Secret& node_api_key() const noexcept { return node_api_key_; }
  [[nodiscard]] const std::vector<WorldHero>& heroes() const noexcept { return heroes_; }
  [[nodiscard]] const WorldOptions& options() const noexcept { return options_; }

  [[nodiscard]] WorldChain& chain(Site site) { return site == Site::CV ? *cv_ : *sd_; }
  [[nodiscard]] WebService& service() { return *service_; }
  [[nodiscard]] GameApi& game_api() { return *game_api_; }
  [[nodiscard]] Webhook& webhook() { return *webhook_; }
  [[nodiscard]] DexApi& dex() { return *dex_; }

  /// The statuses of the quests of a realm's quest core, in id order (1 running, 2 done).
  [[nodiscard]] std::vector<int> quests(Site site);

  /// The settings and files, one line each, for a person who runs the client by hand.
  [[nodiscard]] std::string describe() const;

  /// A chain's node address as the settings give it to the client, API key included.
  [[nodiscard]] std::string keyed_node_url(const std::string& node) const;

 private:
  [[nodiscard]] nlohmann::ordered_json configuration() const;
  [[nodiscard]] nlohmann::ordered_json settings_tree() const;
  void write_client_files();

  WorldOptions options_;
  std::filesystem::path folder_;
  bool made_folder_ = false;
  std::string user_ = "wendrake-demo";
  std::vector<std::string> wallets_;
  support::Secret password_;
  support::Secret wallet_key_;
  support::Secret saved_login_key_;
  support::Secret node_api_key_;
  std::unique_ptr<WorldChain> cv_;
  std::unique_ptr<WorldChain> sd_;
  std::vector<WorldHero> heroes_;
  std::unique_ptr<Webhook> webhook_;
  std::unique_ptr<DexApi> dex_;
  std::unique_ptr<GameApi> game_api_;
  std::unique_ptr<WebService> service_;
  std::unique_ptr<support::ScopedSettings> settings_;
};

}  // namespace world
