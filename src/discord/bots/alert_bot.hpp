#pragma once
/// The alert bot: the "alert" and "stop" slash commands that switch a user's hero alerts on
/// and off at the web service, and the relay of alert messages from its channel to users.

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "discord/bots/bot_seams.hpp"
#include "discord/bots/bot_start.hpp"
#include "discord/gateway/discord_settings.hpp"
#include "discord/gateway/gateway_client.hpp"
#include "discord/gateway/rest_client.hpp"
#include "support/clock.hpp"
#include "support/secret.hpp"

namespace qel::discord::bots {

inline constexpr std::string_view kAlertBotName = "PELK Alert Bot";
inline constexpr std::string_view kDirectMessagesRefused =
    "Bot reply failed, please Allow Direct Messages from server members to interact with this bot! If already allowed, please try again.";

/// A field of a gateway event as text: a string as it is, any other value as JSON, nothing
/// when the event is not an object or lacks the field.
[[nodiscard]] std::string field_text(const nlohmann::json& data, const char* key);

struct AlertBotConfig {
  support::Secret token;
  std::string channel_name;  ///< the channel whose webhook messages are relayed
  std::string site_url;      ///< the web service, ending in "/"
  std::string user;
  support::Secret password;
  std::string mail_recipient;  ///< where error e-mails go
  CardBuilder build_card;
  MailSender send_mail;
  gateway::DiscordEndpoints endpoints;
};

class AlertBot {
 public:
  explicit AlertBot(AlertBotConfig config, support::Clock& clock = support::current_clock());
  ~AlertBot();
  AlertBot(const AlertBot&) = delete;
  AlertBot& operator=(const AlertBot&) = delete;

  /// Runs until stop() or until the gateway ends the session for good (its error is raised).
  void run();
  void stop();
  /// What the bot's loop waits for on its clock (see GatewayClient::waiting).
  [[nodiscard]] gateway::GatewayClient::LoopWait waiting() const { return gateway_->waiting(); }
  /// When a start-up step that failed is tried again (see ReadyAnnouncement::next_try).
  [[nodiscard]] std::optional<support::Clock::Monotonic> start_up_retry() const {
    return announcement_->next_try();
  }

  /// The slash commands the bot registers.
  [[nodiscard]] static nlohmann::json commands();

 private:
  void on_ready(const gateway::ReadyInfo& ready);
  void on_event(std::string_view type, const nlohmann::json& data);
  void on_command(const nlohmann::json& interaction);
  void on_message(const nlohmann::json& message);
  void relay(const nlohmann::ordered_json& alert, const std::string& author);
  [[nodiscard]] std::string alert_service(std::string_view action, const gateway::User& user);
  [[nodiscard]] std::string channel_name(const std::string& channel_id);
  void mail(std::string_view subject, std::string_view body) const;

  AlertBotConfig config_;
  support::Clock& clock_;
  gateway::RestClient rest_;
  std::unique_ptr<gateway::GatewayClient> gateway_;
  std::optional<ReadyAnnouncement> announcement_;
  std::string own_id_;
  std::map<std::string, std::string> channel_names_;
};

}  // namespace qel::discord::bots
