// The Discord bots program: the alert bot and the raffle bot, configured from the environment.

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string_view>

#include "qel_ambrel/qel_discord/bots/discord_bots_main.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

int main() {
  try {
    const auto environment = qel::discord::bots::read_bot_environment();

    // WIRING POINT (hero cards and e-mail): once the hero-card and mail branches have merged,
    // pass qel::discord::DiscordInterface::build_hero_card and qel::discord::send_mail here.
    // Until then relayed alerts go out without a card and error e-mails are printed to
    // standard error (the fallback for a program without mail settings).
    const qel::discord::bots::CardBuilder build_card = [](const nlohmann::json&) {
      return std::optional<qel::discord::Embed>();
    };
    const qel::discord::bots::MailSender send_mail;

    return qel::discord::bots::run_discord_bots(environment, build_card, send_mail);
  } catch (const std::exception& error) {
    support::err_line(error.what());
    return 1;
  }
}
