#include "world.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>
#include <unistd.h>

#include "bot/client/client_files.hpp"
#include "bot/client/saved_login.hpp"
#include "common/chain/blockchain.hpp"
#include "market/dex/dex.hpp"
#include "support/fernet.hpp"
#include "world_contracts.hpp"
#include "world_pack.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// mkdtemp overwrites the six X's in the buffer it is given, so the pattern is a mutable string
// and, after the call, holds the path of the new folder.
fs::path fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "pelk_world_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a world folder");
  return pattern;
}

void write_file(const fs::path& path, const std::string& text) {
  // The one test covers a failed open as well as a failed insertion, since writing to a stream
  // that did not open leaves it in a failed state.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!(out << text)) throw std::runtime_error("cannot write " + path.string());
}

// A random text that needs no escaping in a URL.
support::Secret url_safe_token() {
  // A Fernet key is 32 bytes in URL-safe base64: 44 characters, the last a padding '='. Without
  // the padding, 43 characters of letters, digits, '-' and '_' are left.
  std::string text(support::fernet::generate_key().reveal());
  while (!text.empty() && text.back() == '=') text.pop_back();
  return support::Secret(std::move(text));
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

World::World(WorldOptions options)
    : options_(std::move(options)),
      password_(support::fernet::generate_key()),
      wallet_key_(support::fernet::generate_key()),
      saved_login_key_(support::fernet::generate_key()),
      node_api_key_(url_safe_token()) {
  // This runs before anything is created on disk or started. The lower bound is also what lets
  // wallet() take the front of the list unchecked.
  if (options_.wallets < 1 || options_.wallets > kMostClientWallets) {
    throw std::invalid_argument("the world holds 1 to 10 client wallets");
  }
  // Position i here is the index given to client_account(), and write_client_files() relies on
  // that to pair each address with its private key.
  for (std::size_t i = 0; i < options_.wallets; ++i) wallets_.push_back(client_account(i).address);
  // Remembers who owns the folder: the destructor deletes one made here and leaves a folder named
  // by the caller in place.
  made_folder_ = options_.folder.empty();
  // The path is made absolute because it goes into the settings and the environment of a client
  // that may run in another working directory.
  folder_ = made_folder_ ? fresh_folder() : fs::absolute(options_.folder);
  for (const fs::path& dir : {folder_, run_dir(), temp_dir(), config_dir()}) {
    fs::create_directories(dir);
  }
  // The saved login is written here, so the mode is replaced outright, whatever the umask or an
  // earlier run left.
  fs::permissions(temp_dir(), fs::perms::owner_all, fs::perm_options::replace);
  write_data_pack(data_dir());

  cv_ = std::make_unique<WorldChain>("QelChain", plan(Site::CV).chain.chain_id(),
                                     options_.connections);
  sd_ =
      std::make_unique<WorldChain>("Klaytn", plan(Site::SD).chain.chain_id(), options_.connections);
  heroes_ = options_.heroes_per_wallet == 0
                ? demo_heroes(wallet(), unix_now())
                : tired_heroes(wallets_, options_.heroes_per_wallet, unix_now());
  // Placing comes before pricing and scripting, which send transactions to the placed contracts. A
  // transaction to an address without code succeeds and does nothing, so a wrong order would not
  // show as an error here.
  for (const Site site : sites()) {
    for (const auto& address : wallets_) chain(site).fund(address);
    place_realm(chain(site), site, options_.quest_seconds);
    price_realm(chain(site), site);
    script_quest_rewards(chain(site), site, heroes_);
  }
  // Hunters join after the quest rewards are scripted: they never quest.
  if (options_.hunt) {
    // These heroes belong to the first wallet and must be in the list before the game API is built
    // from it below.
    const auto hunters = hunting_heroes(client_account().address, unix_now());
    heroes_.insert(heroes_.end(), hunters.begin(), hunters.end());
  }

  // The webhook has to exist before configuration() is called for the web service, because the
  // configuration contains its URL.
  webhook_ = std::make_unique<Webhook>(options_.connections);
  dex_ = std::make_unique<DexApi>(options_.connections);
  // The callback asks the chain at the moment of the call, so a quest the client has just started
  // is seen. It holds a bare `this`, which stays valid because the world cannot be copied and the
  // chains, declared earlier, outlive the API.
  game_api_ = std::make_unique<GameApi>(
      heroes_, "Wendrake Demo",
      [this](const WorldHero& hero) {
        return current_quest_address(chain(hero.site), hero.site, hero.id);
      },
      options_.connections);
  service_ = std::make_unique<WebService>(user_, password_, wallet_key_, configuration(),
                                          options_.connections);

  // The file contains the node API key and the saved login key in clear text, hence the owner-only
  // mode that follows. settings_tree() needs all the servers, so this cannot move further up.
  write_file(settings_file(), settings_tree().dump(2) + "\n");
  fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  // This process reads the same settings: the DEX stand-in prices the pack's pairs, and the
  // self-check talks to the stand-ins with the client's own code.
  settings_ = std::make_unique<support::ScopedSettings>(
      support::Settings(settings_tree(), settings_file().string()));
  // The nodes and the DEX tables are loaded once the scoped settings are in force, so that they
  // come from this world.
  qel::Blockchain::nodes().load(settings_->get());
  qel::Dex::reload();
  write_client_files();
}

World::~World() {
  // The process drops this world's settings before the folder they point to disappears.
  settings_.reset();
  // Setting the variable to anything, even to an empty text, keeps the folder, since just its
  // presence is tested.
  if (made_folder_ && std::getenv("PELK_WORLD_KEEP") == nullptr) {
    // The error_code overload keeps a failed deletion from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

const std::string& World::wallet() const noexcept { return wallets_.front(); }

// The wallets become an object keyed by address; the ordered JSON type keeps them in the order of
// wallets_. The result is built from current members at each call, so it needs webhook_ to be set.
Json World::configuration() const {
  Json wallets = Json::object();
  for (const auto& address : wallets_) wallets[address] = Json::object();
  Json tree{
      {"wallets", wallets},
      {"QuestBot",
       {{"discord_webhook_url", webhook_->url()}, {"realms", {"CV"}}, {"transaction_delay", 0.0}}},
      // The local chains' base fee sinks towards nothing as the world's set-up mines
      // blocks; a gwei over it keeps every price clear of the next block's fee.
      {"gas", {{"max_gwei", {{"CV", 1000}, {"SD", 1000}}}, {"amount_over_market", 1.0}}},
      {"chain_tx_timeout", 30.0},
      {"sleep", options_.pass_seconds}};
  if (options_.hunt) {
    tree["QuestBot"]["hunts"] = {
        {{"hunt", 1}, {"realm", "CV"}, {"back", 1101}, {"middle", 1102}, {"front", 1103}}};
  }
  return tree;
}

Json World::settings_tree() const {
  Json chains = Json::object();
  for (const Site site : sites()) {
    // chain() is not a const method, so this one picks the member directly.
    const std::string node = keyed_node_url((site == Site::CV ? cv_ : sd_)->client_url());
    chains[std::string(plan(site).chain.name())] = {{"rpc_nodes", {node}},
                                                    {"archival_nodes", {node}}};
  }
  return Json{
      {"chains", chains},
      {"service", {{"local_url", service_->base_url()}}},
      {"game_api",
       {{"endpoint", game_api_->endpoint()}, {"art_host", webhook_->api_base() + "/art/"}}},
      {"dex_price_api",
       {{"base_url", dex_->base_url()}, {"pair_page_host", dex_->base_url() + "/pairs"}}},
      {"discord", {{"api_base", webhook_->api_base()}}},
      {"timeouts",
       {{"rpc", 15}, {"web_service", 15}, {"game_api", 15}, {"webhook", 5}, {"dex_price", 5}}},
      {"data_dir", data_dir().string()},
      {"keys", {{"saved_login", std::string(saved_login_key_.reveal())}}}};
}

// The key is appended unescaped, which works because url_safe_token() leaves no reserved
// characters. The node address must not have a query of its own.
std::string World::keyed_node_url(const std::string& node) const {
  return node + "?api_key=" + std::string(node_api_key_.reveal());
}

// The client's own path function is given a lookup that answers TMPDIR alone, with the same folder
// that client_environment() passes on. The TMPDIR of this process is not what the lookup returns.
fs::path World::saved_login_file() const {
  return qel::client::saved_login_path([this](std::string_view name) -> std::optional<std::string> {
    if (name == "TMPDIR") return temp_dir().string();
    return std::nullopt;
  });
}

fs::path World::wallet_rewards_file() const {
  return qel::client::wallet_file_name(rewards_file(), wallet());
}

void World::write_client_files() {
  Json wallets = Json::object();
  for (std::size_t i = 0; i < wallets_.size(); ++i) {
    const auto& key = client_account(i).private_key;
    // The sealed form uses the key that the web service was constructed with, so the two must stay
    // the same member.
    wallets[wallets_[i]] =
        options_.plain_key ? key : support::fernet::Cipher(wallet_key_).seal(std::string_view(key));
  }
  write_file(account_file(), Json{{"wallets", wallets}}.dump(2) + "\n");
  fs::permissions(account_file(), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  // The login is sealed with the key that the settings carry under keys.saved_login, which is
  // where the client can get it to open the file.
  qel::client::write_saved_login(saved_login_file(), {user_, password_},
                                 support::fernet::Cipher(saved_login_key_));
}

// HOME and the configuration folder point into the world, which keeps the client off the files of
// the user who runs it. The proxy exception appears in both spellings because programs differ in
// which one they read.
std::vector<std::string> World::client_environment() const {
  return {"PELK_SETTINGS=" + settings_file().string(),
          "BOT_DATA_FILE=" + account_file().string(),
          "BOT_REWARD_FILE=" + rewards_file().string(),
          "BOT_PROFIT_FILE=" + profits_file().string(),
          "TMPDIR=" + temp_dir().string(),
          "XDG_CONFIG_HOME=" + config_dir().string(),
          "HOME=" + folder_.string(),
          "PATH=/usr/local/bin:/usr/bin:/bin",
          "LANG=C.UTF-8",
          "no_proxy=127.0.0.1,localhost",
          "NO_PROXY=127.0.0.1,localhost"};
}

// Walks the ids from 1 until the core has no quest under the next one, so the status of quest n is
// at index n - 1 and a realm without quests gives an empty list. Each step is a separate call to
// the node.
std::vector<int> World::quests(Site site) {
  std::vector<int> statuses;
  for (std::uint64_t id = 1;; ++id) {
    const auto status = quest_status(chain(site), site, id);
    if (!status) return statuses;
    statuses.push_back(*status);
  }
}

std::string World::describe() const {
  std::string text = fmt::format("World folder: {}\n", folder_.string());
  text += fmt::format("  settings (PELK_SETTINGS): {}\n", settings_file().string());
  text += fmt::format("  data pack (data_dir): {}\n", data_dir().string());
  text += fmt::format("  account file (BOT_DATA_FILE): {}\n", account_file().string());
  text += fmt::format("  rewards file (BOT_REWARD_FILE): {}\n", rewards_file().string());
  text += fmt::format("  profits file (BOT_PROFIT_FILE): {}\n", profits_file().string());
  text += fmt::format("  saved login (in TMPDIR): {}\n", saved_login_file().string());
  text += fmt::format("  working folder: {}\n", run_dir().string());
  text += fmt::format("  wallet: {}\n", wallet());
  // The node addresses are printed without their API key; the keyed form is in the settings file.
  text += fmt::format("  QelChain node: {}\n", cv_->client_url());
  text += fmt::format("  Klaytn node: {}\n", sd_->client_url());
  text += fmt::format("  web service: {}\n", service_->base_url());
  text += fmt::format("  game API: {}/graphql\n", game_api_->endpoint());
  text += fmt::format("  DEX price API: {}\n", dex_->base_url());
  text += fmt::format("  webhook: {}\n", webhook_->url());
  return text;
}

}  // namespace world
