// Hero care on the local chains: a levelling meditation started in one pass and completed in
// the next, a stamina vial, pet feeding held back until the treats suffice and fed in each
// realm from its own treats, hero crystals around the summoning cooldown, and mined failures
// that are never logged as success.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_care_fixture.hpp"

namespace {

using eth::uint256;
using qel::Chain;

// Runs the quest bot against local chain nodes and checks each care step by three traces: the
// lines it logs, the webhook texts it sends and the state left on the contract doubles. A test
// first sets up heroes, pets and token balances, then makes the bot from a config section. After
// that it either runs whole passes or takes one loaded pass and calls single steps on it. Those
// steps work on the pass they are given, so tests edit its hero records and marks between calls.
// Log lines and webhook texts pile up during a test, so later counts include earlier calls.
class QuestCare : public test::QuestCareTest {
 protected:
  QuestCare() : QuestCareTest("quest_care") {}

  // The prefix shared by most of the expected texts: "CV-" and the first 12 characters of the
  // wallet address. The notice of a generation zero hero's cooldown goes without it.
  [[nodiscard]] std::string label() const { return "CV-" + wallet().substr(0, 12); }
  // Whole seconds since the epoch, the unit of nextSummonTime, read from the fixture's clock_ so
  // that cooldowns can be set some seconds before or after the present.
  [[nodiscard]] std::int64_t now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch())
        .count();
  }
  // Compares whole texts, so the expected string must carry the label and the exact punctuation.
  [[nodiscard]] std::size_t webhook_count(const std::string& text) const {
    const auto texts = webhook_texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }
};

TEST_F(QuestCare, AReadyHeroMeditatesInOnePassAndLevelsInTheNext) {
  add_hero(101, Chain::QelChain, kFishing, {{"xp", 2000}});  // the most a level-1 hero holds
  // These are the three fee tokens the circle was deployed with. Amounts are raw units: five whole
  // runes each, as the runes have no decimals, but just five of the smallest parts of CRYSTAL,
  // which has 18.
  mint(test::kCvCrystal, 5);
  mint(test::kCvShvasRune, 5);
  mint(test::kCvMokshaRune, 5);
  // The completion raises STR by 1, INT by 2 and HP by 4.
  call(*qel_chain, wanderer, "scriptCompletion(uint256[],uint256[],uint16[],bool,uint16)",
       {ids({101, 101, 101}),
        eth::abi::Value(std::vector<eth::abi::Value>{uint256(0), uint256(2), uint256(8)}),
        eth::abi::Value(std::vector<eth::abi::Value>{uint256(1), uint256(2), uint256(4)}), true,
        uint256(0)});
  // Not ignored: quest placement puts the hero in a set, which must find it busy.
  make_care_bot(
      {{"auto_leveling", {{"101", {{"stats", {"STR", "AGI", "INT"}}, {"level_cap", 5}}}}}});
  // The meditation is gone from the circle once the second pass completes it, so its contents have
  // to be read between the passes, in this hook.
  bot->after_pass = [&](int pass) {
    EXPECT_TRUE(core_quests(Chain::QelChain).empty()) << "on the circle, not on a quest";
    if (pass != 1) return;
    // The tuple holds the meditation's id at 0 and the chosen stats as indexes from 3 on. STR,
    // AGI, INT from the config must arrive as 0, 1, 2 in that order, so field 5 reads 2.
    const auto meditation =
        read_double("Wanderer", "Wanderer", wanderer, "getHeroMeditation", {uint256(101)});
    EXPECT_NE(meditation[0].as_uint(), uint256(0)) << "started in the first pass";
    EXPECT_EQ(meditation[3].as_u64(), 0U) << "STR first";
    EXPECT_EQ(meditation[5].as_u64(), 2U) << "INT third";
  };
  run_passes(2);

  // Total Stats adds up the eight stats, 1 + 2 = 3, and leaves out the 4 points of HP, which has
  // its own entry at the end.
  const std::string gains =
      "STR: 1, AGI: 0, INT: 2, WIS: 0, LCK: 0, VIT: 0, END: 0, DEX: 0, Level: 1, Total Stats: 3, "
      "HP: 4";
  const std::string complete = label() + " Meditation Complete for Hero 101: " + gains;
  EXPECT_TRUE(logged(label() + " Hero 101 is Meditating")) << "marked busy in the second pass";
  EXPECT_TRUE(logged(complete));
  EXPECT_EQ(webhook_count(complete), 1U);
  // After each transaction the bot asks the API whether the hero's state has changed. The fixture
  // answers from the circle itself, so a warning here would mean that the bot misread a correct
  // answer.
  EXPECT_FALSE(logged("WARNING: Failed to verify Meditation started via API"));
  EXPECT_FALSE(logged("WARNING: Failed to verify Meditation complete via API"));
  EXPECT_EQ(read_double("Wanderer", "Wanderer", wanderer, "levels", {uint256(101)}).as_u64(), 1U);
  // Five runes were minted and one is gone, so neither the completion nor a second start took
  // another.
  EXPECT_EQ(balance(test::kCvShvasRune), 4U) << "one start paid its fee";
}

// A failed start leaves the hero as it was, so the bot meets the same obstacle in the next pass.
// The log repeats the warning each time, while the webhook must stay quiet after the first.
TEST_F(QuestCare, AMeditationThatCannotStartIsWarnedEveryPassAndSentOnce) {
  add_hero(101, Chain::QelChain, kFishing, {{"xp", 2000}});
  // The wallet lacks runes in every case, yet only the last one reports it. The expected texts
  // therefore also fix the order of the checks: stats first, then the crystal, then the runes.
  const struct {
    const char* name;
    nlohmann::ordered_json entry;
    std::string text;
  } cases[] = {
      {"two stats",
       {{"stats", {"STR", "AGI"}}, {"level_cap", 5}},
       "cannot start, invalid stats selection!"},
      {"a fourth label that names no stat",
       {{"stats", {"STR", "AGI", "INT", "XXX"}}, {"level_cap", 5}},
       "cannot start, invalid stats selection!"},
      {"a crystal the wallet lacks",
       {{"stats", {"STR", "AGI", "INT"}}, {"crystal", "ShvasRune"}, {"level_cap", 5}},
       "cannot start, ShvasRune required but not available!"},
      {"no runes",
       {{"stats", {"STR", "AGI", "INT"}}, {"level_cap", 5}},
       "cannot start, not enough runes!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases expect the same text. Counting from this position keeps the first case's
    // two lines out of the second case's count, which would otherwise be four.
    const auto seen = out_lines().size();
    webhook.clear_requests();
    // A new bot starts with no outstanding warnings; with the old one, the second case's identical
    // text would be held back. Ignoring the hero keeps it out of quest placement but not out of
    // levelling.
    make_care_bot({{"ignore_heroes", {101}}, {"auto_leveling", {{"101", c.entry}}}});
    run_passes(2);
    const std::string text = label() + " Meditation for Hero 101 " + c.text;
    const auto lines = out_lines();
    EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end(),
                         "\t\tWARNING: " + text),
              2);
    EXPECT_EQ(webhook_count(text), 1U);
    // Id 0 means that the circle holds no meditation for the hero, so the refusal came before
    // anything was started on the chain.
    EXPECT_EQ(read_double("Wanderer", "Wanderer", wanderer, "getHeroMeditation", {uint256(101)})[0]
                  .as_uint(),
              uint256(0));
  }
}

TEST_F(QuestCare, AHeroReadyToLevelIsLevelledUpToItsCapAndOthersAreAnnouncedOnce) {
  for (const std::uint64_t id : {101, 102, 103, 104, 105}) add_hero(id, Chain::QelChain, kFishing);
  make_care_bot({{"ignore_heroes", {101, 102, 103, 104, 105}},
                 {"auto_leveling",
                  {{"101", {{"stats", {"STR", "AGI", "INT"}}, {"level_cap", 20}}},
                   {"102", {{"stats", {"STR", "AGI", "INT"}}, {"level_cap", 30}}},
                   {"103", {{"stats", {"STR", "AGI", "INT"}}}},
                   {"104", {{"stats", {"STR", "AGI", "INT"}}, {"level_cap", 5}}}}}});
  auto pass = loaded_pass();
  // The two marks are not opposites: hero 102 at level 20 gets neither, because its cap of 30 is
  // not reached but the bot levels no hero from 20 on.
  const struct {
    qel::HeroId id;
    std::int64_t level;
    bool ready;
    bool capped;
  } cases[] = {
      {101, 19, true, false},   // the last level the bot levels from
      {102, 20, false, false},  // past it, whatever the cap
      {103, 5, true, false},    // an entry without a cap levels on
      {104, 5, false, true},    // at its cap
      {105, 1, false, true},    // no entry: announced, never levelled
  };
  for (const auto& c : cases) {
    auto& record = pass.heroes.find(c.id)->record.edit();
    record["level"] = c.level;
    // Experience equal to what is needed already counts as ready. Hero 101 at level 19, for
    // example, holds 19007 of 19007.
    record["xp"] = 1000 * c.level + 7;
    record["xp_needed"] = record["xp"];
  }
  // The second call finds the same heroes still ready, which shows that the marks stay put and
  // that the notice for 105 is not sent again.
  care_bot().check_xp(pass);
  care_bot().check_xp(pass);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& marks = pass.heroes.find(c.id)->bot;
    EXPECT_EQ(marks.ready_to_level_up, c.ready);
    EXPECT_EQ(marks.level_capped, c.capped);
  }
  const std::string announced = label() + " Hero 105 Ready for level up!";
  EXPECT_EQ(count_logged(announced), 1U) << "held back while it is outstanding";
  EXPECT_EQ(webhook_count(announced), 1U);
  EXPECT_EQ(webhook_count(label() + " Hero 101 Ready for level up!"), 0U) << "the bot levels it";

  // Levelled elsewhere: low experience again clears the notice, so the next level is told.
  auto& record = pass.heroes.find(qel::HeroId{105})->record.edit();
  // 10 is below the 1007 that hero 105 needs at level 1, so this check drops the outstanding
  // notice. Going back to 1007 then sends a new one, the second in the test's running total.
  record["xp"] = 10;
  care_bot().check_xp(pass);
  record["xp"] = record["xp_needed"];
  care_bot().check_xp(pass);
  EXPECT_EQ(webhook_count(announced), 2U);
}

TEST_F(QuestCare, AGenerationZeroHeroOffCooldownIsAnnouncedOnceUntilItSummonsAgain) {
  add_hero(101, Chain::QelChain, kFishing, {{"generation", 0}});
  add_hero(102, Chain::QelChain, kFishing, {{"generation", 0}});  // a summoning set's hero
  // The set names 102 and 101 + 1000 = 1101, an id this test gives to no hero. Being listed in a
  // set is what must keep 102 from being announced.
  make_care_bot(
      {{"ignore_heroes", {101, 102}}, {"summoning_sets", {{{"heroes", {102, 101 + 1000}}}}}});
  auto pass = loaded_pass();
  const std::string text = "Gen 0 101 summoning cooldown is over!";
  auto& record = pass.heroes.find(qel::HeroId{101})->record.edit();
  // Pass by pass: over, over, summoning again, over.
  for (const std::int64_t next : {now(), now() - 5, now() + 1, now()}) {
    record["nextSummonTime"] = next;
    care_bot().check_summoning_cooldowns(pass);
  }
  EXPECT_EQ(webhook_count(text), 2U);
  EXPECT_EQ(webhook_count("Gen 0 102 summoning cooldown is over!"), 0U);
}

TEST_F(QuestCare, APottingHeroNearlyOutOfStaminaDrinksOneVial) {
  add_hero(102, Chain::QelChain, kFishing);
  add_hero(103, Chain::QelChain, kFishing);
  mint(test::kCvStaminaVial, 2);
  make_care_bot({{"ignore_heroes", {102, 103}}});
  auto pass = loaded_pass();
  // Stamina is set in the bot's marks, where apply_stam_pot looks for it, and after loading, so
  // that the pass cannot replace it.
  for (const qel::HeroId id : {102, 103}) pass.heroes.find(id)->bot.current_stamina = 3;

  // A set of two is refused as a whole, even though there are two vials and both heroes are low.
  care_bot().apply_stam_pot(pass, {102, 103});
  EXPECT_TRUE(logged("ERROR: cannot Stam Pot multiple heroes! Place them in single Quest Sets"));
  EXPECT_EQ(balance(test::kCvStaminaVial), 2U) << "nothing drunk for a set of two";

  care_bot().apply_stam_pot(pass, {102});
  for (const char* line :
       {"\t\tStam Pots available: 2", "\t\tApplying Stam Pot to 102", "\t\t\tStam Pot Applied"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_EQ(balance(test::kCvStaminaVial), 1U);
  // The item contract's own counter shows that the vial was used on hero 102, not merely taken
  // from the wallet.
  EXPECT_EQ(
      read_double("GameBuildings", "ItemConsumer", item_consumer, "uses", {uint256(102)}).as_u64(),
      1U);

  // One vial is left, so it is the hero's stamina that stops this call and not an empty stock.
  pass.heroes.find(qel::HeroId{103})->bot.current_stamina = 5;  // enough left to quest
  care_bot().apply_stam_pot(pass, {103});
  EXPECT_EQ(balance(test::kCvStaminaVial), 1U);
}

TEST_F(QuestCare, HungryPetsWaitForTreatsEnoughForAllOfThemThenAreFedTogether) {
  std::vector<nlohmann::ordered_json> pets;
  // Hero 101 + i carries pet 201 + i. Each pet has to exist twice, as a token of the wallet in the
  // pet core and as an API entry, because the bot reads one and transacts with the other. A
  // hungryAt of 1 lies far in the past.
  for (std::uint64_t i = 0; i < 5; ++i) {
    add_hero(101 + i, Chain::QelChain, kFishing, {{"pet", {{"id", std::to_string(201 + i)}}}});
    call(*qel_chain, pet_core, "mint(address,uint256)",
         {eth::Address::parse(wallet()), uint256(201 + i)});
    pets.push_back({{"id", std::to_string(201 + i)}, {"hungryAt", 1}, {"currentRealm", "CRY"}});
  }
  set_pets(pets);
  // One treat short of five pets. The shortage must hold back all five rather than feed the first
  // four.
  mint(test::kCvRegularPetTreat, 4);
  make_care_bot({{"ignore_heroes", {101, 102, 103, 104, 105}}, {"pet_treat_type", 0}});
  auto pass = loaded_pass();
  const std::vector<qel::HeroId> heroes = {101, 102, 103, 104, 105};
  const std::string text = label() + " Feeding pets cannot start, Regular Pet Treat not available!";

  care_bot().feed_pets(pass, heroes);
  care_bot().feed_pets(pass, heroes);
  EXPECT_EQ(count_logged("\t\tWARNING: " + text), 2U);
  EXPECT_EQ(webhook_count(text), 1U) << "sent once while it lasts";
  // The counter goes up by one for each pet, not for each transaction, so 0 rules out a partial
  // feeding.
  EXPECT_EQ(read_double("PetBuildings", "PetCore", pet_core, "feedingCount").as_u64(), 0U);

  // Now 4 + 1 = 5 treats cover the five pets, and the same pass can be used again since nothing
  // was fed before.
  mint(test::kCvRegularPetTreat, 1);
  care_bot().feed_pets(pass, heroes);
  EXPECT_TRUE(
      logged("\t\tFeeding Pets [(201, 'Regular'), (202, 'Regular'), (203, 'Regular'), "
             "(204, 'Regular'), (205, 'Regular')]:"));
  EXPECT_TRUE(logged("\t\t\tPets Fed"));
  EXPECT_EQ(read_double("PetBuildings", "PetCore", pet_core, "feedingCount").as_u64(), 5U);
  EXPECT_FALSE(bot->warnings.contains(text)) << "cleared, so a later shortage is sent again";
}

TEST_F(QuestCare, PetsOnSerendaleAreFedWithItsOwnTreatsAtItsOwnPetCore) {
  // Two hungry pets on Serendale with treats there; one on Crystalvale without any.
  std::vector<nlohmann::ordered_json> pets;
  for (const std::uint64_t id : {301, 302}) {
    // Pets 301 and 302 belong to heroes 101 and 102. The pet's currentRealm, SER2 or CRY, has to
    // match the chain its hero is on.
    add_hero(id - 200, Chain::Klaytn, kFishing, {{"pet", {{"id", std::to_string(id)}}}});
    call(*klaytn, sd_pet_core, "mint(address,uint256)",
         {eth::Address::parse(wallet()), uint256(id)});
    pets.push_back({{"id", std::to_string(id)}, {"hungryAt", 1}, {"currentRealm", "SER2"}});
  }
  add_hero(103, Chain::QelChain, kFishing, {{"pet", {{"id", "203"}}}});
  pets.push_back({{"id", "203"}, {"hungryAt", 1}, {"currentRealm", "CRY"}});
  set_pets(pets);
  call(*klaytn, test::kSdRegularPetTreat, "mint(address,uint256)",
       {eth::Address::parse(wallet()), uint256(2)});
  make_care_bot({{"ignore_heroes", {101, 102, 103}}, {"pet_treat_type", 0}});
  auto pass = loaded_pass();

  // One call gets the heroes of both realms and must split them, checking treats and sending the
  // transaction for each realm separately.
  care_bot().feed_pets(pass, {101, 102, 103});
  EXPECT_EQ(count_logged("\t\tWARNING: " + label() +
                         " Feeding pets cannot start, Regular Pet Treat not available!"),
            1U)
      << "Crystalvale's shortage holds back only Crystalvale's pet";
  EXPECT_TRUE(logged("\t\tFeeding Pets [(301, 'Regular'), (302, 'Regular')]:"));
  EXPECT_EQ(count_logged("\t\t\tPets Fed"), 1U);
  // The fixture's read_double is bound to Crystalvale's chain, so contracts on Serendale need a
  // reader of their own.
  const auto sd_read = [&](const std::string& address, const std::string& abi_file,
                           const std::string& contract, const std::string& function,
                           const std::vector<eth::abi::Value>& args) {
    return qel::Blockchain::read(Chain::Klaytn, address,
                                 test::contract_artifact(abi_file, contract).abi, function, args);
  };
  EXPECT_EQ(sd_read(sd_pet_core, "PetBuildings", "PetCore", "feedingCount", {}).as_u64(), 2U);
  // Index 1 is the second pet fed, so 302 here shows that the pets went in the order of their
  // heroes.
  EXPECT_EQ(sd_read(sd_pet_core, "PetBuildings", "PetCore", "fedPetIds", {uint256(1)}).as_u64(),
            302U);
  EXPECT_NE(sd_read(test::kSdRegularPetTreat, "GameToken", "GameToken", "allowance",
                    {eth::Address::parse(wallet()), eth::Address::parse(sd_pet_core)})
                .as_uint(),
            uint256(0))
      << "the treats allowed to Serendale's pet core";
  // Crystalvale's pet core must stay untouched; Serendale's pets must not be sent there.
  EXPECT_EQ(read_double("PetBuildings", "PetCore", pet_core, "feedingCount").as_u64(), 0U);
}

TEST_F(QuestCare, ACrystalIsSummonedOnlyMoreThanTenSecondsAfterTheLaterCooldown) {
  for (const std::uint64_t id : {101, 102}) {
    // The loading pass summons nothing.
    add_hero(id, Chain::QelChain, kFishing, {{"level", 10}, {"nextSummonTime", now() + 86400}});
  }
  make_care_bot({{"ignore_heroes", {101, 102}},
                 {"summoning_sets", {{{"heroes", {101, 102}}, {"tear_boosts", {1, 0}}}}}});
  auto pass = loaded_pass();
  // The contract's count of crystals keeps growing, so the cases run in order and the one that
  // summons comes last.
  const struct {
    std::int64_t cooldown_from_now;  // of the assistant; the summoner's ended long ago
    std::uint64_t crystals;
  } cases[] = {
      {5, 0},    // still resting
      {-10, 0},  // ended, but not more than 10 s ago
      {-11, 1},  // summoned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cooldown_from_now);
    // The summoner has rested for an hour, which makes the assistant's cooldown the later one.
    // With it at now - 10 the difference is 10, which is not more than 10; at now - 11 it is 11,
    // and the crystal is made.
    pass.heroes.find(qel::HeroId{101})->record.edit()["nextSummonTime"] = now() - 3600;
    pass.heroes.find(qel::HeroId{102})->record.edit()["nextSummonTime"] =
        now() + c.cooldown_from_now;
    care_bot().create_hero_crystals(pass);
    EXPECT_EQ(read_double("PetBuildings", "Summoner", summoner, "crystalCount").as_u64(),
              c.crystals);
  }
  // Fields 1 and 2 are the summoner and the assistant, 3 and 4 their tears. Boosts of 1 and 0 give
  // 10 + 1 * 10 = 20 and 10 + 0 * 10 = 10.
  const auto crystal = read_double("PetBuildings", "Summoner", summoner, "crystals", {uint256(0)});
  EXPECT_EQ(crystal[1].as_u64(), 101U);
  EXPECT_EQ(crystal[2].as_u64(), 102U);
  EXPECT_EQ(crystal[3].as_u64(), 20U) << "a basic class's 10 tears and one boost of 10";
  EXPECT_EQ(crystal[4].as_u64(), 10U);
  // One line over three calls: the two calls that came too early must not announce a crystal.
  EXPECT_EQ(count_logged(label() + " Creating Hero Crystal (101 + 102):"), 1U);
  EXPECT_TRUE(logged("\tCrystal Created!"));
  EXPECT_EQ(webhook_count(label() + " Hero Crystal created with heroes 101 and 102"), 1U);
}

TEST_F(QuestCare, AMinedTransactionThatFailedIsLoggedAsAFailureNeverAsDone) {
  add_hero(101, Chain::QelChain, kFishing, {{"pet", {{"id", "201"}}}});
  add_hero(102, Chain::QelChain, kFishing);
  set_pets({{{"id", "201"}, {"hungryAt", 1}, {"currentRealm", "CRY"}}});
  call(*qel_chain, pet_core, "mint(address,uint256)",
       {eth::Address::parse(wallet()), uint256(201)});
  mint(test::kCvRegularPetTreat, 1);
  // Both buildings revert any priced transaction, while a gas estimate passes: mined, status 0.
  call(*qel_chain, pet_core, "setFailFromGasPrice(uint256)", {uint256(1)});
  call(*qel_chain, summoner, "setFailFromGasPrice(uint256)", {uint256(1)});
  make_care_bot({{"ignore_heroes", {101, 102}},
                 {"pet_treat_type", 0},
                 {"summoning_sets", {{{"heroes", {101, 102}}}}}});
  auto pass = loaded_pass();
  // Both cooldowns are moved an hour back after loading, so the summoning step gets as far as
  // sending its transaction in the direct call below.
  for (const qel::HeroId id : {101, 102}) {
    pass.heroes.find(id)->record.edit()["nextSummonTime"] = now() - 3600;
  }

  care_bot().feed_pets(pass, {101});
  care_bot().create_hero_crystals(pass);
  // A mined transaction still has a receipt, so the bot must go by its status. Each step has to
  // log its failure and leave out its success line, and no webhook may report a crystal.
  EXPECT_TRUE(logged("\t\t\tWARNING: Failed to feed pets!"));
  EXPECT_FALSE(logged("\t\t\tPets Fed"));
  EXPECT_TRUE(logged("\tWARNING: Failed to Create Crystal!"));
  EXPECT_FALSE(logged("\tCrystal Created!"));
  EXPECT_EQ(webhook_count(label() + " Hero Crystal created with heroes 101 and 102"), 0U);
}

}  // namespace
