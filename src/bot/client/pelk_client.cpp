/*
 * Ties the web service, the account file and the console together for the quest bot. The
 * constructor must get through sign-in and then the key fetch, so a constructed client has the
 * cipher that load_wallets dereferences without a check. Failures take two routes: those that end
 * the client are logged and leave as ProgramExit, while failed posts of errors and quest results
 * are swallowed after a note, so that the bot's loop goes on.
 */
#include "bot/client/pelk_client.hpp"

#include <fmt/core.h>

#include "bot/client/program_exit.hpp"
#include "bot/client/saved_login.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"

namespace qel::client {
namespace {

// Takes the setup by reference and moves only the password out of it, so the constructor can still
// move the file paths afterwards. Without a time-out the service's own constructor default
// applies.
std::unique_ptr<WendrakeService> make_service(ClientSetup& setup) {
  if (setup.timeout) {
    return std::make_unique<WendrakeService>(setup.base_url, setup.user, std::move(setup.password),
                                             setup.version, *setup.timeout);
  }
  return std::make_unique<WendrakeService>(setup.base_url, setup.user, std::move(setup.password),
                                           setup.version);
}

}  // namespace

// service_ is declared first and so is built first, while `setup` is still whole. Sign-in comes
// before the key request, and each step is left through ProgramExit when it fails, so later steps
// can rely on the earlier ones.
PelkClient::PelkClient(ClientSetup setup, support::Logger logger, support::Console* console)
    : service_(make_service(setup)),
      account_file_(std::move(setup.account_file)),
      saved_login_file_(std::move(setup.saved_login_file)),
      logger_(std::move(logger)),
      console_(console) {
  const std::string service_name = support::http::redact_url(service_->base_url());
  bool signed_in = false;
  try {
    signed_in = service_->sign_in();
  } catch (const std::exception& error) {
    stop(kServiceRefusedStatus,
         fmt::format("The service at {} cannot be reached: {}", service_name, error.what()));
  }
  if (!signed_in) {
    stop(
        kServiceRefusedStatus,
        fmt::format(
            "The service at {} refused the sign-in of user '{}'; if the password changed, delete {} and start again",
            service_name, user(), saved_login_file_.string()));
  }

  // Declared outside the try block because it is read after it; stop() does not return, so an
  // answer is present from there on.
  std::variant<support::Secret, ServiceRefusal> answer;
  try {
    answer = service_->fetch_wallet_key();
  } catch (const std::exception& error) {
    stop(kServiceRefusedStatus, fmt::format("The wallet key could not be fetched from {}: {}",
                                            service_name, error.what()));
  }
  if (const auto* refusal = std::get_if<ServiceRefusal>(&answer)) {
    if (refusal->names_password()) {
      try {
        // A login file that cannot be deleted is only worth a warning: the service's refusal must
        // still be what ends the program.
        forget_saved_login(saved_login_file_);
      } catch (const support::IoError& error) {
        logger_.warning("{}", error.what());
      }
    }
    logger_.info("{}", refusal->text);
    // Thrown directly and not through stop(), which would log the same text again as an error.
    throw ProgramExit(kServiceRefusedStatus, refusal->text);
  }
  try {
    wallet_cipher_ = std::make_unique<support::fernet::Cipher>(std::get<support::Secret>(answer));
  } catch (const support::fernet::InvalidKey&) {
    stop(kServiceRefusedStatus,
         fmt::format("The wallet key from {} is not a Fernet key", service_name));
  }
}

PelkClient::~PelkClient() = default;

// Logs before throwing, so the reason is in the log whatever the catcher does with the exception.
void PelkClient::stop(int status, const std::string& reason) const {
  logger_.error("{}", reason);
  throw ProgramExit(status, reason);
}

// Looked up at each call, so without a console of its own the client uses whichever one is current
// at that moment.
support::Console& PelkClient::console() const {
  return console_ != nullptr ? *console_ : support::current_console();
}

AccountKeys PelkClient::load_wallets(const WriteFunction& write) {
  try {
    return load_account_file(account_file_, *wallet_cipher_, console(), logger_, write);
  } catch (const support::EndOfInput& error) {
    // Only the end of input is turned into a program exit; IoError and ValueError from the account
    // file go on to the caller.
    stop(
        kStoppedStatus,
        fmt::format(
            "{}; the client stops: it needs a console to ask for a wallet's private key (or the key written into {})",
            error.what(), account_file_.string()));
  }
}

nlohmann::ordered_json PelkClient::load_configuration() {
  auto answer = service_->fetch_configuration();
  if (const auto* refusal = std::get_if<ServiceRefusal>(&answer)) {
    logger_.info("{}", refusal->text);
    throw ProgramExit(kServiceRefusedStatus, refusal->text);
  }
  auto& configuration = std::get<ServiceConfiguration>(answer);
  // Checked before the log line, so a paused pass does not claim a reload.
  if (configuration.paused) throw support::RuntimePaused("The service paused the client");
  // Only scheme, host and port: a service address may carry a key in its path or query.
  logger_.info("Reloaded bot configuration from url: {}",
               support::http::redact_url(service_->base_url()));
  // The tree is a member of the variant's content, so without the explicit move it would be
  // copied.
  return std::move(configuration.tree);
}

std::string PelkClient::logged_error_text(std::optional<std::string_view> trace_text) const {
  std::string text = "User '" + user() + "'";
  if (trace_text) text += " traceback:\n" + std::string(*trace_text);
  return text;
}

void PelkClient::report_error(const std::exception& error,
                              std::optional<std::string_view> trace_text) {
  // Runs while another error is being dealt with, so a failed post must not throw a second one out
  // of here.
  try {
    (void)service_->post_error(support::error_kind(error), trace_text.value_or(""));
  } catch (const std::exception& post_error) {
    support::err_line("Posting an error to the service failed:");
    support::err_trace(post_error);
  }
}

bool PelkClient::post_quest_results(std::span<const quests::QuestResult> results) {
  try {
    // A refusal comes back as false and a broken connection as an exception; both end in the same
    // warning and a false result.
    if (service_->post_quest_results(results)) return true;
    logger_.warning("Failed post quest rewards");
  } catch (const std::exception& error) {
    logger_.warning("Failed post quest rewards");
    support::err_trace(error);
  }
  return false;
}

}  // namespace qel::client
