// The alert bot's relay: alert messages that the web service's webhook writes into the relay
// channel go to the named user by direct message, with the hero card, and are then deleted.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "discord/bots/alert_bot.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"

namespace qel::discord::bots {

std::string field_text(const nlohmann::json& data, const char* key) {
  // An absent field gives empty text, but a null one gives "null", and the number 42 gives "42".
  // Callers that must tell null apart, such as the webhook_id test in on_message, look at the JSON
  // itself.
  if (!data.is_object() || !data.contains(key)) return {};
  const auto& value = data[key];
  return value.is_string() ? value.get<std::string>() : value.dump();
}

namespace {

/// The recipient's id: a whole number, or a text of digits.
std::string recipient_id(const nlohmann::ordered_json& alert) {
  // Errors thrown here end up in relay's outer catch and are mailed, so a malformed alert does not
  // reach the gateway loop.
  if (!alert.contains("id")) throw support::KeyError("Alert message has no \"id\"");
  const auto& id = alert["id"];
  if (id.is_number_unsigned() || support::is_big_integer(id)) return support::integer_text(id);
  if (id.is_string()) return id.get<std::string>();
  throw support::ValueError("Alert message \"id\" is not a user id");
}

}  // namespace

// The tests on the message's own fields come first, because the channel name may cost a REST call.
// A message that parses is deleted after relay even if its delivery failed, since relay handles
// its own errors; the mail or the log is then what remains of it.
void AlertBot::on_message(const nlohmann::json& message) {
  const nlohmann::json no_author = nlohmann::json::object();
  // The empty object is a named local so that the reference can bind to either choice without a
  // copy and stays valid to the end of the method.
  const nlohmann::json& author = message.contains("author") ? message["author"] : no_author;
  if (field_text(author, "id") == own_id_) return;
  // Only the web service's webhook writes alerts: a person's message is never relayed.
  if (!message.contains("webhook_id") || message["webhook_id"].is_null()) return;
  const std::string channel_id = field_text(message, "channel_id");
  // The empty id is ruled out first, so it is neither looked up nor cached.
  if (channel_id.empty() || channel_name(channel_id) != config_.channel_name) return;

  nlohmann::ordered_json alert;
  try {
    alert = support::parse_json(field_text(message, "content"));
  } catch (const support::ValueError&) {
    return;  // not an alert: left alone
  }
  relay(alert, field_text(author, "username"));
  try {
    // The alert has been dealt with by now, so a failed deletion is only printed and the message
    // stays in the channel.
    rest_.delete_message(channel_id, field_text(message, "id"));
  } catch (const std::exception& error) {
    support::err_trace(error);
  }
}

// Failures have two outcomes: a recipient who refuses direct messages is only logged, while other
// exceptions are mailed under the webhook's name. An unknown user id is logged and ends the relay
// early.
void AlertBot::relay(const nlohmann::ordered_json& alert, const std::string& author) {
  try {
    // Content such as 42 is valid JSON and passes on_message's parse; it is refused here, mailed,
    // and then deleted by the caller.
    if (!alert.is_object()) throw support::ValueError("Alert message is not an object");
    const std::string id = recipient_id(alert);
    const auto user = rest_.get_user(id);
    if (!user) {
      support::out_line(fmt::format("User with ID '{}' not found", id));
      return;
    }
    support::out_line(fmt::format("{} {}", support::py::repr(alert), user->text()));
    if (!alert.contains("msg") || !alert["msg"].is_string()) {
      throw support::KeyError("Alert message has no \"msg\" text");
    }
    const std::string text = alert["msg"].get<std::string>();
    support::out_line(fmt::format("Sending user '{}' message: '{}'", user->text(), text));
    std::optional<Embed> card;
    if (config_.build_card && alert.contains("embed_data") && !alert["embed_data"].is_null()) {
      // The builder takes a plain json while the alert is an ordered_json, so the value is
      // converted by way of its text. The card is built before anything is sent: if the builder
      // throws, the user gets no message and the error is mailed.
      card = config_.build_card(nlohmann::json::parse(alert["embed_data"].dump()));
    }
    try {
      rest_.send_message(rest_.open_dm(user->id), text, card);
    } catch (const gateway::DiscordHttpError& error) {
      // The rethrow leaves the inner try only and is caught by the outer handler, which mails it.
      if (!error.forbidden()) throw;
      support::out_line(fmt::format("{} message forbidden for '{}/{}/{}'", kAlertBotName,
                                    user->name, user->id, user->discriminator));
      support::err_trace(error);
    }
  } catch (const std::exception& error) {
    mail(fmt::format("{} message handling exception for '{}'", kAlertBotName, author),
         support::trace_text(error));
  }
}

}  // namespace qel::discord::bots
