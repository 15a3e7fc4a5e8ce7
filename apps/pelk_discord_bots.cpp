// The Discord bots program: the alert bot and the raffle bot, configured from the environment.

#include <nlohmann/json.hpp>

#include <exception>
#include <string_view>

#include "discord/bots/discord_bots_main.hpp"
#include "discord/cards/hero_cards.hpp"
#include "discord/mail/error_mail.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

int main() {
  try {
    const auto environment = qel::discord::bots::read_bot_environment();

    // Relayed alerts carry the hero card; error e-mails go out through the mail settings
    // (printed to standard error when there are none).
    const qel::discord::bots::CardBuilder build_card = [](const nlohmann::json& embed_data) {
      return qel::discord::DiscordInterface::build_hero_card(embed_data);
    };
    const qel::discord::bots::MailSender send_mail =
        [](std::string_view subject, std::string_view body, std::string_view recipient) {
          qel::discord::send_mail(subject, body, recipient);
        };

    return qel::discord::bots::run_discord_bots(environment, build_card, send_mail);
  } catch (const std::exception& error) {
    support::err_line(error.what());
    return 1;
  }
}
