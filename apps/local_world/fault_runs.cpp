#include "fault_runs.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client_run.hpp"
#include "dying_node.hpp"
#include "rig/http_stub.hpp"
#include "summary.hpp"
#include "support/csv.hpp"
#include "world_pack.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An interval that lets the pass after a quest start find it due: the client offers a quest
// for completion 20 s after its end, and the quest lasts the world's few seconds.
constexpr double kCompletionPassSeconds = 30;
// The client's exit status -1, as the shell sees it.
constexpr int kRefusedExit = 255;
constexpr int kStoppedExit = 1;

// What a fault run found wrong; empty when the client did what it must.
class Findings {
 public:
  void need(bool ok, std::string why) {
    if (!ok) shortfalls_.push_back(std::move(why));
  }
  void add(const std::vector<std::string>& more) {
    shortfalls_.insert(shortfalls_.end(), more.begin(), more.end());
  }
  [[nodiscard]] const std::vector<std::string>& shortfalls() const noexcept { return shortfalls_; }

 private:
  std::vector<std::string> shortfalls_;
};

[[nodiscard]] bool holds(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const auto& line) { return line.find(text) != std::string::npos; });
}

[[nodiscard]] bool logged(const ClientRun& run, std::string_view text) {
  return holds(run.lines, text);
}

[[nodiscard]] std::size_t times_logged(const ClientRun& run, std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(run.lines.begin(), run.lines.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The rows of the wallet's rewards CSV after its header; none when there is no file.
[[nodiscard]] std::vector<support::csv::Row> reward_rows(const World& world) {
  if (!fs::exists(world.wallet_rewards_file())) return {};
  auto rows = support::csv::read_file(world.wallet_rewards_file());
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

[[nodiscard]] std::size_t service_requests(World& world, std::string_view kind) {
  for (const auto& [name, count] : world.service().requests_by_kind()) {
    if (name == kind) return count;
  }
  return 0;
}

[[nodiscard]] std::size_t all_service_requests(World& world) {
  std::size_t total = 0;
  for (const auto& entry : world.service().requests_by_kind()) total += entry.second;
  return total;
}

[[nodiscard]] std::size_t rpc_requests(World& world, std::string_view method) {
  const auto methods = world.chain(Site::CV).proxy().methods();
  return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), method));
}

[[nodiscard]] bool quest_completed(World& world) {
  const auto quests = world.quests(Site::CV);
  return !quests.empty() && quests.front() == 2;
}

// Rewrites the client's settings file (the world keeps its own settings in memory).
void edit_settings(const World& world, const std::function<void(Json&)>& edit) {
  Json settings;
  {
    std::ifstream in(world.settings_file(), std::ios::binary);
    settings = Json::parse(in);
  }
  edit(settings);
  std::ofstream out(world.settings_file(), std::ios::binary | std::ios::trunc);
  out << settings.dump(2) << "\n";
}

// Enough once the quest is completed and its results reached the service, or after `most`
// passes.
EnoughAfterPass until_completed(World& world, std::size_t most) {
  return [&world, most](std::size_t passes) {
    return (quest_completed(world) && !world.service().quest_results().empty()) || passes >= most;
  };
}

// For a run the client must end by itself, before any pass ends: should one end, the world
// stops the client there (and the run falls short).
EnoughAfterPass stop_at_first_pass_end() {
  return [](std::size_t) { return true; };
}

// A client that the world had to stop with SIGTERM and that then ended as asked.
void ended_on_request(Findings& findings, const ClientRun& run) {
  findings.need(run.stopped_by_world && !run.timed_out && !run.killed && run.exit_status == 0,
                "the client did not end cleanly on the world's SIGTERM once it had done its work");
}

// A client that ended by itself, soon, with the status given.
void ended_by_itself(Findings& findings, const ClientRun& run, int status) {
  findings.need(!run.stopped_by_world && run.end_signal == 0 && run.exit_status == status,
                fmt::format("the client should end by itself with status {}", status));
}

// The completed quest's rows (one per hero) reached the CSV.
bool rows_written(Findings& findings, const World& world) {
  const auto rows = reward_rows(world);
  const bool written =
      rows.size() == world.heroes().size() &&
      std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row.size() == 24; });
  findings.need(written, fmt::format("the rewards CSV should hold {} rows of 24 cells after its "
                                     "header, one per hero",
                                     world.heroes().size()));
  return written;
}

// Fault: the service answers 500 to the quest results post.
struct RewardsRefused {
  static void prepare(WorldOptions& options) { options.pass_seconds = kCompletionPassSeconds; }
  static void arrange(World& world) { world.service().set_quest_results_status(500); }
  static EnoughAfterPass enough(World& world) { return until_completed(world, 3); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    findings.need(quest_completed(world), "the quest was not completed");
    findings.need(logged(run, "Failed post quest rewards"),
                  "no \"Failed post quest rewards\" warning after the 500");
    findings.need(service_requests(world, "quest results") == 1,
                  "the quest results should be posted once, not retried");
    (void)rows_written(findings, world);
    ended_on_request(findings, run);
  }
};

// What the world had seen when a pass ended.
struct PassSeen {
  std::size_t game_api_posts = 0;
  std::uint64_t transactions = 0;
  std::size_t webhook_messages = 0;

  static PassSeen of(World& world) {
    return {world.game_api().posts(), world.chain(Site::CV).sent_by(world.wallet()),
            world.webhook().messages().size()};
  }
  bool operator==(const PassSeen&) const = default;
};

// The lines of the client's pass `number` (from 1): those after the end of the one before,
// up to its own end.
std::vector<std::string> pass_lines(const ClientRun& run, std::size_t number) {
  std::vector<std::string> lines;
  std::size_t ended = 0;
  for (const auto& line : run.lines) {
    if (ended + 1 == number) lines.push_back(line);
    if (line.find("### END LOOP ###") != std::string::npos && ++ended == number) break;
  }
  return lines;
}

// Fault: the configuration says "pause" for the second pass: nothing runs in it, and the
// third pass works again. (A pause in the very first pass would wait the 60 s that stand in
// while no configuration was read.)
struct Paused {
  static inline PassSeen before_pause;
  static inline PassSeen after_pause;

  static void prepare(WorldOptions& options) { options.pass_seconds = 3; }
  static void arrange(World&) {}
  static EnoughAfterPass enough(World& world) {
    return [&world](std::size_t passes) {
      if (passes == 1) {
        before_pause = PassSeen::of(world);
        world.service().set_pause(true);
      } else if (passes == 2) {
        after_pause = PassSeen::of(world);
        world.service().set_pause(false);
      }
      return passes >= 3;
    };
  }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    const auto paused = pass_lines(run, 2);
    findings.need(holds(paused, "PAUSED by User"),
                  "the paused pass did not log \"PAUSED by User\"");
    findings.need(times_logged(run, "PAUSED by User") == 1,
                  "\"PAUSED by User\" should show for the one paused pass only");
    findings.need(!holds(paused, "START INNER WALLET LOOP"), "a wallet ran in the paused pass");
    findings.need(after_pause == before_pause,
                  "the paused pass read heroes, sent a transaction or a webhook message");
    findings.need(holds(pass_lines(run, 3), "Found 2 heroes"),
                  "the pass after the pause did not run the wallet");
    findings.need(world.quests(Site::CV).size() == 1, "the first pass should start the quest");
    ended_on_request(findings, run);
  }
};

// Fault: the configuration reply carries an error text (and "pause" as well): the client ends
// with status -1 before any wallet runs.
struct ConfigError {
  static constexpr std::string_view kText = "This Wendrake build is retired, please update";
  static void prepare(WorldOptions&) {}
  static void arrange(World& world) {
    world.service().set_error(std::string(kText));
    world.service().set_pause(true);  // the error wins over the pause
  }
  static EnoughAfterPass enough(World&) { return stop_at_first_pass_end(); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    ended_by_itself(findings, run, kRefusedExit);
    findings.need(logged(run, kText), "the service's error text was not logged");
    findings.need(!logged(run, "PAUSED by User"), "the error reply was taken as a pause");
    findings.need(!logged(run, "START INNER WALLET LOOP"), "a wallet ran after the error reply");
    findings.need(world.game_api().posts() == 0, "heroes were read after the error reply");
    findings.need(service_requests(world, "configuration") == 1,
                  "the configuration should be asked for once");
    findings.need(fs::exists(fs::symlink_status(world.saved_login_file())),
                  "the saved login should stay: the error names no password");
  }
};

// Fault: the configuration lists 10^5 wallets that the account file does not hold ahead of the
// world's own (6 MB, as a mistaken or hostile service may send): read in linear time, the pass
// ends on the first one's KeyError, and the client answers the world's SIGTERM within a second.
struct HugeConfiguration {
  static constexpr std::size_t kUnknownWallets = 100000;
  static constexpr double kMostStopSeconds = 1.0;
  static void prepare(WorldOptions&) {}
  static void arrange(World& world) { world.service().add_unknown_wallets(kUnknownWallets); }
  static EnoughAfterPass enough(World&) { return stop_at_first_pass_end(); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    findings.need(run.passes == 1, "the pass should end on the configuration's error");
    findings.need(logged(run, fmt::format("KeyError: Wallet 0x{:040x} of the configuration is not "
                                          "loaded from the account file",
                                          1)),
                  "the first unknown wallet's KeyError was not processed");
    findings.need(world.game_api().posts() == 0, "heroes were read for a wallet not loaded");
    ended_on_request(findings, run);
    findings.need(run.stop_seconds >= 0 && run.stop_seconds <= kMostStopSeconds,
                  fmt::format("the client took {:.2f} s to end after SIGTERM, at most {} s",
                              run.stop_seconds, kMostStopSeconds));
  }
};

// Fault: QelChain's first RPC node stops when the quest start reaches it; the second node (the
// world's counting proxy) carries on.
struct NodeStops {
  static inline std::unique_ptr<DyingNode> node;
  static void prepare(WorldOptions& options) { options.pass_seconds = kCompletionPassSeconds; }
  static void arrange(World& world) {
    WorldChain& chain = world.chain(Site::CV);
    node = std::make_unique<DyingNode>(chain.node().port());
    const std::string first = world.keyed_node_url(node->url());
    const std::string second = world.keyed_node_url(chain.client_url());
    edit_settings(world, [&](Json& settings) {
      settings["chains"][std::string(plan(Site::CV).chain.name())]["rpc_nodes"] = {first, second};
    });
  }
  static EnoughAfterPass enough(World& world) { return until_completed(world, 4); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    findings.need(node->stopped(), "the quest start never reached the first node");
    const auto quests = world.quests(Site::CV);
    findings.need(quests.size() == 1, fmt::format("the chain should hold one quest, not {}: no "
                                                  "start may be sent twice",
                                                  quests.size()));
    findings.need(quest_completed(world), "the quest was not completed through the second node");
    findings.need(world.chain(Site::CV).sent_by(world.wallet()) == 2,
                  "the wallet should have sent two transactions (start, completion)");
    findings.need(rpc_requests(world, "eth_sendRawTransaction") == 1,
                  "only the completion should go through the second node");
    (void)rows_written(findings, world);
    ended_on_request(findings, run);
    node.reset();
  }
};

// Fault: the market cannot price anything (the DEX price API answers 500, the trader's
// contract is gone): the quest's row is still written and posted, its value cells empty.
struct ValuationFails {
  static inline std::unique_ptr<test::HttpStub> dex;
  static void prepare(WorldOptions& options) { options.pass_seconds = kCompletionPassSeconds; }
  static void arrange(World& world) {
    dex = std::make_unique<test::HttpStub>();
    dex->fallback([](const test::RecordedRequest&) {
      return test::StubReply::text("price service down", 500);
    });
    edit_settings(world,
                  [&](Json& settings) { settings["dex_price_api"]["base_url"] = dex->url(""); });
    // Code without the router's functions: every on-chain appraisal reverts.
    WorldChain& chain = world.chain(Site::CV);
    chain.copy_code(token_address(Site::CV, qel::Token::Gold),
                    contract_address(Site::CV, "Trader"));
  }
  static EnoughAfterPass enough(World& world) { return until_completed(world, 3); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    findings.need(quest_completed(world), "the quest was not completed");
    findings.need(logged(run, "Failed to value the rewards"),
                  "the failed valuation was not logged");
    if (rows_written(findings, world)) {
      for (const auto& row : reward_rows(world)) {
        // Cells: 6 skill, 8 rewards, 9-11 and 13-15 Jewel and USD figures, 22-23 stats.
        findings.need(row[8] != "{}" && !row[8].empty(), "a row lost the quest's rewards");
        findings.need(row[6] != "0.0" && !row[22].empty() && !row[23].empty(),
                      "a row lost the hero's skill or stats, which need no prices");
        const bool unvalued = row[9].empty() && row[10].empty() && row[11].empty() &&
                              row[13].empty() && row[14].empty() && row[15].empty();
        findings.need(unvalued, "a row's value cells should be empty");
      }
    }
    const auto posts = world.service().quest_results();
    findings.need(posts.size() == 1 && posts.front().size() == world.heroes().size(),
                  "the unvalued results should be posted once, one per hero");
    for (const auto& list : posts) {
      for (const Json& result : list) {
        findings.need(result.value("jewel_yield", Json()).is_null(),
                      "a posted result should carry no Jewel yield");
        findings.need(!result.value("rewards", Json::object()).empty(),
                      "a posted result lost the quest's rewards");
      }
    }
    ended_on_request(findings, run);
    dex.reset();
  }
};

// Fault: the saved-login file is a symbolic link (to a saved login that would work): the
// client refuses it and ends before it signs in.
struct SavedLoginLink {
  static fs::path target(const World& world) { return world.folder() / "elsewhere_login.txt"; }
  static inline std::string target_text;
  static void prepare(WorldOptions&) {}
  static void arrange(World& world) {
    fs::rename(world.saved_login_file(), target(world));
    fs::create_symlink(target(world), world.saved_login_file());
    std::ifstream in(target(world), std::ios::binary);
    target_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static EnoughAfterPass enough(World&) { return stop_at_first_pass_end(); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    ended_by_itself(findings, run, kStoppedExit);
    findings.need(logged(run, world.saved_login_file().string()),
                  "the client's message should name the saved-login file");
    findings.need(logged(run, "symbolic link"), "the client's message should say it is a link");
    findings.need(all_service_requests(world) == 0, "the client talked to the service");
    findings.need(fs::is_symlink(world.saved_login_file()), "the link was replaced");
    std::ifstream in(target(world), std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    findings.need(now == target_text, "the link's target was changed");
  }
};

// Fault: no saved login, and standard input ends at the prompt. `Input` is what the client's
// standard input holds.
template <ClientInput::Kind kInput>
struct InputEnds {
  static void prepare(WorldOptions&) {}
  static void arrange(World& world) { fs::remove(world.saved_login_file()); }
  static ClientInput input(const World& world) { return {kInput, world.user() + "\n"}; }
  static EnoughAfterPass enough(World&) { return stop_at_first_pass_end(); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    ended_by_itself(findings, run, kStoppedExit);
    findings.need(logged(run, "Enter PELK Credentials"), "the sign-in was not asked for");
    const std::string_view asked = kInput == ClientInput::Kind::text ? "Password" : "Username";
    findings.need(logged(run, fmt::format("Input ended while asking for \"{}\"", asked)),
                  fmt::format("the client should say that input ended at the {} prompt", asked));
    findings.need(!fs::exists(fs::symlink_status(world.saved_login_file())),
                  "a saved login was written without a password");
    findings.need(all_service_requests(world) == 0, "the client talked to the service");
  }
};

// Fault: the account file holds no usable key for the wallet, so the client asks for it at the
// start of the pass, and there is no standard input at all. The client must stop at once, not
// read the prompt's answer from whatever file or socket took descriptor 0.
struct KeyPromptWithoutInput {
  static constexpr std::string_view kNoKey = "not-a-key";
  static void prepare(WorldOptions&) {}
  static void arrange(World& world) {
    Json wallets = Json::object();
    wallets[world.wallet()] = kNoKey;
    std::ofstream(world.account_file(), std::ios::binary | std::ios::trunc)
        << Json{{"wallets", wallets}}.dump(2) << "\n";
  }
  static ClientInput input(const World&) { return {ClientInput::Kind::none, ""}; }
  static EnoughAfterPass enough(World&) { return stop_at_first_pass_end(); }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    ended_by_itself(findings, run, kStoppedExit);
    findings.need(logged(run, "Enter Private key for Wallet Address " + world.wallet()),
                  "the wallet's key was not asked for");
    findings.need(logged(run, "Input ended while asking for \"Private key\""),
                  "the client should say that input ended at the key prompt");
    std::ifstream in(world.account_file(), std::ios::binary);
    const Json file = Json::parse(in, nullptr, false);
    findings.need(file.is_object() && file["wallets"][world.wallet()] == kNoKey,
                  "the account file was changed");
    findings.need(world.game_api().posts() == 0, "the wallet's heroes were read without a key");
  }
};

// Fault: SIGTERM comes as a pass begins its wallet, with the heroes idle after their quest's
// completion (the pass would start them again): the pass ends there, no transaction follows,
// and the client ends with status 0 after its shutdown notice.
struct StopAsPassBegins {
  static constexpr std::string_view kWalletBegins = "=== START INNER WALLET LOOP ===";
  static constexpr std::size_t kMostPasses = 60;
  // What the world had seen when it sent the signal.
  static inline bool completed = false;
  static inline bool signalled = false;
  static inline std::size_t lines_before_signal = 0;
  static inline std::size_t cv_requests = 0;
  static inline std::size_t sd_requests = 0;
  static inline std::uint64_t sent_before_signal = 0;

  static void prepare(WorldOptions& options) { options.pass_seconds = 1; }
  static void arrange(World&) {}
  static EnoughAfterPass enough(World& world) {
    return [&world](std::size_t passes) {
      completed = completed || (quest_completed(world) && !world.service().quest_results().empty());
      return passes >= kMostPasses;
    };
  }
  static StopAtLine stop_at_line(World& world) {
    return [&world](const std::string& line) {
      ++lines_before_signal;
      if (!completed || line.find(kWalletBegins) == std::string::npos) return false;
      cv_requests = world.chain(Site::CV).proxy().methods().size();
      sd_requests = world.chain(Site::SD).proxy().methods().size();
      sent_before_signal = world.chain(Site::CV).sent_by(world.wallet());
      signalled = true;
      return true;
    };
  }
  [[nodiscard]] static std::size_t sent_since(World& world, Site site, std::size_t from) {
    const auto methods = world.chain(site).proxy().methods();
    return static_cast<std::size_t>(std::count(methods.begin() + static_cast<std::ptrdiff_t>(from),
                                               methods.end(), "eth_sendRawTransaction"));
  }
  static void judge(World& world, const ClientRun& run, Findings& findings) {
    findings.need(signalled,
                  "no pass began after the quest's completion, or the world did not "
                  "signal the client there");
    if (!signalled) return;
    findings.need(sent_since(world, Site::CV, cv_requests) == 0 &&
                      sent_since(world, Site::SD, sd_requests) == 0,
                  "the client sent a transaction after SIGTERM");
    findings.need(world.chain(Site::CV).sent_by(world.wallet()) == sent_before_signal,
                  "the wallet's transaction count grew after SIGTERM");
    findings.need(world.quests(Site::CV).size() == 1, "a quest was started after SIGTERM");
    const std::vector<std::string> after(
        run.lines.begin() + static_cast<std::ptrdiff_t>(lines_before_signal), run.lines.end());
    findings.need(!holds(after, "Starting "), "a quest start was logged after SIGTERM");
    findings.need(holds(after, "Stop requested: the pass ends before its next step"),
                  "the client did not say that the stop ended its pass");
    findings.need(!holds(after, "traceback") && !holds(after, "Traceback"),
                  "the stop was reported as an error");
    const auto messages = world.webhook().messages();
    findings.need(!messages.empty() && messages.back() == "Wendrake shutdown!",
                  "the shutdown notice was not the client's last webhook message");
    ended_on_request(findings, run);
  }
};

struct Fault {
  std::string name;
  std::string what;
  std::function<void(WorldOptions&)> prepare;
  std::function<void(World&)> arrange;
  std::function<ClientInput(const World&)> input;
  std::function<EnoughAfterPass(World&)> enough;
  std::function<void(World&, const ClientRun&, Findings&)> judge;
  /// None: the world stops the client only at the end of a pass.
  std::function<StopAtLine(World&)> stop_at_line;
};

template <class Kind>
Fault fault(std::string name, std::string what) {
  Fault made{std::move(name),
             std::move(what),
             &Kind::prepare,
             &Kind::arrange,
             [](const World&) { return ClientInput{}; },
             &Kind::enough,
             &Kind::judge,
             nullptr};
  if constexpr (requires(const World& world) { Kind::input(world); }) made.input = &Kind::input;
  if constexpr (requires(World & world) { Kind::stop_at_line(world); }) {
    made.stop_at_line = &Kind::stop_at_line;
  }
  return made;
}

const std::vector<Fault>& faults() {
  static const std::vector<Fault> all = {
      fault<RewardsRefused>("RewardsRefused",
                            "the service answers 500 to the quest results: a warning, the row "
                            "kept, no retry"),
      fault<Paused>("Paused",
                    "the first configuration says pause: no wallet runs in that pass, the next "
                    "one works"),
      fault<ConfigError>("ConfigError",
                         "the configuration carries an error text: status -1, no wallet runs"),
      fault<NodeStops>("NodeStops",
                       "QelChain's first RPC node stops at the quest start: the second node "
                       "carries on, no transaction twice"),
      fault<HugeConfiguration>("HugeConfiguration",
                               "the configuration lists 10^5 wallets nobody holds: the pass "
                               "ends on the KeyError, SIGTERM is answered within 1 s"),
      fault<ValuationFails>("ValuationFails",
                            "nothing can be priced: the row is written and posted unvalued"),
      fault<SavedLoginLink>("SavedLoginLink",
                            "the saved-login file is a symbolic link: refused, no sign-in"),
      fault<InputEnds<ClientInput::Kind::text>>(
          "InputEndsAtPassword",
          "no saved login, input ends after the user name: a clear stop, nothing saved"),
      fault<InputEnds<ClientInput::Kind::none>>(
          "NoStandardInput",
          "no saved login, no standard input at all: a clear stop, nothing saved"),
      fault<KeyPromptWithoutInput>(
          "KeyPromptWithoutInput",
          "the account file lacks the wallet's key, no standard input at all: a clear stop"),
      fault<StopAsPassBegins>("StopAsPassBegins",
                              "SIGTERM as a pass begins with idle heroes: no transaction "
                              "follows, status 0 after the shutdown notice"),
  };
  return all;
}

}  // namespace

std::vector<std::string> fault_names() {
  std::vector<std::string> names;
  for (const Fault& each : faults()) names.push_back(each.name);
  return names;
}

std::string fault_help() {
  std::string text;
  for (const Fault& each : faults()) text += fmt::format("    {:<20} {}\n", each.name, each.what);
  return text;
}

int run_fault(std::string_view name, const fs::path& client, WorldOptions options,
              std::chrono::seconds limit) {
  const auto found = std::find_if(faults().begin(), faults().end(),
                                  [&](const Fault& each) { return each.name == name; });
  if (found == faults().end()) {
    std::cerr << "unknown fault " << name << "; the faults are:\n" << fault_help();
    return 2;
  }
  const Fault& chosen = *found;
  chosen.prepare(options);
  std::cout << "Starting the local world for the fault " << chosen.name << ": " << chosen.what
            << std::endl;
  World world(std::move(options));
  chosen.arrange(world);
  std::cout << world.describe() << "== Client log ==" << std::endl;
  const auto run =
      run_client(client, world, world.folder() / "client.log", true, chosen.enough(world), limit,
                 chosen.input(world), chosen.stop_at_line ? chosen.stop_at_line(world) : nullptr);
  Findings findings;
  findings.need(run.started, "the client did not start: " + run.start_error);
  findings.need(!run.timed_out && !run.killed, "the client did not end within the time limit");
  chosen.judge(world, run, findings);
  findings.add(secret_shortfalls(world, run));
  std::cout << "\n" << run_facts(world, run);
  if (findings.shortfalls().empty()) {
    std::cout << "Result: OK, the client handled the fault " << chosen.name << std::endl;
    return 0;
  }
  std::cout << "Result: FAILED (" << chosen.name << ")\n";
  for (const auto& reason : findings.shortfalls()) std::cout << "  - " << reason << "\n";
  std::cout << std::flush;
  return 1;
}

}  // namespace world
