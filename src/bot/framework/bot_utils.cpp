/*
 * Gives the bot's code a class-level way to the shared float formatter, passing a missing value
 * through.
 */
#include "bot/framework/bot_utils.hpp"

#include "game/filters/qel_ambrel_extras.hpp"

namespace qel {

std::optional<std::string> BotUtils::format_float(std::optional<double> value, int digits) {
  if (!value) return std::nullopt;
  // Without the qualifier the name would find this member and call itself.
  return qel::format_float(value, digits);
}

}  // namespace qel
