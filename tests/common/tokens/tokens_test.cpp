/*
 * Checks the token catalog, from its fixed members and lookups to amount conversion, identity and
 * printed texts. Most tests run a table of cases through one call. Amounts go two ways: encoding
 * turns a quantity into raw 256-bit units, and decoding turns raw units back into either a
 * fraction or a whole count, depending on whether the token has a denominator. Picture addresses
 * are built from hosts that are passed in or read from the scoped settings, so a test must install
 * its settings before asking for one.
 */
#include "common/tokens/tokens.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "support/errors.hpp"
#include "support/settings.hpp"

namespace {

using namespace eth::literals;
using eth::uint256;
using qel::Quantity;
using qel::Token;
using qel::TokenCategory;
using qel::Tokens;

// One above the largest 128-bit value. As a power of two it is exact as a double, while 2^128 - 1
// is not and rounds up to it.
const uint256 k2Pow128 = uint256(1) << 128;
const uint256 kTenPow18 = 1000000000000000000_u256;

TEST(TokenCatalog, MembersIterateInDeclarationOrderWithUniqueNamesLabelsAndSymbols) {
  const auto members = Token::all();
  ASSERT_EQ(members.size(), Token::kCount);
  // Sets drop duplicates, so each must end up as large as the catalog; two members sharing a name,
  // label or symbol would leave it short.
  std::set<std::string> names, labels, symbols;
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].index(), i);
    names.emplace(members[i].name());
    labels.insert(members[i].label());
    symbols.insert(members[i].symbol());
  }
  EXPECT_EQ(names.size(), Token::kCount);
  EXPECT_EQ(labels.size(), Token::kCount);
  EXPECT_EQ(symbols.size(), Token::kCount);
  EXPECT_EQ(members.front(), Token::WKlay);
  EXPECT_EQ(members.back(), Token::GreaterChaosStone);
}

// Comparing whole maps also catches a member in a category that is not listed here. The counts add
// up to 110, so a new token has to be added to its group's number.
TEST(TokenCatalog, GroupsHoldTheirMembers) {
  std::map<TokenCategory, int> per_category;
  for (const Token token : Token::all()) ++per_category[token.category()];
  const std::map<TokenCategory, int> expected = {
      {TokenCategory::Currency, 7}, {TokenCategory::Mining, 1},  // Gold
      {TokenCategory::Fishing, 11}, {TokenCategory::Foraging, 11}, {TokenCategory::Gardening, 3},
      {TokenCategory::Rune, 3},     {TokenCategory::Egg, 5},       {TokenCategory::Pet, 2},
      {TokenCategory::Potion, 10},  {TokenCategory::Crystal, 30},  {TokenCategory::Stone, 27},
  };
  EXPECT_EQ(per_category, expected);
}

TEST(TokenCatalog, MembersCarryTheirDescriptions) {
  // One host ends in a slash and the other does not, yet the addresses below have exactly one
  // slash at the join.
  const qel::ImageHosts hosts{"https://art.test/", "https://app.test"};
  // An empty denominator means the token is counted in whole units, and an empty image means it
  // has no picture.
  const std::vector<std::tuple<Token, std::string, std::string, TokenCategory,
                               std::optional<double>, std::optional<std::string>>>
      cases = {
          {Token::WKlay, "wKlay", "WKLAY", TokenCategory::Currency, 1e18,
           "https://app.test/static/media/klaytn-logo.d26d5c620145352aaf92.png"},  // web app
          {Token::Jewel, "Jewel", "JEWEL", TokenCategory::Currency, 1e18, std::nullopt},
          {Token::oUSDT, "oUSDT", "oUSDT", TokenCategory::Currency, 1e6, std::nullopt},
          {Token::Gold, "Gold", "QELGOLD", TokenCategory::Mining, 1e3,
           "https://art.test/art-assets/items/gold-pile.png"},
          {Token::SwiftThistle, "Swift-Thistle", "QELSWFTHSL", TokenCategory::Foraging,
           std::nullopt, "https://art.test/art-assets/items/swift-thistle.png"},
          {Token::GaiasTears, "Gaia's Tears", "QELTEARS", TokenCategory::Rune, std::nullopt,
           "https://art.test/art-assets/items/gaias-tear.png"},
          {Token::RegularPetTreat, "Regular Pet Treat", "QELREGTRT", TokenCategory::Pet,
           std::nullopt, "https://art.test/art-assets/items/pet-treat-regular.png"},
          {Token::LesserAtonementCrystal, "Lesser Atonement Crystal", "QELLATONECR",
           TokenCategory::Crystal, std::nullopt,
           "https://art.test/art-assets/items/atonement-crystal-lesser.gif"},
          {Token::GreaterChaosStone, "Greater Chaos Stone", "QELGCHSST", TokenCategory::Stone,
           std::nullopt, "https://art.test/art-assets/items/chaos-stone-greater.gif"},  // last
      };
  for (const auto& [token, label, symbol, category, denominator, image] : cases) {
    EXPECT_EQ(token.label(), label);
    EXPECT_EQ(token.symbol(), symbol) << label;
    EXPECT_EQ(token.category(), category) << label;
    EXPECT_EQ(token.denominator(), denominator) << label;
    EXPECT_EQ(token.image_url(hosts), image) << label;
  }
}

TEST(TokenCatalog, PictureHostsWithoutTrailingSlashGetOne) {
  // The reverse of the hosts above: here the art host lacks the slash. Its own path "base" must
  // survive the join.
  const qel::ImageHosts hosts{"https://art.test/base", "https://app.test/"};
  EXPECT_EQ(Token(Token::Gold).image_url(hosts),
            "https://art.test/base/art-assets/items/gold-pile.png");
  EXPECT_EQ(Token(Token::WKlay).image_url(hosts),
            "https://app.test/static/media/klaytn-logo.d26d5c620145352aaf92.png");
}

TEST(TokenCatalog, PictureHostsComeFromTheSettings) {
  // The two hosts live in different sections, the art host under game_api and the web app under
  // image_hosts. Calling image_url without arguments reads them from here.
  const support::ScopedSettings scoped(support::Settings::from_text(
      R"({"game_api": {"art_host": "http://127.0.0.1:9/art"},
          "image_hosts": {"game_web_app": "http://127.0.0.1:9/app/"}})"));
  EXPECT_EQ(Token(Token::Bloater).image_url(),
            "http://127.0.0.1:9/art/art-assets/items/bloater.png");
  EXPECT_EQ(Token(Token::WKlay).image_url(),
            "http://127.0.0.1:9/app/static/media/klaytn-logo.d26d5c620145352aaf92.png");
  EXPECT_EQ(Token(Token::Crystal).image_url(), std::nullopt);
}

TEST(TokenCatalog, AMissingPictureHostNamesItsSetting) {
  // The section exists but lacks the host. The setting is looked up only when a picture needs it,
  // so Jewel still gives an empty result while Gold throws.
  const support::ScopedSettings scoped(support::Settings::from_text(R"({"game_api": {}})"));
  EXPECT_EQ(Token(Token::Jewel).image_url(), std::nullopt);  // no picture, no setting needed
  try {
    (void)Token(Token::Gold).image_url();
    ADD_FAILURE() << "no error";
  } catch (const support::SettingError& error) {
    // The error has to carry the full dotted path, so that the user knows which setting to add.
    EXPECT_NE(std::string(error.what()).find("game_api.art_host"), std::string::npos)
        << error.what();
  }
}

TEST(TokenLookups, ByNameAndByLabelMatchExactly) {
  // Names and labels are separate lookups: each table includes a text that is valid only for the
  // other kind, and a miss gives an empty result instead of an error.
  const std::vector<std::tuple<std::string, std::optional<Token>>> by_name = {
      {"Jewel", Token::Jewel},
      {"jewel", std::nullopt},  // case counts
      {"WJewel", Token::WJewel},
      {"SwiftThistle", Token::SwiftThistle},
      {"Swift-Thistle", std::nullopt},  // a label, not a name
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : by_name) {
    EXPECT_EQ(Tokens::get_token_by_name(text), expected) << text;
  }
  const std::vector<std::tuple<std::string, std::optional<Token>>> by_label = {
      {"wJewel", Token::WJewel},
      {"WJEWEL", std::nullopt},  // a symbol, not a label
      {"WJewel", std::nullopt},  // a name, not a label
      {"Gaia's Tears", Token::GaiasTears},
      {"Jewel ", std::nullopt},
  };
  for (const auto& [text, expected] : by_label) {
    EXPECT_EQ(Tokens::get_token_by_label(text), expected) << text;
  }
}

// Going from member to text and back must give the same member, which works only as long as names
// and labels stay unique.
TEST(TokenLookups, EveryMemberIsFoundByItsNameAndLabel) {
  for (const Token token : Token::all()) {
    EXPECT_EQ(Tokens::get_token_by_name(token.name()), token) << token.name();
    EXPECT_EQ(Tokens::get_token_by_label(token.label()), token) << token.name();
  }
}

TEST(TokenAmounts, EncodeMultipliesInDoublePrecisionAndTruncates) {
  // The double nearest to 1.1 is slightly larger, so times 1e18 it lies about 89 above 1.1e18.
  // Doubles there are 128 apart, and the product rounds up to the next one, hence the 128 at the
  // end. Gold at 0.0009 * 1000 = 0.9 truncates to 0.
  const std::vector<std::tuple<Token, double, uint256>> cases = {
      {Token::Gold, 2.5, 2500_u256},
      {Token::Jewel, 1.1, 1100000000000000128_u256},  // the double product, not 1.1e18
      {Token::Shimmerskin, 0.9, 0_u256},              // whole units truncate
      {Token::Shimmerskin, 3.0, 3_u256},
      {Token::oUSDT, 1.5, 1500000_u256},
      {Token::Jewel, 100.0, 100000000000000000000_u256},  // 10^20: above 64 bits
      {Token::Jewel, 0.0, 0_u256},
      {Token::Gold, 0.0009, 0_u256},  // below one raw unit
      // 2^128 - 1 whole units is 2^128 as a double; the product is exact in 256 bits.
      {Token::Jewel, std::ldexp(1.0, 128), k2Pow128 * kTenPow18},
      {Token::Shimmerskin, std::ldexp(1.0, 128), k2Pow128},
  };
  for (const auto& [token, quantity, raw] : cases) {
    EXPECT_EQ(token.encode_amount(quantity), raw) << token.name() << " " << quantity;
  }
}

TEST(TokenAmounts, EncodeOfAWholeCountIsExactForWholeUnitTokens) {
  // Needs all 128 bits, while a double holds 53. It survives only if the whole count never passes
  // through a double.
  const uint256 approval = k2Pow128 - 1;
  EXPECT_EQ(Token(Token::Shimmerskin).encode_amount(approval), approval);
  // A denominated token multiplies in double precision, as for a fractional quantity.
  EXPECT_EQ(Token(Token::Jewel).encode_amount(approval), k2Pow128 * kTenPow18);
  EXPECT_EQ(Token(Token::Gold).encode_amount(Quantity(2.5)), 2500_u256);
  // Quantity holds either a fraction or a whole count, and both forms give the same scale: 3 *
  // 1000 = 3000.
  EXPECT_EQ(Token(Token::Gold).encode_amount(Quantity(3_u256)), 3000_u256);
  // Built-in integers are whole counts too: no rounding through a double above 2^53.
  EXPECT_EQ(Token(Token::Shimmerskin).encode_amount(std::uint64_t{18446744073709551615u}),
            18446744073709551615_u256);
  EXPECT_EQ(Token(Token::Gold).encode_amount(3), 3000_u256);
  // A negative integer must be refused; converted to an unsigned type it would turn into a huge
  // amount.
  EXPECT_THROW((void)Token(Token::Gold).encode_amount(-3), support::ValueError);
}

TEST(TokenAmounts, EncodeRejectsQuantitiesThatAreNoRawAmount) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each value has no raw form: negative, not a number, infinite, or too large. 1e60 Jewel is 1e60
  // * 1e18 = 1e78 raw units, while 2^256 is only about 1.16e77.
  const std::vector<std::tuple<Token, double>> cases = {
      {Token::Jewel, -1.0}, {Token::Shimmerskin, -3.0}, {Token::Jewel, std::nan("")},
      {Token::Gold, inf},   {Token::Jewel, 1e60},  // 10^78 raw units: above 2^256
  };
  for (const auto& [token, quantity] : cases) {
    try {
      (void)token.encode_amount(quantity);
      ADD_FAILURE() << "no error for " << quantity;
    } catch (const support::ValueError& error) {
      EXPECT_NE(std::string(error.what()).find("Cannot encode amount"), std::string::npos);
      // The label in the message tells which token the bad quantity was meant for.
      EXPECT_NE(std::string(error.what()).find(token.label()), std::string::npos) << error.what();
    }
  }
}

TEST(TokenAmounts, DecodeDividesOrKeepsTheWholeCount) {
  // Comparing the text shows the form as well as the value: 3000 raw Gold is "3.0", a fraction,
  // while 3 raw Shimmerskin is "3", a count.
  const std::vector<std::tuple<Token, uint256, std::string>> cases = {
      {Token::Gold, 2500_u256, "2.5"},
      {Token::Gold, 3000_u256, "3.0"},                      // a denominated token gives a fraction
      {Token::Shimmerskin, 3_u256, "3"},                    // whole-unit items stay integers
      {Token::Jewel, 100000000000000000000_u256, "100.0"},  // 10^20
      {Token::Jewel, 1_u256, "1e-18"},
      {Token::Jewel, k2Pow128 * kTenPow18, "3.402823669209385e+38"},                  // 2^128
      {Token::Shimmerskin, k2Pow128 - 1, "340282366920938463463374607431768211455"},  // exact
      {Token::oUSDT, 1500000_u256, "1.5"},
  };
  for (const auto& [token, raw, text] : cases) {
    EXPECT_EQ(token.decode_amount(raw).text(), text) << token.name() << " " << raw;
  }
  // Dividing by 1e18 gives back exactly 2^128, so the largest encode case above also survives the
  // way back.
  EXPECT_EQ(Token(Token::Jewel).decode_amount(k2Pow128 * kTenPow18).to_double(),
            std::ldexp(1.0, 128));
  EXPECT_TRUE(Token(Token::Shimmerskin).decode_amount(3_u256).is_whole());
  // is_whole tells which form is held, not whether the value is integral: 3000 / 1000 is 3.0 but
  // still a fraction.
  EXPECT_FALSE(Token(Token::Gold).decode_amount(3000_u256).is_whole());
}

TEST(TokenAmounts, QuantitiesCompareByValue) {
  // A count and a fraction have to be compared without rounding the count. Turned into a double,
  // 2^128 - 1 would become 2^128 and wrongly compare equal. NaN equals nothing, not even when set
  // against 0.
  const std::vector<std::tuple<Quantity, Quantity, bool>> cases = {
      {3_u256, 3.0, true},  // a count and a fraction of the same value
      {3_u256, 3.5, false},
      {3_u256, -3.0, false},
      {k2Pow128, std::ldexp(1.0, 128), true},  // exact above 64 bits
      {k2Pow128 - 1, std::ldexp(1.0, 128), false},
      {0_u256, std::nan(""), false},
      {2.5, 2.5, true},
      {7_u256, 7_u256, true},
  };
  for (const auto& [a, b, equal] : cases) {
    EXPECT_EQ(a == b, equal) << a.text() << " vs " << b.text();
    // Repeated with the sides swapped, because a mixed comparison could treat its left and right
    // operands differently.
    EXPECT_EQ(b == a, equal) << b.text() << " vs " << a.text();
  }
}

TEST(TokenAmounts, WholeCountsRoundToTheNearestDoubleTiesToEven) {
  // Half a step is therefore 4096. For base + 4097 the lowest bit decides: a conversion that first
  // cut the value to 64 bits would lose it, see an exact tie and round down to the even neighbour.
  const uint256 base = uint256(1) << 65;  // doubles near 2^65 are 2^13 apart
  const std::vector<std::tuple<uint256, double>> cases = {
      {base, 0x1p65},
      {base + 4096, 0x1p65},                   // exactly half way: to even
      {base + 4097, 0x1p65 + 0x1p13},          // just above half way: up
      {base + 3 * 4096, 0x1p65 + 2 * 0x1p13},  // half way above an odd step: up
      {base + 4095, 0x1p65},                   // below half way: down
      {(uint256(1) << 64) - 1, 0x1p64},        // the largest 64-bit count rounds up
      {(uint256(1) << 200) + 1, 0x1p200},      // only a sticky low bit
  };
  for (const auto& [count, expected] : cases) {
    EXPECT_EQ(Quantity(count).to_double(), expected) << count;
  }
}

TEST(TokenIdentity, CatalogDescriptionsAreSingleInstances) {
  const Token jewel = Token::Jewel;
  // Compares addresses, not fields: each use of a member must lead to the same description object,
  // since maps are keyed by that pointer.
  EXPECT_EQ(&jewel.info(), &Token(Token::Jewel).info());
  EXPECT_EQ(jewel.info_ptr(), Token(Token::Jewel).info_ptr());

  // The key is the pointer, so the entry stored through one Token value is found through another
  // only because both share one description.
  std::unordered_map<qel::TokenInfoPtr, int> inventory;
  inventory[Token(Token::Jewel).info_ptr()] = 5;
  EXPECT_EQ(inventory.at(jewel.info_ptr()), 5);

  // A description with equal fields is a different key.
  const auto copy =
      std::make_shared<const qel::TokenInfo>("Jewel", "JEWEL", TokenCategory::Currency, 1e18);
  // count is used here because operator[] would insert the missing key.
  EXPECT_EQ(inventory.count(copy), 0u);
  // The way back from any description to its member is its label.
  EXPECT_EQ(Tokens::get_token_by_label(copy->label()), Token::Jewel);
}

TEST(TokenIdentity, TwoPairsOfTheSamePoolAreDifferentKeys) {
  constexpr auto pool = "0x0000000000000000000000000000000000000123"_address;
  // Makes a new object on each call, with the same fields and the same pool address.
  const auto make_pair = [&] {
    return std::make_shared<const qel::TokenPair>("Jewel-Crystal LP", "JEWEL-CRYSTAL",
                                                  Token(Token::Jewel).info_ptr(),
                                                  Token(Token::Crystal).info_ptr(), pool);
  };
  std::unordered_map<qel::TokenInfoPtr, double> supplies;
  supplies[make_pair()] = 1.0;
  supplies[make_pair()] = 2.0;
  // Equal pools do not merge. To find an entry again, the caller has to keep the pointer it was
  // stored under.
  EXPECT_EQ(supplies.size(), 2u);

  const auto pair = make_pair();
  // Neither the category nor the denominator is passed in above; a pair sets LP and 1e18 itself.
  EXPECT_EQ(pair->category(), TokenCategory::LP);
  EXPECT_EQ(pair->denominator(), 1e18);
  EXPECT_EQ(pair->image_url({"https://art.test/", "https://app.test/"}), std::nullopt);
  // 3 * 10^18 raw units over 1e18 give 3.0.
  EXPECT_EQ(pair->decode_amount(kTenPow18 * 3), Quantity(3.0));
}

TEST(TokenTexts, DescriptionsPrintWithTheirClassName) {
  // Written in lower case here, but the expected texts show the last digits as AB, so printing
  // changes the case.
  constexpr auto pool = "0x00000000000000000000000000000000000000ab"_address;
  const qel::TokenPair pair("Jewel-Gold LP", "JEWEL-GOLD", Token(Token::Jewel).info_ptr(),
                            Token(Token::Gold).info_ptr(), pool);
  const qel::TokenContract contract(Token(Token::Gold).info_ptr(), pool);
  // Pins the exact texts. A pair prints both of its tokens in full, nested, while a contract shows
  // just "Gold" for its token. The score of 1 is the default, as the utility case passes only a
  // usage and a text.
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {fmt::format("{}", Token(Token::Jewel).info()),
       "TokenInfo(label=Jewel, symbol=JEWEL, category=TokenCategory.Currency)"},
      {fmt::format("{}", pair),
       "TokenPair(label=Jewel-Gold LP, symbol=JEWEL-GOLD, category=TokenCategory.LP, "
       "first=TokenInfo(label=Jewel, symbol=JEWEL, category=TokenCategory.Currency), "
       "second=TokenInfo(label=Gold, symbol=QELGOLD, category=TokenCategory.Mining), "
       "addr=0x00000000000000000000000000000000000000AB)"},
      // printed through the base, a pair still prints as a pair
      {fmt::format("{}", static_cast<const qel::TokenInfo&>(pair)).substr(0, 10), "TokenPair("},
      {fmt::format("{}", contract),
       "TokenContract(info=Gold, address=0x00000000000000000000000000000000000000AB)"},
      {fmt::format("{}", qel::TokenUtility{qel::TokenUsage::Burn, "Hero Leveling"}),
       "TokenUtility(usage=Burn, details=Hero Leveling, score=1)"},
      {fmt::format("{}", TokenCategory::Gardening), "TokenCategory.Gardening"},
      {fmt::format("{}", Token(Token::GaiasTears)), "Token.GaiasTears"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(TokenTexts, RunTimeDescriptionsKeepTheirImageAddress) {
  const qel::TokenInfo other("Mystery", "MYST", TokenCategory::Other, std::nullopt,
                             "https://img.test/myst.png");
  // The hosts are empty, which shows that a full address given at construction is returned as it
  // is and not joined to a host.
  EXPECT_EQ(other.image_url({}), "https://img.test/myst.png");
  // Without a denominator the raw count is kept as a whole count.
  EXPECT_EQ(other.decode_amount(7_u256), Quantity(7_u256));
  // A zero denominator counts in whole units, like none.
  const qel::TokenInfo zero("Zero", "ZERO", TokenCategory::Other, 0.0);
  // Used as a factor, the zero would turn every amount into 0, and decoding would divide by it.
  // Treated as whole units, 2.9 truncates to 2 and 2 decodes to 2.
  EXPECT_EQ(zero.encode_amount(2.9), 2_u256);
  EXPECT_EQ(zero.decode_amount(2_u256), Quantity(2_u256));
}

}  // namespace
