// The alert bot's slash commands: the web-service call, the private answer and the direct message.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "common/services/server_session.hpp"
#include "discord/bots/alert_bot.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel::discord::bots {
namespace {

constexpr std::chrono::seconds kFollowupLifetime{3};

/// The invoking user: a member's user in a server, the user itself in a direct message.
gateway::User invoking_user(const nlohmann::json& interaction) {
  const nlohmann::json* user = nullptr;
  if (interaction.contains("member") && interaction["member"].contains("user")) {
    user = &interaction["member"]["user"];
  } else if (interaction.contains("user")) {
    user = &interaction["user"];
  }
  // on_command resolves the user before its try block, so this error leaves the handler: with no
  // user there is nobody to name in a reply or to write to.
  if (user == nullptr) throw support::ValueError("Interaction names no user");
  return {field_text(*user, "id"), field_text(*user, "username"),
          field_text(*user, "discriminator")};
}

}  // namespace

// Signs in with a new session for each command. A refused sign-in and a missing reply both become
// exceptions, which on_command turns into a reply to the user and a mail.
std::string AlertBot::alert_service(std::string_view action, const gateway::User& user) {
  ServerSession session(config_.site_url, config_.user, config_.password);
  const ServerSessionScope scope(session);
  if (!scope.signed_in()) throw support::RuntimeError("The web service refused the sign-in");
  const auto reply = session.post(
      "alerts/bot", {{"action", std::string(action)}, {"id", user.id}, {"name", user.name}});
  if (!reply) throw support::ConnectionError("The web service did not answer alerts/bot");
  // An error status is the service's own answer: the user reads its text as it comes.
  return reply->body;
}

// Delivers the same text twice, as the interaction's answer and as a direct message. The web
// service is called first because both deliveries carry its result.
void AlertBot::on_command(const nlohmann::json& interaction) {
  const std::string name =
      interaction.contains("data") ? field_text(interaction["data"], "name") : std::string();
  if (name != "alert" && name != "stop") return;
  const bool start = name == "alert";
  const std::string_view action = start ? "start" : "stop";
  const gateway::User user = invoking_user(interaction);
  support::out_line(fmt::format("{}: {}", user.name, start ? "START ALERT" : "STOP ALERT"));

  std::string reply;
  try {
    reply = alert_service(action, user);
  } catch (const std::exception& error) {
    // The user gets an answer even when the service call fails, and the same text serves as the
    // mail's subject. A failed "stop" by ann gives "PELK Alert Bot stop command exception for
    // 'ann'", with the trace only in the mail.
    reply = fmt::format("{} {} command exception for '{}'", kAlertBotName, action, user.name);
    mail(reply, support::trace_text(error));
  }

  const std::string interaction_id = field_text(interaction, "id");
  const std::string token = field_text(interaction, "token");
  const std::string application_id = field_text(interaction, "application_id");
  // This comes before the direct message, so a refused message cannot cost the user the answer,
  // and a followup needs an interaction that has been answered.
  rest_.reply_to_interaction(interaction_id, token, reply, true);
  try {
    rest_.send_message(rest_.open_dm(user.id), reply);
  } catch (const gateway::DiscordHttpError& error) {
    // Only a forbidden status is taken as refused direct messages; other errors leave the handler.
    if (!error.forbidden()) throw;
    const std::string followup =
        rest_.send_followup(application_id, token, kDirectMessagesRefused, false);
    // The timer fires after on_command has returned, so the ids and the token are captured by
    // value. Scheduling also keeps the loop free during the three seconds, where a sleep would
    // hold it up.
    gateway_->schedule(kFollowupLifetime, [this, application_id, token, followup] {
      rest_.delete_followup(application_id, token, followup);
    });
  }
}

}  // namespace qel::discord::bots
