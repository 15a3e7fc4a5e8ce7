// Feeding the hungry pets of the heroes about to quest or hunt, in each realm where the wallet
// holds treats enough for all of them.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "bot/quest_bot/care_fields.hpp"
#include "bot/quest_bot/quest_bot.hpp"
#include "realms/interfaces/user.hpp"
#include "realms/realms.hpp"

namespace qel {
namespace {

using Feeding = RealmNutritionist::Feeding;

// "[(11, 'Regular'), (12, 'Regular')]", as the feedings read in the log.
std::string feedings_text(const std::vector<Feeding>& feedings) {
  std::vector<std::string> items;
  for (const auto& [pet_id, treat] : feedings) {
    items.push_back(fmt::format("({}, '{}')", eth::to_decimal(pet_id), treat.name()));
  }
  return fmt::format("[{}]", fmt::join(items, ", "));
}

}  // namespace

// An empty hero_ids stands for all hungry pets of the wallet; otherwise only pets of the named
// heroes are fed. Each realm is handled on its own, so a shortage in one does not stop feeding in
// the next.
void QuestBot::feed_pets(WalletPass& pass, const HeroIds& hero_ids) {
  if (!pass.treat_type) return;
  const QelTypes::Pet::TreatType treat_type = *pass.treat_type;
  std::vector<std::int64_t> relevant;
  for (const HeroId id : hero_ids) {
    const WalletHero* hero = pass.heroes.find(id);
    if (hero == nullptr) continue;
    // A hero without a pet_id adds nothing to the list.
    if (const auto pet = hero_whole(hero->record.json(), "pet_id")) relevant.push_back(*pet);
  }
  const Token treat = treat_type == QelTypes::Pet::TreatType::Regular ? Token::RegularPetTreat
                                                                      : Token::PremiumPetTreat;

  for (const auto& member : Realms::members()) {
    const GameRealm& realm = member.realm;
    const Chain chain = realm.chain();
    const auto hungry = realm.nutritionist().get_hungry_pet_ids(pass.wallet, chain);
    if (!hungry || hungry->empty()) continue;
    std::vector<Feeding> feedings;
    for (const std::uint64_t pet_id : *hungry) {
      // The test is on hero_ids, not on relevant: when heroes were named but none has a pet,
      // nothing is wanted and the realm is skipped, instead of all pets being fed.
      const bool wanted =
          hero_ids.empty() || std::find(relevant.begin(), relevant.end(),
                                        static_cast<std::int64_t>(pet_id)) != relevant.end();
      if (wanted) feedings.emplace_back(eth::uint256(pet_id), treat_type);
    }
    if (feedings.empty()) continue;
    const auto treats = realm.info().get_contract_by_token_label(treat.label());
    if (!treats) continue;  // no such treat in this realm

    ChainData& context = chain_data_of(pass, chain);
    const std::string text = fmt::format("{} Feeding pets cannot start, {} not available!",
                                         to_wallet_name(context), treat.label());
    const Quantity held = UserInterface::get_balance(*treats, chain, pass.wallet);
    // Each pet takes one treat and the realm is fed completely or not at all: three hungry pets
    // with two treats held means none is fed.
    if (held.to_double() < static_cast<double>(feedings.size())) {
      logger.warning("\t\tWARNING: {}", text);
      send_once(text, pass.webhook);
      continue;
    }
    // With enough treats the warning is lifted, so a later shortage is sent again. The text must
    // match the one given to send_once.
    clear_warning(text);

    update_gas_for_chain(context, /*force=*/true);
    logger.info("\t\tFeeding Pets {}:", feedings_text(feedings));
    stop_point();
    // The nutritionist contract spends the treats, so it needs an allowance of one per feeding
    // before feed_pets is called.
    UserInterface::require_allowance(context, treats.get(), realm.nutritionist().address(),
                                     Quantity(eth::uint256(feedings.size())),
                                     fmt::format("Failed to ensure {} allowance!", treat.label()));
    // A stop request at this point leaves the allowance in place but feeds nothing.
    stop_point();
    if (realm.nutritionist().feed_pets(context, feedings)) {
      logger.info("\t\t\tPets Fed");
    } else {
      logger.warning("\t\t\tWARNING: Failed to feed pets!");
    }
  }
}

}  // namespace qel
