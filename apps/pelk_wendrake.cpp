// pelk_wendrake: signs in to the PELK web service and runs the quest bot until its account
// file gives no wallets. `-v` prints the version, `-l` uses the local development service.

#include <fmt/format.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "bot/client/client_files.hpp"
#include "bot/client/command_line.hpp"
#include "bot/client/pelk_quest_bot.hpp"
#include "bot/client/program_exit.hpp"
#include "bot/client/saved_login.hpp"
#include "bot/client/standard_streams.hpp"
#include "bot/client/stop_on_signals.hpp"
#include "bot/client/version.hpp"
#include "bot/client/wendrake_service.hpp"
#include "market/pack_warning.hpp"
#include "support/console.hpp"
#include "support/fernet.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using namespace qel::client;

// Runs one session from settings to shutdown notice and returns the exit status: 0 when the bot
// returns normally, or the status carried by a ProgramExit.
int run_client(const CommandLine& command_line) {
  const auto& settings = support::settings();
  std::string base_url = service_base_url(settings, command_line.local_service);
  const ClientFiles files = client_files();
  // Gaps in the data pack are only logged; the start goes on.
  if (const auto gaps = qel::pack_warning(); !gaps.empty()) {
    support::Logger("QuestBot").warning("WARNING: {}", gaps);
  }

  const support::fernet::Cipher login_cipher(saved_login_key(settings, saved_login_key_path()));
  SavedLogin login =
      restore_or_ask_login(saved_login_path(), login_cipher, support::current_console());
  PelkQuestBot bot(PelkBotSetup{files.account_file, files.rewards_file, files.profits_file,
                                std::move(login.user), std::move(login.password),
                                std::string(client_version()), std::move(base_url),
                                saved_login_path()});
  // The inner block ends the life of the signal handler object before the notice is sent. The
  // object refers to bot, so it must also be gone before bot is destroyed.
  int status = 0;
  {
    const StopOnSignals signals([&bot] { bot.request_stop(); });
    // A ProgramExit is caught here so that the shutdown notice below still goes out. Any other
    // exception skips the notice and reaches main.
    try {
      bot.run();
    } catch (const ProgramExit& exit) {
      status = exit.status();
    }
  }
  bot.send_shutdown_notice();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // This comes first, before anything can be printed.
  open_missing_standard_streams();
  const CommandLine command_line = parse_command_line(argc, argv);
  if (command_line.print_version) {
    std::cout << version_line() << std::endl;
    return 0;
  }
  // A ProgramExit thrown outside bot.run, for example during login, arrives here and keeps its own
  // status; other standard exceptions are printed and give kStoppedStatus.
  try {
    return run_client(command_line);
  } catch (const ProgramExit& exit) {
    return exit.status();
  } catch (const std::exception& error) {
    support::err_line(fmt::format("pelk_wendrake stops: {}", error.what()));
    return kStoppedStatus;
  }
}
