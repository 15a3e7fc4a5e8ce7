/*
 * Tests for the gene decoder and for the label tables, formulas and name parsing beside it. The
 * larger decoding tests pack twelve lists of four small gene numbers into one 256-bit number with
 * encode_genes and compare the parsed result with literal JSON. The info tests go one step
 * further: stat and visual maps are merged into one hero object, and add_d_r1_r2_r3_info then adds
 * the joined texts to it in place. Label misses give a fallback or throw depending on a static
 * flag, which a scoped guard raises for the rest of one test.
 */
#include "game/rules/game_data.hpp"

#include "game/rules/gene_encoder.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::QelGame;
using qel::test::encode_genes;
using qel::test::TraitGenes;
using namespace eth::literals;

/// Switches the gene label tables' fail-on-miss flag on for one test.
class LabelFailOnMiss {
 public:
  // The flag is static and shared, so a label lookup that misses while this object exists throws
  // support::KeyError, whoever calls it.
  LabelFailOnMiss() { QelGame::FAIL_ON_NOT_FOUND = true; }
  // Runs on early return and on an exception too, so later tests start with the flag off. It
  // writes false rather than the earlier value, so guards must not be nested.
  ~LabelFailOnMiss() { QelGame::FAIL_ON_NOT_FOUND = false; }
  // A copy would clear the flag on its own destruction, while the first guard is still in scope.
  LabelFailOnMiss(const LabelFailOnMiss&) = delete;
  LabelFailOnMiss& operator=(const LabelFailOnMiss&) = delete;
};

// Stat traits in gene order: class, subClass, profession, passive1, passive2, active1, active2,
// statBoost1, statBoost2, statsUnknown1, element, statsUnknown2.
const std::array<TraitGenes, 12> kPaladinGenes{{
    {16, 1, 0, 28},   // class Paladin, Knight, Warrior, DreadKnight
    {5, 3, 2, 1},     // subClass Wizard, Archer, Thief, Knight
    {4, 6, 1, 0},     // profession Fishing, Foraging, none, Mining
    {28, 3, 8, 0},    // passive1
    {25, 24, 19, 9},  // passive2: the last names no ability
    {18, 2, 16, 7},   // active1
    {0, 1, 2, 3},     // active2
    {14, 12, 1, 0},   // statBoost1 Dexterity, Endurance, none, Strength
    {8, 8, 6, 4},     // statBoost2
    {14, 31, 3, 28},  // statsUnknown1 / crafting1
    {12, 14, 3, 0},   // element Light, Dark, none, Fire
    {0, 10, 24, 16},  // statsUnknown2 / crafting2
}};

// Each trait takes four base-32 digits of 5 bits, in the order D, R1, R2, R3 from the low end, and
// the first trait sits at the top. In the second row bit 220 starts digit 220 / 5 = 44 and bit 235
// starts digit 47, the lowest and highest digits of class, so D = 1 gives Knight and R3 = 2 gives
// Thief.
TEST(GeneDecoding, DecodesStatGenesFromNumberAndDecimalText) {
  struct Case {
    const char* title;
    eth::uint256 genes;
    ordered_json expected;  // a subset of the decoded keys
  };
  // The encoded hero has one gene list read in two ways: statsUnknown1 {14, 31, 3, 28} becomes
  // ranked skill names, Basic15 first, while crafting1 reads the same numbers as crafts, where 14
  // is Alchemy and the rest become null.
  const std::vector<Case> cases = {
      {"zero: every gene is 0", 0, R"({
         "class": ["Warrior", "Warrior", "Warrior", "Warrior"],
         "profession": ["Mining", "Mining", "Mining", "Mining"],
         "statBoost1": ["Strength", "Strength", "Strength", "Strength"],
         "element": ["Fire", "Fire", "Fire", "Fire"],
         "active1": ["(B1) Poisoned Blade", "(B1) Poisoned Blade", "(B1) Poisoned Blade",
                     "(B1) Poisoned Blade"],
         "passive2": ["(B1) Duelist", "(B1) Duelist", "(B1) Duelist", "(B1) Duelist"],
         "statsUnknown1": ["Basic1", "Basic1", "Basic1", "Basic1"],
         "crafting2": ["Blacksmithing", "Blacksmithing", "Blacksmithing", "Blacksmithing"]
       })"_json},
      // 1 * 32^44 + 2 * 32^47: the top trait only, D = 1 and R3 = 2
      {"class digits are the top bits", (1_u256 << 220) + (2_u256 << 235), R"({
         "class": ["Knight", "Warrior", "Warrior", "Thief"],
         "subClass": ["Warrior", "Warrior", "Warrior", "Warrior"]
       })"_json},
      {"encoded hero (above 2^128)", encode_genes(kPaladinGenes), R"({
         "class": ["Paladin", "Knight", "Warrior", "DreadKnight"],
         "subClass": ["Wizard", "Archer", "Thief", "Knight"],
         "profession": ["Fishing", "Foraging", null, "Mining"],
         "statBoost1": ["Dexterity", "Endurance", null, "Strength"],
         "statBoost2": ["Luck", "Luck", "Wisdom", "Intelligence"],
         "element": ["Light", "Dark", null, "Fire"],
         "active1": ["(A3) Explosion", "(B3) Heal", "(A1) Exhaust", "(B8) Deathmark"],
         "active2": ["(B1) Poisoned Blade", "(B2) Blinding Winds", "(B3) Heal", "(B4) Cleanse"],
         "passive1": ["(X1) Second Life", "(B4) Headstrong", null, "(B1) Duelist"],
         "passive2": ["(E2) Last Stand", "(E1) Giant Slayer", "(A4) Toxic", null],
         "statsUnknown1": ["Basic15", "Exalted4", "Basic4", "Exalted1"],
         "statsUnknown2": ["Basic1", "Basic11", "Elite1", "Advanced1"],
         "crafting1": ["Alchemy", null, null, null],
         "crafting2": ["Blacksmithing", "Tailoring", null, null]
       })"_json},
  };
  for (const auto& [title, genes, expected] : cases) {
    for (const auto& decoded :
         {QelGame::parse_stat_genes(genes), QelGame::parse_stat_genes(eth::to_decimal(genes))}) {
      // Walking the expected keys makes each row a subset check, so decoded keys that a row leaves
      // out are not compared. at() throws for an absent key, so a dropped key fails the test.
      for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(decoded.at(key), value) << title << ": " << key;
      }
    }
  }
  // Keeps the row's title true when the fixture is edited: the value must need more than 128 bits
  // to exercise wide arithmetic.
  EXPECT_GT(encode_genes(kPaladinGenes), 1_u256 << 128);
}

// ordered_json keeps insertion order and its equality compares members in that order, so both the
// key list and the raw comparison fail if a key moves. Plain nlohmann::json would sort the keys
// and hide the change.
TEST(GeneDecoding, DecodedMapsKeepTheirKeyOrder) {
  const ordered_json stat = QelGame::parse_stat_genes(encode_genes(kPaladinGenes));
  std::vector<std::string> keys;
  for (const auto& [key, value] : stat.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"class", "subClass", "profession", "statBoost1",
                                            "statBoost2", "element", "active1", "active2",
                                            "passive1", "passive2", "statsUnknown1",
                                            "statsUnknown2", "crafting1", "crafting2", "raw"}));
  // The raw map: trait order, then the crafting lists (copies of the skill lists).
  EXPECT_EQ(stat["raw"], ordered_json::parse(R"({
      "class": [16, 1, 0, 28], "subClass": [5, 3, 2, 1], "profession": [4, 6, 1, 0],
      "passive1": [28, 3, 8, 0], "passive2": [25, 24, 19, 9], "active1": [18, 2, 16, 7],
      "active2": [0, 1, 2, 3], "statBoost1": [14, 12, 1, 0], "statBoost2": [8, 8, 6, 4],
      "statsUnknown1": [14, 31, 3, 28], "element": [12, 14, 3, 0],
      "statsUnknown2": [0, 10, 24, 16], "crafting1": [14, 31, 3, 28],
      "crafting2": [0, 10, 24, 16]})"));
  EXPECT_EQ(QelGame::parse_stat_genes(encode_genes(kPaladinGenes), true), stat["raw"]);
}

// Visual traits in gene order: gender, headAppendage, backAppendage, background, hairStyle,
// hairColor, visualUnknown1, eyeColor, skinColor, appendageColor, backAppendageColor,
// visualUnknown2.
TEST(GeneDecoding, DecodesVisualGenes) {
  // A hit returns the table's label. A miss falls back to the skill name of the gene, so 13 gives
  // Basic14 and background 15 gives Basic16.
  const std::array<TraitGenes, 12> male{{
      {1, 3, 3, 1},    // gender Male: every hairstyle from the male table
      {28, 13, 0, 1},  // headAppendage: 13 names none
      {5, 0, 0, 0},    // backAppendage
      {2, 15, 0, 0},   // background: 15 names none
      {0, 13, 28, 1},  // hairStyle: 13 names none
      {24, 13, 0, 0},  // hairColor
      {7, 7, 7, 7},    // visualUnknown1
      {3, 14, 0, 0},   // eyeColor: 3 names none
      {18, 1, 0, 0},   // skinColor
      {26, 0, 0, 0},   // appendageColor
      {1, 0, 0, 0},    // backAppendageColor
      {31, 0, 0, 0},   // visualUnknown2
  }};
  const eth::uint256 genes = encode_genes(male);
  const ordered_json decoded = QelGame::parse_visual_genes(eth::to_decimal(genes));
  EXPECT_EQ(decoded["gender"], R"(["Male", "Female", "Female", "Male"])"_json);
  EXPECT_EQ(decoded["hairStyle"],
            R"(["(B1) Battle Hawk", "Basic14", "(X1) Perfect Form", "(B2) Wolf Mane"])"_json);
  EXPECT_EQ(decoded["headAppendage"][0], "(X1) Insight Jewel");
  EXPECT_EQ(decoded["headAppendage"][1], "Basic14");
  EXPECT_EQ(decoded["backAppendage"][0], "(B6) Daisho");
  EXPECT_EQ(decoded["background"][0], "Forest");
  EXPECT_EQ(decoded["background"][1], "Basic16");
  // A colour entry pairs the hex code and label with a tag, here the skill name, so gene 24 gives
  // Elite1. On a miss the skill name takes the place of the hex code and the label is empty.
  EXPECT_EQ(decoded["hairColor"][0], R"([["880016", "(E1) Cranberry"], "Elite1"])"_json);
  EXPECT_EQ(decoded["hairColor"][1], R"([["Basic14", ""], "Basic14"])"_json);
  // Eye and skin colours carry the gene number itself as the tag, so the second element is an
  // integer here and not a string.
  EXPECT_EQ(decoded["eyeColor"][0], R"([["Basic4", ""], 3])"_json);
  EXPECT_EQ(decoded["eyeColor"][1], R"([["a41e12", "Arancio"], 14])"_json);
  EXPECT_EQ(decoded["skinColor"][0], R"([["7786b8", "Void-Touched"], 18])"_json);
  EXPECT_EQ(decoded["appendageColor"][0], R"([["77b5cf", "(E3) Nautilus"], "Elite3"])"_json);
  EXPECT_EQ(decoded["backAppendageColor"][0], R"([["a88b47", "(B2) Saffron"], "Basic2"])"_json);
  EXPECT_EQ(decoded["visualUnknown1"][0], "Basic8");
  EXPECT_EQ(decoded["visualUnknown2"][0], "Exalted4");
  EXPECT_EQ(decoded["rawVisuals"]["hairStyle"], R"([0, 13, 28, 1])"_json);

  const ordered_json zero = QelGame::parse_visual_genes(0);
  EXPECT_EQ(zero["gender"], R"(["Female", "Female", "Female", "Female"])"_json);
  EXPECT_EQ(zero["hairStyle"][0], "(B1) Windswept");
}

// The text runs from the top digit down in groups of four, so each group shows one trait as R3 R2
// R1 D. Digit 0 prints as 1, 1 as 2 and 2 as 3, which makes class D = 1, R3 = 2 read 3112.
TEST(GeneDecoding, KaiText) {
  EXPECT_EQ(QelGame::kai_text(0), "1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111");
  EXPECT_EQ(QelGame::kai_text((1_u256 << 220) + (2_u256 << 235)),
            "3112 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111");
  // All 240 bits set is the largest number that fits: 48 digits of 31, each printed as x.
  EXPECT_EQ(QelGame::kai_text((1_u256 << 240) - 1),
            "xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx");
}

TEST(GeneDecoding, RejectsNumbersThatDoNotFitAndTextThatIsNoNumber) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      // 2^240 needs a 49th digit and would shift every trait
      {[] { (void)QelGame::parse_stat_genes(1_u256 << 240); },
       "Gene number 1766847064778384329583297500742918515827483896875618958121606201292619776 "
       "does not fit 48 kai digits"},
      {[] {
         (void)QelGame::parse_visual_genes(
             "1766847064778384329583297500742918515827483896875618958121606201292619776");
       },
       "Gene number 1766847064778384329583297500742918515827483896875618958121606201292619776 "
       "does not fit 48 kai digits"},
  };
  for (const auto& [decode, text] : cases) {
    try {
      decode();
      ADD_FAILURE() << "no error";
    } catch (const support::ValueError& error) {
      // text is a std::string, so this compares contents. Tests with a plain literal use
      // EXPECT_STREQ, as EXPECT_EQ on two char pointers would compare addresses.
      EXPECT_EQ(error.what(), text);
    }
  }
  EXPECT_THROW((void)QelGame::parse_stat_genes("12a"), support::ValueError);
  EXPECT_THROW((void)QelGame::parse_visual_genes("-1"), support::ValueError);
}

// The number in a skill name counts from 1 within its rank, and the ranks start at genes 0, 16, 24
// and 28. Gene 23 is 23 - 16 + 1 = 8, so Advanced8, and 24 starts over at Elite1.
TEST(GeneLabels, SkillNamesAtRankBoundaries) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "Basic1"},     {11, "Basic12"},   {15, "Basic16"},  // last Basic
      {16, "Advanced1"}, {23, "Advanced8"},                   // last Advanced
      {24, "Elite1"},    {27, "Elite4"},    {28, "Exalted1"}, {31, "Exalted4"},
  };
  for (const auto& [gene, name] : cases) {
    EXPECT_EQ(QelGame::parse_skill(gene), name) << gene;
  }
}

TEST(GeneLabels, MissesFallBackOrRaiseWithTheSwitchOn) {
  // With the flag off there are two kinds of miss: elements and abilities give nullopt, while
  // appendages, hairstyles and colours give a skill name. Skin colour 20 is 20 - 16 + 1 = 5, so
  // Advanced5.
  EXPECT_EQ(QelGame::parse_element(1), std::nullopt);
  EXPECT_EQ(QelGame::parse_active_ability(8), std::nullopt);
  EXPECT_EQ(QelGame::parse_head_appendage(12), "Basic13");
  EXPECT_EQ(QelGame::parse_male_hairstyle(13), "Basic14");
  EXPECT_EQ(QelGame::parse_female_hairstyle(13), "Basic14");
  EXPECT_EQ(QelGame::parse_skin_color(20), (qel::ColorPair{"Advanced5", ""}));
  // The male style comes first, then the female one. The break tag between them has a space before
  // its slash, unlike the one in the info texts, so exact comparisons must not mix the two.
  EXPECT_EQ(QelGame::parse_hairstyle_options(0), "(B1) Battle Hawk<br />(B1) Windswept");
  EXPECT_EQ(QelGame::parse_gender(3), "Female");  // FEMALE is not read as such

  const LabelFailOnMiss on;
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { (void)QelGame::parse_element(1); }, "Element not found"},
      {[] { (void)QelGame::parse_active_ability(8); }, "Active Ability not found"},
      {[] { (void)QelGame::parse_passive_ability(20); }, "Passive Ability not found"},
      {[] { (void)QelGame::parse_back_appendage(12); }, "Back Appendage not found"},
      {[] { (void)QelGame::parse_head_appendage(27); }, "Head Appendage not found"},
      {[] { (void)QelGame::parse_background(1); }, "Background not found"},
      {[] { (void)QelGame::parse_male_hairstyle(13); }, "Male Hairstyle not found"},
      {[] { (void)QelGame::parse_female_hairstyle(29); }, "Female Hairstyle not found"},
      {[] { (void)QelGame::parse_skin_color(19); }, "Skin Color not found"},
      {[] { (void)QelGame::parse_hair_color(22); }, "Hair Color not found"},
      {[] { (void)QelGame::parse_eye_color(3); }, "Eye Color not found"},
      {[] { (void)QelGame::parse_appendage_color(31); }, "Appendage Color not found"},
  };
  for (const auto& [parse, text] : cases) {
    try {
      parse();
      ADD_FAILURE() << "no error for " << text;
    } catch (const support::KeyError& error) {
      EXPECT_EQ(error.what(), text);
    }
  }
  EXPECT_EQ(QelGame::parse_element(0), "Fire");  // hits are unaffected
}

// Merges both maps, since the info step reads stat and visual traits from one object. The visual
// number is zero, so the hero is female.
ordered_json decoded_hero(const std::array<TraitGenes, 12>& stat_genes) {
  ordered_json hero = QelGame::parse_stat_genes(encode_genes(stat_genes));
  hero.update(QelGame::parse_visual_genes(0));
  return hero;
}

TEST(GeneInfo, InfoTextsPerTrait) {
  std::array<TraitGenes, 12> genes = kPaladinGenes;
  genes[0] = {1, 0, 0, 2};  // Knight, Warrior, Warrior, Thief
  // The fixture's own profession genes cannot stay here: their R2 is 1, which names no profession
  // and would make the info step throw.
  genes[2] = {0, 2, 4, 6};
  ordered_json hero = decoded_hero(genes);
  QelGame::add_d_r1_r2_r3_info(hero);
  EXPECT_EQ(hero["classInfo"], "D:Knight<br/>R1:Warrior<br/>R2:Warrior<br/>R3:Thief");
  EXPECT_EQ(hero["profInfo"], "D:Mining<br/>R1:Gardening<br/>R2:Fishing<br/>R3:Foraging");
  // A missing element label prints as None, whereas a class or profession gene without a name is
  // an error.
  EXPECT_EQ(hero["elementInfo"], "D:Light<br/>R1:Dark<br/>R2:None<br/>R3:Fire");
  EXPECT_EQ(hero["genderInfo"], "D:Female<br/>R1:Female<br/>R2:Female<br/>R3:Female");
  EXPECT_EQ(hero["hairStyleInfo"],
            "D:(B1) Windswept<br/>R1:(B1) Windswept<br/>R2:(B1) Windswept<br/>R3:(B1) Windswept");
  // The crafting texts appear just when the hero holds that key. The parsers do not add it, so a
  // caller has to set it before the call.
  EXPECT_FALSE(hero.contains("crafting1Info"));  // no hasValidCraftingGenes
  EXPECT_FALSE(hero.contains("crafting2Info"));

  // Lists 9 and 11 are the skill lists that the crafting lists are copied from. The even genes 0
  // to 14 name crafts, so each digit here has a label.
  genes[9] = {14, 0, 2, 4};
  genes[11] = {6, 8, 10, 12};
  ordered_json crafter = decoded_hero(genes);
  crafter["hasValidCraftingGenes"] = true;
  QelGame::add_d_r1_r2_r3_info(crafter);
  EXPECT_EQ(crafter["crafting1Info"],
            "D:Alchemy<br/>R1:Blacksmithing<br/>R2:Goldsmithing<br/>R3:Armorsmithing");
  EXPECT_EQ(crafter["crafting2Info"],
            "D:Woodworking<br/>R1:Leatherworking<br/>R2:Tailoring<br/>R3:Enchanting");

  // Labels go into the texts as they are: the page that inserts a text escapes it, once.
  ordered_json foreign = decoded_hero(genes);
  // Two labels give a text of two parts: the prefixes follow the length of the list, not a fixed
  // four.
  foreign["element"] = {"<img src=x onerror=alert(1)>", "Tom & \"Jerry's\""};
  QelGame::add_d_r1_r2_r3_info(foreign);
  EXPECT_EQ(foreign["elementInfo"], "D:<img src=x onerror=alert(1)><br/>R1:Tom & \"Jerry's\"");
}

TEST(GeneInfo, LabelsWithApostrophesStayAsTheTablesGiveThem) {
  std::array<TraitGenes, 12> visuals{};
  visuals[0] = {1, 0, 0, 0};    // gender: male
  visuals[2] = {11, 0, 11, 0};  // backAppendage: (B12) Traveler's Pack, (B1) None
  visuals[4] = {19, 0, 0, 0};   // hairStyle: (A4) Zinra's Tail
  ordered_json hero = QelGame::parse_stat_genes(0);
  hero.update(QelGame::parse_visual_genes(encode_genes(visuals)));
  EXPECT_EQ(hero["backAppendage"][0], "(B12) Traveler's Pack");
  EXPECT_EQ(QelGame::parse_back_appendage(11), "(B12) Traveler's Pack");
  EXPECT_EQ(QelGame::parse_hairstyle_options(19), "(A4) Zinra's Tail<br />(A4) Odango");
  QelGame::add_d_r1_r2_r3_info(hero);
  EXPECT_EQ(
      hero["backAppendageInfo"],
      "D:(B12) Traveler's Pack<br/>R1:(B1) None<br/>R2:(B12) Traveler's Pack<br/>R3:(B1) None");
  // R1 to R3 of gender are 0, female, yet their hairstyles are male: the D gender gene picks the
  // table for all four.
  EXPECT_EQ(hero["hairStyleInfo"],
            "D:(A4) Zinra's Tail<br/>R1:(B1) Battle Hawk<br/>R2:(B1) Battle Hawk<br/>"
            "R3:(B1) Battle Hawk");
}

TEST(GeneInfo, AClassGeneThatNamesNoClassIsAnError) {
  std::array<TraitGenes, 12> genes = kPaladinGenes;
  // The fixture's profession R2 is invalid too, so an error that names subClass also shows that
  // subClass is checked before profession.
  genes[1] = {0, 12, 0, 0};  // 12 names no class
  ordered_json hero = decoded_hero(genes);
  try {
    QelGame::add_d_r1_r2_r3_info(hero);
    FAIL();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Gene R1 of 'subClass' names no member");
  }
  // A profession gene of 1 (kPaladinGenes R2) is not a profession either.
  ordered_json other = decoded_hero(kPaladinGenes);
  EXPECT_EQ(test_rig::thrown_message([&] { QelGame::add_d_r1_r2_r3_info(other); }),
            "Gene R2 of 'profession' names no member");
}

TEST(GameFormulas, ProfessionStatsAndClassRank) {
  using qel::QelTypes::ClassEnum;
  using qel::QelTypes::ProfessionEnum;
  using qel::QelTypes::RankEnum;
  using qel::QelTypes::StatEnum;
  using Stats = std::array<StatEnum, 2>;
  EXPECT_EQ(QelGame::get_profession_stats(ProfessionEnum::Mining),
            (Stats{StatEnum::Strength, StatEnum::Endurance}));
  EXPECT_EQ(QelGame::get_profession_stats(ProfessionEnum::Gardening),
            (Stats{StatEnum::Wisdom, StatEnum::Vitality}));
  EXPECT_EQ(QelGame::get_profession_stats(ProfessionEnum::Fishing),
            (Stats{StatEnum::Agility, StatEnum::Luck}));
  EXPECT_EQ(QelGame::get_profession_stats(ProfessionEnum::Foraging),
            (Stats{StatEnum::Dexterity, StatEnum::Intelligence}));
  try {
    (void)QelGame::get_profession_stats(std::nullopt);
    FAIL();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Invalid Profession: None");
  }
  EXPECT_EQ(QelGame::get_class_rank(ClassEnum::Scholar), RankEnum::Basic);
  EXPECT_EQ(QelGame::get_class_rank(ClassEnum::Paladin), RankEnum::Advanced);
  EXPECT_EQ(QelGame::get_class_rank(ClassEnum::SpellBow), RankEnum::Elite);
  EXPECT_EQ(QelGame::get_class_rank(ClassEnum::DreadKnight), RankEnum::Exalted);
  // The index is a position in the table, not a gene: Forest stands at position 1 but is named by
  // gene 2, and gene 1 names no background.
  EXPECT_EQ(QelGame::backgrounds[1].label, "Forest");
}

// The raw string literals pass a backslash, an x and two hex digits as four characters, not as one
// byte. Each known escape becomes UTF-8, so the one for fa turns into the bytes C3 BA.
TEST(GameNames, ParseNamesReplacesKnownEscapes) {
  EXPECT_EQ(QelGame::parse_names(R"(["D\xfagheli", "\xc9l\xf3", "Ann"])"),
            ordered_json::parse("[\"D\xC3\xBAgheli\", \"\xC3\x89l\xC3\xB3\", \"Ann\"]"));
  // An escape outside the known set ends the parse with an error instead of staying in the name.
  try {
    (void)QelGame::parse_names(R"(["\xf1o"])");
    FAIL();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Unhandled unicode found");
  }
}

}  // namespace
