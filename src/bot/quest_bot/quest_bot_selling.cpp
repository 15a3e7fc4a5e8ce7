// The quest bot's selling step: its sell feature, with the wallet's merged settings.

#include "bot/quest_bot/quest_bot.hpp"

namespace qel {

void QuestBot::check_for_inventory_to_sell(WalletPass& pass) {
  sell_feature.check_for_inventory_to_sell(pass.config, pass.wallet, pass.webhook);
}

}  // namespace qel
