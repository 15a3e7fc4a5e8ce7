#pragma once
/// The quest bot: in each wallet pass it reads the wallet's heroes and active quests, builds
/// its quest sets, marks busy heroes and their stamina, starts every ready set and completes
/// every quest that has ended, valuing and recording the rewards. Hero care, tavern sales,
/// hunts, duels and selling are steps of the pass that subclasses fill in.

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/framework/bot_core.hpp"
#include "bot/quest_bot/hero_state.hpp"
#include "bot/quest_bot/quest_config.hpp"
#include "bot/quest_bot/quest_selection.hpp"
#include "bot/quest_bot/sent_warnings.hpp"
#include "bot/quest_bot/tracked_quests.hpp"
#include "bot/quest_bot/wallet_pass.hpp"
#include "bot/quests/interface.hpp"
#include "bot/selling/sell_feature.hpp"
#include "bot/tavern/hero_auction.hpp"
#include "common/services/file_io.hpp"

namespace qel {

/// The heroes using the power-ups a quest result records, over the realms of the due quests.
struct PowerUpUsers {
  std::vector<eth::uint256> quick_study;
  std::vector<eth::uint256> rapid_renewal;
};

/// What the valuation of one completed quest needs besides its summary.
struct RewardContext {
  const quests::QuestKind* kind = nullptr;
  const quests::QuestInfo* quest = nullptr;
  Chain chain = Chain::Harmony;
  std::string wallet_label;
  std::optional<std::string> webhook;
  /// Null when the bot keeps no rewards file.
  CsvFileWriter* rewards_writer = nullptr;
  /// The wallet's records as read at the start of the pass.
  const std::vector<HeroRecord>* wallet_heroes = nullptr;
  const PowerUpUsers* power_ups = nullptr;
  /// Heroes whose experience re-read after the completion is at the level's maximum.
  std::vector<HeroId> xp_capped;
};

class QuestBot : public Bot {
 public:
  using QuestKind = quests::QuestKind;
  using QuestInfo = quests::QuestInfo;
  using QuestSummary = quests::QuestSummary;
  using HeroIds = std::vector<HeroId>;

  /// How long a start or a completion is checked through the game API, and how often.
  static constexpr double kVerifySeconds = 60.0;
  static constexpr double kVerifyStepSeconds = 5.0;

  /// The realm quest cores, in the order their active quests are read: Serendale's, then
  /// Crystalvale's.
  [[nodiscard]] static const std::array<const quests::QuestCore*, 2>& quest_cores();

  /// The bot named "QuestBot". Without a rewards file name the rewards are valued and logged
  /// but not recorded (no CSV rows, nothing handed to the reward hook).
  QuestBot(std::filesystem::path account_config_filename, std::filesystem::path bot_config_filename,
           std::optional<std::filesystem::path> rewards_filename,
           std::optional<std::filesystem::path> profits_filename,
           std::optional<std::string> bot_config_sheet_id = std::nullopt);

  /// The wallet's merged section of the bot as the quest bot's settings.
  [[nodiscard]] QuestBotConfig get_bot_config(std::string_view wallet_address) const;

  /// Once, and only after "Wendrake started!" went out: sends "Wendrake shutdown!" to the
  /// webhook of that first wallet pass. The program calls it on its shutdown paths.
  void send_shutdown_notice();
  /// Sends "Wendrake shutdown!" to the webhook.
  void _on_shutdown(const std::optional<std::string>& webhook);

  // ---- The steps of a wallet pass, in their order ----

  /// The pass's settings and heroes; none when the wallet has no heroes (nothing else runs).
  [[nodiscard]] std::optional<WalletPass> begin_wallet_pass(const std::string& wallet_address);
  /// Tracks the wallet's active quests of both cores and gives the busy sets by kind; clears
  /// every hero's action first.
  QuestSetMap lookup_active_quests(WalletPass& pass);
  /// Adds the configured training and gardening sets and the placed heroes to the pass's sets.
  void get_quest_sets(WalletPass& pass);
  /// The tracked quests that are due, with the kind their first hero's current quest names.
  [[nodiscard]] std::vector<DueQuest> find_completed_quests(WalletPass& pass);
  /// Marks each hero of a tracked quest busy with the kind of its own current quest.
  static void update_hero_current_quests(const TrackedQuests& tracked, HeroMap& heroes);
  /// Marks each hero in one of the wallet's void hunts busy with the hunt's kind.
  void update_heroes_for_hunts(WalletPass& pass);
  /// Each hero's stamina now: 0 while busy.
  static void calculate_current_stamina(HeroMap& heroes);
  /// Starts the ready sets of every kind.
  void start_quest_sets(WalletPass& pass);
  /// Completes the due quests.
  void complete_due_quests(WalletPass& pass);

  // ---- Operations of the steps ----

  /// The set's heroes that may quest with the kind: owned and on the kind's chain. Marks a
  /// hero listed in the tavern as for sale.
  [[nodiscard]] HeroIds get_quest_heroes(const QuestKind& kind, const QuestSetConfig& quest_set,
                                         HeroMap& heroes) const;
  /// Logs each hero's readiness; true when none is busy, short of the target or unknown.
  [[nodiscard]] bool check_hero_ready(std::int64_t target_stamina, const HeroIds& hero_ids,
                                      const HeroMap& heroes) const;
  /// Starts a quest of the kind with the heroes and tracks it; failures are logged.
  void start_quest(WalletPass& pass, const QuestKind& kind, std::int64_t target_stamina,
                   const HeroIds& hero_ids);
  /// Completes the quest, values and records its rewards and stops tracking it.
  void complete_quest(WalletPass& pass, const DueQuest& due, const PowerUpUsers& power_ups);

  /// What the game API must show for a check to pass.
  enum class QuestCheck { started, completed };
  /// Reads the heroes every 5 s for up to 60 s until the first hero's current quest is the
  /// kind (after a start) or none (after a completion); a stop request ends the wait. Gives
  /// whether it passed and the last records read.
  [[nodiscard]] std::pair<bool, std::vector<HeroRecord>> _verify_quest(const HeroIds& hero_ids,
                                                                       const QuestKind& kind,
                                                                       QuestCheck check);

  // ---- Tavern sales ----

  /// Lists the hero at the price and checks through the game API that it shows a sale price;
  /// every failure is logged and gives false.
  bool create_hero_sale(ChainData& chain_data, const HeroAuction& binding, const HeroMap& heroes,
                        HeroId hero_id, double price, const std::string& wallet_address);
  /// Takes the hero off sale and checks that the game API no longer shows a sale price;
  /// every failure is logged and gives false.
  bool cancel_hero_sale(ChainData& chain_data, const HeroAuction& binding, HeroId hero_id);

  // ---- Rewards ----

  /// Every result's rewards by token name and decoded amount, in place.
  void clean_rewards(QuestSummary& summary, Chain chain) const;
  /// Values the results, announces rare finds and records one row per hero.
  void _process_quest_rewards(QuestSummary& summary, const RewardContext& context);

  // ---- Warnings sent once ----

  /// Sends the text when it is not yet among the sent warnings.
  void send_once(std::string_view text, const std::optional<std::string>& webhook);
  /// Forgets the text: its condition cleared.
  void clear_warning(std::string_view text) { warnings.clear(text); }

  QuestSelection quest_selector;
  /// Per wallet, the quests tracked for completion; kept across passes.
  std::map<std::string, TrackedQuests> active_quests_by_address;
  /// Per wallet, the hero auctions tracked for sale; kept across passes.
  std::map<std::string, std::vector<eth::uint256>> active_auctions_by_address;
  /// Heroes whose level-up or meditation notice was already sent.
  std::vector<HeroId> outstanding_level_ids;
  const std::optional<std::filesystem::path> rewards_filename;
  const std::optional<std::filesystem::path> profits_filename;
  /// Per wallet, its rewards CSV; kept across passes.
  std::map<std::string, std::unique_ptr<CsvFileWriter>> rewards_writer;
  /// Selling, with the profits file and this bot.
  SellFeature sell_feature;
  SentWarnings warnings;
  /// The start notice went out and the shutdown notice is due at the end.
  bool atexit_registered = false;

 protected:
  /// Makes the rewards writer of each configured wallet that has none.
  void _run_loop_setup() override;
  /// One wallet pass.
  void _run_per_wallet_loop(const std::string& wallet_address) override;

  // ---- The pass's steps around the quests: hero care, sales, hunts and duels ----

  /// Tracks the wallet's hero auctions and reports those sold.
  virtual void lookup_active_auctions(WalletPass& pass);
  /// Marks meditating heroes busy.
  virtual void update_heroes_for_meditation(WalletPass& pass);
  /// Level-up marks and notices.
  virtual void check_xp(WalletPass& pass);
  /// Summoning cooldown notices.
  virtual void check_summoning_cooldowns(WalletPass& pass);
  /// Starts or completes levelling meditations.
  virtual void perform_meditations(WalletPass& pass);
  /// Drinks a stamina vial for a potting set's hero.
  virtual void apply_stam_pot(WalletPass& pass, const HeroIds& hero_ids);
  /// The set's heroes that are not being sold: a ready set's configured heroes leave the
  /// tavern, an idle set's free configured heroes are listed and stay out of it.
  [[nodiscard]] virtual HeroIds update_hero_sales(WalletPass& pass, HeroIds hero_ids, bool ready);
  /// Feeds the hungry pets of the heroes about to quest.
  virtual void feed_pets(WalletPass& pass, const HeroIds& hero_ids);
  /// Summons hero crystals from the configured pairs.
  virtual void create_hero_crystals(WalletPass& pass);
  /// Sells the inventory the settings name.
  virtual void check_for_inventory_to_sell(WalletPass& pass);
  /// Starts the configured hunts.
  virtual void check_for_hunts_to_start(WalletPass& pass);
  /// Fights the configured duels.
  virtual void check_duels(WalletPass& pass);

 private:
  /// "Wendrake started!" on the first wallet pass of the process.
  void announce_start(const std::optional<std::string>& webhook);
  /// The heroes of the sets the settings assign (training, gardening) on the chain.
  void add_configured_sets(WalletPass& pass, Chain chain);
  /// The sets-full notes of the heroes no set could take.
  void note_full_sets(WalletPass& pass, const std::vector<HeroRecord>& left_over);
  [[nodiscard]] PowerUpUsers read_power_up_users(const WalletPass& pass) const;
  [[nodiscard]] ChainData& chain_data_of(const WalletPass& pass, Chain chain);
  /// Reads the hero from the game API every 5 s for up to 60 s until it shows a sale price
  /// (listed) or none (not listed).
  [[nodiscard]] bool wait_for_sale_price(HeroId hero_id, bool listed);

  std::optional<std::string> shutdown_webhook_;
  bool shutdown_sent_ = false;
};

}  // namespace qel
