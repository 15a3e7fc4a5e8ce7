/*
 * Drives the running world through the client's own code and counts what fails. Each check is a
 * lambda that returns an empty text for success or the reason for failure, and the runner prints
 * the outcome and goes on to the next. The order of the checks matters: the sign-in opens the
 * session that the key, configuration and error checks use, and the quest started on the chain is
 * handed through a local optional to the check that completes it.
 */
#include "self_check.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "bot/client/pelk_client.hpp"
#include "bot/client/saved_login.hpp"
#include "bot/client/wendrake_service.hpp"
#include "bot/quest_bot/quest_selection.hpp"
#include "bot/quests/catalogue.hpp"
#include "bot/quests/v3.hpp"
#include "common/chain/addresses.hpp"
#include "common/services/webhook_sender.hpp"
#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "realms/data_pack.hpp"
#include "realms/realms.hpp"
#include "support/fernet.hpp"
#include "support/log.hpp"
#include "world.hpp"

namespace world {
namespace {

using namespace std::chrono_literals;

// An exception derived from std::exception becomes the failure text of its check, so one broken
// service does not keep the later checks from running.
class Checks {
 public:
  /// Runs one check: it throws or returns a text saying what is wrong, empty when all is well.
  void run(const std::string& what, const std::function<std::string()>& check) {
    std::string problem;
    try {
      problem = check();
    } catch (const std::exception& error) {
      problem = fmt::format("threw: {}", error.what());
    }
    if (problem.empty()) {
      // std::endl flushes, so the line is out before the next check, which may wait on the
      // network.
      std::cout << "ok: " << what << std::endl;
    } else {
      ++failed_;
      std::cout << "FAILED: " << what << ": " << problem << std::endl;
    }
  }
  [[nodiscard]] int failed() const noexcept { return failed_; }

 private:
  int failed_ = 0;
};

// Asks the game API for one hero by id. An empty text stands both for an answer that does not hold
// exactly one hero and for a "currentQuest" that is not a string.
std::string current_quest(std::uint64_t hero) {
  const auto heroes = qel::Realms::get_heroes_from_list({qel::gql::QueryId(hero)});
  if (heroes.size() != 1) return "";
  const auto& quest = heroes.front()->at("currentQuest");
  return quest.is_string() ? quest.get<std::string>() : "";
}

}  // namespace

// run() calls its lambda before it returns, so the checks can hold these locals by reference. A
// check added here must leave the chain and the session as the ones after it expect them.
int self_check(World& world) {
  Checks checks;
  // The world's service answers any path under /wendrake/config/ alike, so a made-up version of
  // forty zeros will do.
  const std::string version(40, '0');
  qel::client::WendrakeService service(world.service().base_url(), world.user(), world.password(),
                                       version, 10s);
  checks.run("the service signs in through its form with the CSRF cookie",
             [&]() -> std::string { return service.sign_in() ? "" : "sign-in refused"; });
  checks.run("the service hands out the wallet key", [&]() -> std::string {
    const auto key = service.fetch_wallet_key();
    // get_if gives null when the reply holds something other than the key; the refusal's text is
    // then the reason reported.
    const auto* secret = std::get_if<support::Secret>(&key);
    if (secret == nullptr) return "refused: " + std::get<qel::client::ServiceRefusal>(key).text;
    return *secret == world.wallet_key() ? "" : "another key";
  });
  checks.run("the service's configuration holds the wallet", [&]() -> std::string {
    const auto reply = service.fetch_configuration();
    const auto* config = std::get_if<qel::client::ServiceConfiguration>(&reply);
    if (config == nullptr) return "refused";
    if (config->paused) return "paused";
    return config->tree["wallets"].contains(world.wallet()) ? "" : config->tree.dump();
  });
  checks.run("the service records a posted error", [&]() -> std::string {
    if (!service.post_error("SelfCheck", "a trace text")) return "no reply";
    // The log is kept in order of arrival, so the error just posted is the last one. The user name
    // is not passed to post_error(), so comparing it also shows that the session fills in the name
    // it was built with.
    const auto errors = world.service().errors();
    return !errors.empty() && errors.back().type == "SelfCheck" &&
                   errors.back().user == world.user()
               ? ""
               : "not recorded";
  });

  checks.run(
      "the saved login opens with the settings' key and names the user", [&]() -> std::string {
        const auto key =
            qel::client::saved_login_key(support::settings(), world.config_dir() / "unused.key");
        const auto login =
            qel::client::read_saved_login(world.saved_login_file(), support::fernet::Cipher(key));
        // The three outcomes are told apart: no login read, a login of another user, and the right
        // user with another password.
        if (!login) return "no saved login";
        if (login->user != world.user()) return "another user";
        return login->password == world.password() ? "" : "another password";
      });
  // This goes through the client's own setup instead of the `service` session above, so it covers
  // the account file and the saved-login path together with the sign-in.
  checks.run("the client's start-up signs in and unseals the account file", [&]() -> std::string {
    qel::client::ClientSetup setup{world.account_file(),
                                   world.user(),
                                   world.password(),
                                   version,
                                   world.service().base_url(),
                                   world.saved_login_file(),
                                   10s};
    qel::client::PelkClient client(std::move(setup), support::Logger("LocalWorld"));
    const auto keys = client.load_wallets();
    // The size is tested first, as front() of an empty list is undefined.
    if (keys.wallets.size() != 1 || keys.wallets.front().address != world.wallet()) {
      return "not the world's wallet";
    }
    if (keys.wallets.front().private_key.reveal() != client_account().private_key) {
      return "another key";
    }
    const auto tree = client.load_configuration();
    return tree["wallets"].contains(world.wallet()) ? "" : "no wallet in the configuration";
  });

  // Has to run ahead of the quest start below, since each hero must still carry NO_QUEST here.
  // "profession" and "firstName" are not among the fields asked for, so the check also relies on
  // the summary query bringing them by itself.
  checks.run("the game API gives the wallet's two idle fishers", [&]() -> std::string {
    const auto heroes = qel::Realms::get_summarized_heroes_by_user(
        world.wallet(), {"currentQuest", "staminaFullAt"}, qel::Chain::QelChain, 15s);
    if (!heroes) return "the query failed";
    if (heroes->size() != 2) return fmt::format("{} heroes", heroes->size());
    for (const auto& hero : *heroes) {
      if (hero->at("profession").at(0) != "Fishing")
        return "profession " + hero->at("profession").dump();
      if (hero->at("currentQuest") != qel::QuestAddress::NO_QUEST) return "already questing";
      if (hero->at("firstName").get<std::string>().empty()) return "no name";
    }
    return "";
  });

  checks.run("the data pack's realm tables lack nothing", [&]() -> std::string {
    for (const auto& gap : qel::data_pack_gaps()) {
      // rfind() from position 0 tests for a prefix. Gaps in other folders of the pack are passed
      // over and do not fail the check.
      if (gap.file.rfind("realms/", 0) == 0 || gap.file.rfind("abi/", 0) == 0) {
        return fmt::format("{} lacks {} {}", gap.file, gap.missing, gap.what);
      }
    }
    return "";
  });
  // The calls cast to void are made only to see that they answer: their results are dropped, and
  // an exception from one of them is what fails the check.
  checks.run("every building of a wallet pass answers in both realms", [&]() -> std::string {
    for (const auto& member : qel::Realms::members()) {
      const auto& realm = member.realm;
      if (realm.get_gas_balance(world.wallet()) < 1.0)
        return "no gas in " + std::string(member.name);
      if (realm.wanderer().get_active_meditations(world.wallet()).first.empty()) {
        return "no meditation circle in " + std::string(member.name);
      }
      (void)realm.power_ups().get_heroes_using_powerup(world.wallet(),
                                                       qel::PowerUpInterface::PowerUp::QuickStudy);
    }
    // Only Crystalvale has void hunts; the pass reads them there alone.
    (void)qel::Realms::CV().hunts().get_hero_hunts(world.wallet());
    // These contexts carry an address and no key, which is enough to read an active quest; the one
    // built below for starting a quest also carries the private key.
    const qel::ChainData klaytn(qel::Chain::Klaytn, eth::Address::parse(world.wallet()));
    const qel::ChainData qel_chain(qel::Chain::QelChain, eth::Address::parse(world.wallet()));
    (void)qel::quests::SdQuestInterfaceV3::get().get_active_quest(klaytn);
    (void)qel::quests::CvQuestInterfaceV3::get().get_active_quest(qel_chain);
    // One circle in each of the two realms makes two addresses, and the single realm with hunts
    // makes one.
    if (qel::Realms::meditation_circle_addresses().size() != 2) return "meditation circles missing";
    if (qel::Realms::void_hunt_addresses().size() != 1) return "void hunts missing";
    return "";
  });

  const auto& account = client_account();
  // Kept outside the lambdas because the start and the completion both act through it.
  const qel::ChainData context(qel::Chain::QelChain, eth::Address::parse(account.address),
                               support::Secret(account.private_key), 2.0,
                               support::Logger("LocalWorld"), 30.0);
  const auto& fishing = qel::quests::QuestCatalogue::get("CvFishing");
  // Filled by the start check and read by the completion check. It stays empty when the start
  // throws or reads nothing back, and the completion then fails with a reason instead of
  // dereferencing it.
  std::optional<qel::quests::QuestInfo> started;
  checks.run("the quest core starts a fishing quest of both heroes", [&]() -> std::string {
    started = fishing.start(context, {eth::uint256(1001), eth::uint256(1002)}, 5);
    if (!started) return "no quest read back";
    return started->heroes.size() == 2 ? "" : "heroes missing";
  });
  checks.run("the game API reports the hero's current quest from the chain", [&]() -> std::string {
    const std::string quest = current_quest(1001);
    const auto* kind =
        qel::QuestSelection::get_by_current_quest_address(qel::Chain::QelChain, quest);
    // Compares pointers, so the look-up must return the very catalogue entry that `fishing` refers
    // to; an equal copy would fail the check.
    if (kind != &fishing) return "current quest " + quest;
    return "";
  });
  checks.run("the quest core completes it with the scripted rewards", [&]() -> std::string {
    if (!started) return "no quest started";
    const auto summary = fishing.complete(context, *started);
    if (!summary) return "no receipt";
    // One result is expected for each of the two heroes sent, and each must have brought
    // something.
    if (summary->results.size() != 2) return fmt::format("{} results", summary->results.size());
    for (const auto& result : summary->results) {
      if (result.rewards().empty()) return "a hero without rewards";
    }
    // Asked anew through the game API, which shows that the completion on the chain reaches the
    // API's answer for the hero.
    return current_quest(1001) == qel::QuestAddress::NO_QUEST ? "" : "still questing";
  });

  checks.run("the webhook records a message", [&]() -> std::string {
    qel::DiscordInterface::send_msg_to_channel(world.webhook().url(), "World self-check");
    // Read straight after the send, so the post must be finished by the time send_msg_to_channel()
    // returns.
    const auto messages = world.webhook().messages();
    return !messages.empty() && messages.back() == "World self-check" ? "" : "not recorded";
  });
  checks.run("the DEX price API prices Jewel", [&]() -> std::string {
    // The prices are refreshed first, so that get_price() has something from this world to read.
    qel::Dex::update();
    const auto price = qel::Dex::get_price(qel::DexEnum::CV, qel::Token::WJewel, qel::Token::USDC);
    if (!price) return "no price";
    // An exact comparison works here, as 0.25 is a power of two and has an exact binary form; a
    // price such as 0.1 would need a tolerance.
    return *price == 0.25 ? "" : fmt::format("{} USDC per Jewel", *price);
  });
  checks.run("the market refreshes from the world and prices the fish in Jewel and USD",
             [&]() -> std::string {
               // The rate must be the same 0.25 that the DEX check expects, while the fish's own
               // price only has to be present and above zero.
               const auto usd = qel::MarketData::get_usd_per_jewel();
               if (!usd || *usd != 0.25) return "USD per Jewel not 0.25";
               const auto fish = qel::MarketData::get_item_by_name("Shimmerskin");
               if (!fish) return "no Shimmerskin item";
               const auto jewel = fish->record(qel::MarketRealm::CV).trader.price.jewel;
               if (!jewel || *jewel <= 0) return "no trader price";
               return "";
             });
  // Stays last, so that the queries of all the checks above have been made by the time the
  // unanswered ones are listed.
  checks.run("the game API read every query it was sent", [&]() -> std::string {
    const auto unread = world.game_api().unanswered();
    return unread.empty() ? ""
                          : fmt::format("{} queries, the first: {}", unread.size(), unread.front());
  });
  return checks.failed();
}

}  // namespace world
