/*
 * Turns the traces a client run leaves behind into a verdict and a readable report. judge()
 * gathers facts from the chains, the web service, the rewards CSV and the client's output, and
 * adds a reason to the shortfall list where the run fell short; that list alone decides whether
 * the run passed. secret_shortfalls() searches the output and the files for secret values and
 * feeds its findings to judge(). summary_text() puts the facts from run_facts() ahead of a verdict
 * it is given, so judge() has to run first.
 */
#include "summary.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "client_run.hpp"
#include "support/ascii.hpp"
#include "world.hpp"

namespace world {
namespace {

using Json = nlohmann::ordered_json;

// Gives the lines without their endings and drops the empty ones; a file that cannot be opened
// gives none. Binary mode leaves the "\r" of a "\r\n" ending in place, and it is removed before
// the emptiness test, so that a line of only "\r" is dropped too.
std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The map hands out its entries sorted by name, so the text does not depend on the order of the
// requests: b once and a twice gives "a 2, b 1".
std::string counts_text(const std::map<std::string, std::size_t>& counts) {
  std::string text;
  for (const auto& [name, count] : counts) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", name, count);
  }
  return text.empty() ? "none" : text;
}

// Only 1 and 2 have a word; another value is shown as it is, so 3 reads "status 3".
std::string status_word(int status) {
  return status == 1 ? "running" : status == 2 ? "completed" : fmt::format("status {}", status);
}

// A client that did not start has no end to tell, so its error is returned first. Otherwise the
// parts are strung together: signal 15 half a second after the world's stop reads "ended by signal
// 15 0.50 s after SIGTERM".
std::string client_end(const ClientRun& run) {
  if (!run.started) return "did not start: " + run.start_error;
  std::string text = run.end_signal != 0 ? fmt::format("ended by signal {}", run.end_signal)
                                         : fmt::format("exited with status {}", run.exit_status);
  if (run.stopped_by_world) {
    text += run.killed ? " (SIGTERM, then killed)"
                       : fmt::format(" {:.2f} s after SIGTERM", run.stop_seconds);
  }
  if (run.timed_out) text += "; the world's time limit ran out";
  return text;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What must never show: each secret by the name a shortfall gives it (never its value), in
// lower case, as a hex key may be written in either case.
std::vector<std::pair<std::string, std::string>> secrets_of(const World& world) {
  std::vector<std::pair<std::string, std::string>> secrets;
  for (std::size_t i = 0; i < world.wallets().size(); ++i) {
    std::string key = client_account(i).private_key;
    // The prefix comes off so that a key written without it is found as well; a key written with
    // it still contains the bare digits.
    if (key.rfind("0x", 0) == 0) key.erase(0, 2);
    secrets.emplace_back(fmt::format("the private key of wallet {}", i + 1),
                         support::ascii_lower(key));
  }
  // These are lowered like the keys above because secret_shortfalls() lowers the text it searches:
  // a value left with a capital letter could never match.
  const std::pair<std::string, std::string> others[] = {
      {"the service password", support::ascii_lower(std::string(world.password().reveal()))},
      {"the wallet-key sealing key",
       support::ascii_lower(std::string(world.wallet_key().reveal()))},
      {"the saved-login sealing key",
       support::ascii_lower(std::string(world.saved_login_key().reveal()))},
      {"the RPC node's API key", support::ascii_lower(std::string(world.node_api_key().reveal()))}};
  secrets.insert(secrets.end(), std::begin(others), std::end(others));
  return secrets;
}

}  // namespace

// Meant for after the client's end, as it reads the chains, the service's records and the CSV as
// they stand at the call.
RunVerdict judge(World& world, const ClientRun& run) {
  RunVerdict verdict;
  for (const Site site : sites()) {
    for (const int status : world.quests(site)) {
      verdict.quest_started = true;
      // One completed quest on one site is enough, and a later running one does not undo it:
      // statuses 2 and then 1 leave both flags true.
      verdict.quest_completed = verdict.quest_completed || status == 2;
    }
  }
  // The first line is the header, so it takes two lines to prove one reward row. A missing file
  // gives no lines and counts as unwritten.
  verdict.reward_rows_written = file_lines(world.wallet_rewards_file()).size() >= 2;
  verdict.rewards_posted = !world.service().quest_results().empty();
  if (!run.started) verdict.shortfalls.push_back("the client did not start: " + run.start_error);
  if (!verdict.quest_started) verdict.shortfalls.push_back("no quest was started");
  // Without a started quest the reason above already covers this, so the completion is not listed
  // as a second one.
  if (verdict.quest_started && !verdict.quest_completed) {
    verdict.shortfalls.push_back("the quest was not completed");
  }
  if (!verdict.reward_rows_written) verdict.shortfalls.push_back("no reward row in the CSV");
  if (!verdict.rewards_posted) verdict.shortfalls.push_back("no quest results reached the service");
  // The hunt is recognised by this wording in the client's output alone, so the text here has to
  // stay the same as what the client prints. The flag is set for each run, but its absence counts
  // only when the options ask for a hunt.
  verdict.hunt_started = std::any_of(run.lines.begin(), run.lines.end(), [](const auto& line) {
    return line.find("Hunt Started, ID: ") != std::string::npos;
  });
  if (world.options().hunt && !verdict.hunt_started) {
    verdict.shortfalls.push_back("the configured hunt did not start");
  }
  const auto secrets = secret_shortfalls(world, run);
  // Taken from the secrets' own list, before it is merged with the other reasons.
  verdict.secrets_kept = secrets.empty();
  verdict.shortfalls.insert(verdict.shortfalls.end(), secrets.begin(), secrets.end());
  return verdict;
}

// The client's log shows no secret; its files (the account file, CSVs, the saved login, a
// key file of its own) hold none in the clear. The settings file holds the saved-login key
// and the node's API key by design.
std::vector<std::string> secret_shortfalls(const World& world, const ClientRun& run) {
  std::vector<std::string> shortfalls;
  const auto secrets = secrets_of(world);
  for (const auto& [name, value] : secrets) {
    for (const auto& line : run.lines) {
      if (support::ascii_lower(line).find(value) != std::string::npos) {
        shortfalls.push_back("the client's output shows " + name);
        // One hit per secret is enough, however many lines show it.
        break;
      }
    }
  }
  // The search goes down into subfolders. All three folders must exist, as the iterator's
  // constructor throws on a missing one.
  for (const auto& folder : {world.run_dir(), world.temp_dir(), world.config_dir()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string text = support::ascii_lower(file_text(entry.path()));
      for (const auto& [name, value] : secrets) {
        if (text.find(value) != std::string::npos) {
          // Names the file and the kind of secret but not the value, so the report itself does not
          // spread it.
          shortfalls.push_back(entry.path().filename().string() + " holds " + name +
                               " in the clear");
        }
      }
    }
  }
  return shortfalls;
}

std::string summary_text(World& world, const ClientRun& run, const RunVerdict& verdict) {
  std::ostringstream out;
  out << run_facts(world, run);
  if (verdict.ok()) {
    out << "Result: OK, a quest was started and completed, its reward row reached the CSV and "
           "the service, and no secret showed\n";
  } else {
    out << "Result: FAILED\n";
    for (const auto& reason : verdict.shortfalls) out << "  - " << reason << "\n";
  }
  return out.str();
}

std::string run_facts(World& world, const ClientRun& run) {
  std::ostringstream out;
  out << "== Summary ==\n";
  out << fmt::format("Client: {}; {} passes ended\n", client_end(run), run.passes);
  // The total is the sum of the user and system times, and the peak is turned from KiB into MiB:
  // 153600 becomes 150.0.
  out << fmt::format(
      "Client CPU time: {:.3f} s (user {:.3f} s, system {:.3f} s); peak memory "
      "{:.1f} MiB\n",
      run.user_seconds + run.system_seconds, run.user_seconds, run.system_seconds,
      static_cast<double>(run.peak_kib) / 1024.0);
  for (const Site site : sites()) {
    WorldChain& chain = world.chain(site);
    std::map<std::string, std::size_t> methods;
    // methods() is tallied by name, and the sum of the tallies below is the number of requests.
    for (const auto& method : chain.proxy().methods()) ++methods[method];
    std::size_t requests = 0;
    for (const auto& [method, count] : methods) requests += count;
    std::string quests;
    std::size_t id = 0;
    for (const int status : world.quests(site)) {
      // The number is the position in the site's list, counted from 1: statuses 2 and 1 read
      // "quest 1 completed, quest 2 running".
      quests += fmt::format("{}quest {} {}", quests.empty() ? "" : ", ", ++id, status_word(status));
    }
    out << fmt::format("{} ({}): {} transactions sent by the wallet; quests: {}\n", chain.name(),
                       plan(site).code, chain.sent_by(world.wallet()),
                       quests.empty() ? "none" : quests);
    out << fmt::format("  RPC requests: {} ({})\n", requests, counts_text(methods));
  }
  std::map<std::string, std::size_t> service_counts;
  // The service gives its counts as a list of pairs; copying them into a map gives the sorted form
  // that counts_text() takes.
  for (const auto& [kind, count] : world.service().requests_by_kind()) service_counts[kind] = count;
  out << fmt::format("Web service requests: {}\n", counts_text(service_counts));
  out << fmt::format("Game API posts: {} ({})\n", world.game_api().posts(),
                     counts_text(world.game_api().answered()));
  for (const auto& query : world.game_api().unanswered()) {
    // Cut to 200 bytes, so that a long query does not swamp the report.
    out << "  not answered: " << query.substr(0, 200) << "\n";
  }
  out << fmt::format("DEX price API queries: {}\n", world.dex().queries());
  const auto messages = world.webhook().messages();
  out << fmt::format("Webhook messages: {}\n", messages.size());
  for (const auto& message : messages) out << "  " << message << "\n";

  const auto rows = file_lines(world.wallet_rewards_file());
  // The empty case is kept apart because the size is unsigned: 0 - 1 would wrap round to a huge
  // count.
  out << fmt::format("Rewards CSV {}: {} rows after the header\n",
                     world.wallet_rewards_file().filename().string(),
                     rows.empty() ? 0 : rows.size() - 1);
  for (const auto& row : rows) out << "  " << row << "\n";
  const auto posts = world.service().quest_results();
  out << fmt::format("Quest results posted to the service: {}\n", posts.size());
  // Each post is a list that can hold several results, hence the two loops.
  for (const Json& list : posts) {
    for (const Json& result : list) {
      const auto value = [&](const char* key) {
        // A missing key shows as "-". A present one is dumped as JSON, so a text keeps its quotes
        // and a list its brackets.
        return result.contains(key) ? result[key].dump() : std::string("-");
      };
      out << fmt::format("  hero {} {}: rewards {}, xp {}, jewel yield {}\n", value("hero_id"),
                         value("quest_name"), value("rewards"), value("xp_earned"),
                         value("jewel_yield"));
    }
  }
  const auto errors = world.service().errors();
  out << fmt::format("Errors posted to the service: {}\n", errors.size());
  for (const auto& error : errors)
    out << fmt::format("  {}: {}\n", error.type, error.msg.substr(0, 300));
  return out.str();
}

}  // namespace world
