/*
 * Joins a REST client and a gateway client into one bot and sorts what the gateway delivers. A
 * READY event stores the bot's own id and starts the announcement, INTERACTION_CREATE goes to the
 * slash-command handler, MESSAGE_CREATE goes to the relay, and other event types are dropped.
 * Error mails fall back to standard error when no sender is configured.
 */
#include "discord/bots/alert_bot.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <utility>

#include "support/log.hpp"

namespace qel::discord::bots {

// rest_ reads config_, not the moved-from parameter, so config_ must stay declared before rest_ in
// the class.
AlertBot::AlertBot(AlertBotConfig config, support::Clock& clock)
    : config_(std::move(config)),
      clock_(clock),
      rest_(config_.endpoints.api_base, config_.token, config_.endpoints.timeout, clock) {
  gateway::GatewayConfig session;
  session.url = config_.endpoints.gateway_url;
  session.token = config_.token;
  // Without message_content Discord delivers other authors' server messages with empty content,
  // and the relay would have nothing to parse.
  session.intents = gateway::intents::default_intents | gateway::intents::message_content;
  session.ca_file = config_.endpoints.ca_file;
  session.timeout = config_.endpoints.timeout;
  gateway::GatewayHandlers handlers;
  handlers.on_ready = [this](const gateway::ReadyInfo& ready) { on_ready(ready); };
  handlers.on_event = [this](std::string_view type, const nlohmann::json& data) {
    on_event(type, data);
  };
  gateway_ =
      std::make_unique<gateway::GatewayClient>(std::move(session), std::move(handlers), clock);
  // The announcement keeps references to rest_ and *gateway_, so it is built after them and, as a
  // later member, destroyed before them.
  announcement_.emplace(rest_, *gateway_, clock, commands(), kAlertBotName);
}

AlertBot::~AlertBot() = default;

void AlertBot::run() { gateway_->run(); }

void AlertBot::stop() { gateway_->stop(); }

nlohmann::json AlertBot::commands() {
  return nlohmann::json::array({
      {{"name", "alert"}, {"description", "Start discord alerts."}, {"type", 1}},
      {{"name", "stop"}, {"description", "Stop discord alerts."}, {"type", 1}},
  });
}

void AlertBot::on_ready(const gateway::ReadyInfo& ready) {
  own_id_ = ready.user_id;
  announcement_->begin(ready);
}

void AlertBot::on_event(std::string_view type, const nlohmann::json& data) {
  if (type == "INTERACTION_CREATE") {
    on_command(data);
  } else if (type == "MESSAGE_CREATE") {
    on_message(data);
  }
}

// Asks Discord once per channel id; if that call throws, nothing is cached and the next message
// asks again.
std::string AlertBot::channel_name(const std::string& channel_id) {
  const auto found = channel_names_.find(channel_id);
  if (found != channel_names_.end()) return found->second;
  std::string name = rest_.channel_name(channel_id);
  channel_names_.emplace(channel_id, name);
  return name;
}

void AlertBot::mail(std::string_view subject, std::string_view body) const {
  if (!config_.send_mail) {
    support::err_line(fmt::format("E-mail to {}: {}\n{}", config_.mail_recipient, subject, body));
    return;
  }
  try {
    // Callers mail from inside their own catch blocks, so a failing sender is printed here and
    // does not replace the error being reported.
    config_.send_mail(subject, body, config_.mail_recipient);
  } catch (const std::exception& error) {
    support::err_trace(error);
  }
}

}  // namespace qel::discord::bots
