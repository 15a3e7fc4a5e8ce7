/*
 * Holds a compile-time table of tokens and turns it, on first use, into a shared catalog of
 * descriptions with look-ups by name and by label. A Token's index is its position in that
 * catalog, so the row order is checked while compiling and a description is reached without
 * searching. TokenInfo converts between quantities and raw integer units through its denominator,
 * and Quantity carries either an exact whole count or a double. Picture addresses are put together
 * only when asked for, from a stored path and a host taken from the settings or the caller. The
 * catalog is not changed once built, so the references and spans handed out stay valid as long as
 * it lives.
 */
#include "common/tokens/tokens.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <ostream>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "support/errors.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

// name(TokenCategory) indexes this array with the enumerator's numeric value, so the entries must
// follow the enumeration's order, from zero and without gaps.
constexpr std::string_view kCategoryNames[] = {QEL_TOKEN_CATEGORY_MEMBERS(QEL_MEMBER_NAME)};

// Whole-unit tokens carry no denominator.
constexpr double kWhole = 0.0;

// A picture in a form the constant table can hold: a view where Picture has an owned string, which
// catalog() fills by copying. The view must point at text with static lifetime, such as the
// literals in the rows.
struct PictureRow {
  Picture::Host host;
  std::string_view path;
};
// With host None, image_url() gives no address and does not look at the path.
constexpr PictureRow kNoPicture{Picture::Host::None, {}};
// Only the file name is stored. image_url() puts the art server and kArtItemsPath in front, so
// gold-pile.png is looked for at art-assets/items/gold-pile.png on that server.
constexpr PictureRow art_item(std::string_view file) { return {Picture::Host::ArtServer, file}; }
// Unlike an art item, this path is joined to the web app's address as it stands, so it must carry
// its folders itself.
constexpr PictureRow web_app(std::string_view path) { return {Picture::Host::WebApp, path}; }

// One catalog entry, made of views and plain values so that the whole table is a constant the
// static_asserts below can read.
struct TokenRow {
  Token token;  // the member the row describes; its name comes with the member
  // Also the key of the look-up by label, so it has to be unique: by_label keeps only the first of
  // two rows with the same text.
  std::string_view label;
  std::string_view symbol;
  TokenCategory category;
  // Raw units in one shown unit: with Gold's 1e3, raw 1500 reads as 1.5.
  double denominator;  // kWhole for tokens counted in whole units
  PictureRow picture;
};

// The catalog, in declaration order of the members.
constexpr TokenRow kCatalog[] = {
    {Token::WKlay, "wKlay", "WKLAY", TokenCategory::Currency, 1e18,
     web_app("static/media/klaytn-logo.d26d5c620145352aaf92.png")},
    {Token::Jewel, "Jewel", "JEWEL", TokenCategory::Currency, 1e18, kNoPicture},
    {Token::WJewel, "wJewel", "WJEWEL", TokenCategory::Currency, 1e18, kNoPicture},
    {Token::Jade, "Jade", "JADE", TokenCategory::Currency, 1e18, kNoPicture},
    {Token::Crystal, "Crystal", "CRYSTAL", TokenCategory::Currency, 1e18, kNoPicture},
    {Token::oUSDT, "oUSDT", "oUSDT", TokenCategory::Currency, 1e6, kNoPicture},
    {Token::USDC, "USDC", "USDC", TokenCategory::Currency, 1e18, kNoPicture},
    {Token::Gold, "Gold", "QELGOLD", TokenCategory::Mining, 1e3, art_item("gold-pile.png")},
    {Token::Shimmerskin, "Shimmerskin", "QELSHIMMERSKIN", TokenCategory::Fishing, kWhole,
     art_item("shimmerskin.png")},
    {Token::Ambertaffy, "Ambertaffy", "QELAMBRTFY", TokenCategory::Foraging, kWhole,
     art_item("ambertaffy.png")},
    {Token::Milkweed, "Milkweed", "QELMILKWEED", TokenCategory::Gardening, kWhole,
     art_item("milkweed.png")},
    {Token::Darkweed, "Darkweed", "QELDRKWD", TokenCategory::Foraging, kWhole,
     art_item("darkweed.png")},
    {Token::Spiderfruit, "Spiderfruit", "QELSPIDRFRT", TokenCategory::Gardening, kWhole,
     art_item("spider-fruit.png")},
    {Token::Bluestem, "Bluestem", "QELBLUESTEM", TokenCategory::Gardening, kWhole,
     art_item("bluestem.png")},
    {Token::Ironscale, "Ironscale", "QELIRONSCALE", TokenCategory::Fishing, kWhole,
     art_item("ironscale.png")},
    {Token::Lanterneye, "Lanterneye", "QELLANTERNEYE", TokenCategory::Fishing, kWhole,
     art_item("lanterneye.png")},
    {Token::Rockroot, "Rockroot", "QELRCKRT", TokenCategory::Foraging, kWhole,
     art_item("rockroot.png")},
    {Token::Goldvein, "Goldvein", "QELGLDVN", TokenCategory::Foraging, kWhole,
     art_item("goldvein.png")},
    {Token::Silverfin, "Silverfin", "QELSILVERFIN", TokenCategory::Fishing, kWhole,
     art_item("silverfin.png")},
    {Token::SwiftThistle, "Swift-Thistle", "QELSWFTHSL", TokenCategory::Foraging, kWhole,
     art_item("swift-thistle.png")},
    {Token::Sailfish, "Sailfish", "QELSAILFISH", TokenCategory::Fishing, kWhole,
     art_item("sailfish.png")},
    {Token::Redgill, "Redgill", "QELREDGILL", TokenCategory::Fishing, kWhole,
     art_item("redgill.png")},
    {Token::Redleaf, "Redleaf", "QELRDLF", TokenCategory::Foraging, kWhole,
     art_item("redleaf.png")},
    {Token::Bloater, "Bloater", "QELBLOATER", TokenCategory::Fishing, kWhole,
     art_item("bloater.png")},
    {Token::Ragweed, "Ragweed", "QELRGWD", TokenCategory::Foraging, kWhole,
     art_item("ragweed.png")},
    {Token::KingPincer, "King Pincer", "QELKINGPNCR", TokenCategory::Fishing, kWhole,
     art_item("king-pincer.png")},
    {Token::ShaggyCaps, "Shaggy Caps", "QELSHAGCAP", TokenCategory::Foraging, kWhole,
     art_item("shaggyCaps.png")},
    {Token::SkunkShade, "Skunk Shade", "QELSKNSHADE", TokenCategory::Foraging, kWhole,
     art_item("skunkShade.png")},
    {Token::ThreeEyedEel, "Three-Eyed Eel", "QELTHREEL", TokenCategory::Fishing, kWhole,
     art_item("threeEyedEel.png")},
    {Token::Knaproot, "Knaproot", "QELKNAPROOT", TokenCategory::Foraging, kWhole,
     art_item("knaproot.png")},
    {Token::SpeckleTail, "Speckle Tail", "QELSPCKLTL", TokenCategory::Fishing, kWhole,
     art_item("speckle-tail.png")},
    {Token::FrostBloater, "Frost Bloater", "QELFBLOATER", TokenCategory::Fishing, kWhole,
     art_item("frost-bloater.png")},
    {Token::FrostDrum, "Frost Drum", "QELFROSTDRM", TokenCategory::Foraging, kWhole,
     art_item("frost-drum.png")},
    {Token::GaiasTears, "Gaia's Tears", "QELTEARS", TokenCategory::Rune, kWhole,
     art_item("gaias-tear.png")},
    {Token::ShvasRune, "Shvas Rune", "QELSHVAS", TokenCategory::Rune, kWhole,
     art_item("shvas-rune.gif")},
    {Token::MokshaRune, "Moksha Rune", "QELMOKSHA", TokenCategory::Rune, kWhole,
     art_item("moksha-rune.gif")},
    {Token::GoldPetEgg, "Gold Pet Egg", "QELGOLDEGG", TokenCategory::Egg, kWhole,
     art_item("pet-egg-golden.gif")},
    {Token::BluePetEgg, "Blue Pet Egg", "QELBLUEEGG", TokenCategory::Egg, kWhole,
     art_item("pet-egg-blue.png")},
    {Token::GreyPetEgg, "Grey Pet Egg", "QELGREGG", TokenCategory::Egg, kWhole,
     art_item("pet-egg-grey.png")},
    {Token::GreenPetEgg, "Green Pet Egg", "QELGREENEGG", TokenCategory::Egg, kWhole,
     art_item("pet-egg-green.png")},
    {Token::YellowPetEgg, "Yellow Pet Egg", "QELYELOWEGG", TokenCategory::Egg, kWhole,
     art_item("pet-egg-yellow.png")},
    {Token::RegularPetTreat, "Regular Pet Treat", "QELREGTRT", TokenCategory::Pet, kWhole,
     art_item("pet-treat-regular.png")},
    {Token::PremiumPetTreat, "Premium Pet Treat", "QELPRMTRT", TokenCategory::Pet, kWhole,
     art_item("pet-treat-premium.png")},
    {Token::StaminaVial, "Stamina Vial", "QELSTMNPTN", TokenCategory::Potion, kWhole,
     art_item("stamina-potion.png")},
    {Token::HealthVial, "Health Vial", "QELHLTHVIAL", TokenCategory::Potion, kWhole,
     art_item("health-potion.png")},
    {Token::ManaVial, "Mana Vial", "QELMNVIAL", TokenCategory::Potion, kWhole,
     art_item("mana-potion.png")},
    {Token::AntiPoisonPotion, "Anti-Poison Potion", "QELANTPSN", TokenCategory::Potion, kWhole,
     art_item("antipoison-potion.png")},
    {Token::AntiBlindingPotion, "Anti-Blinding Potion", "QELANTBLND", TokenCategory::Potion, kWhole,
     art_item("blindness-potion.png")},
    {Token::MagicResistancePotion, "Magic Resistance Potion", "QELMGCRSPTN", TokenCategory::Potion,
     kWhole, art_item("magic-resist-potion.png")},
    {Token::ToughnessPotion, "Toughness Potion", "QELTFNSPTN", TokenCategory::Potion, kWhole,
     art_item("toughness-potion.png")},
    {Token::FullHealthPotion, "Full Health Potion", "QELFHLTHPTN", TokenCategory::Potion, kWhole,
     art_item("health-potion-large.png")},
    {Token::FullManaPotion, "Full Mana Potion", "QELFMNPTN", TokenCategory::Potion, kWhole,
     art_item("mana-potion-large.png")},
    {Token::SwiftnessPotion, "Swiftness Potion", "QELSWFTPTN", TokenCategory::Potion, kWhole,
     art_item("swiftness-potion.png")},
    {Token::LesserMightCrystal, "Lesser Might Crystal", "QELLMGHTCR", TokenCategory::Crystal,
     kWhole, art_item("might-crystal-lesser.gif")},
    {Token::LesserFinesseCrystal, "Lesser Finesse Crystal", "QELLFINCR", TokenCategory::Crystal,
     kWhole, art_item("finesse-crystal-lesser.gif")},
    {Token::LesserSwiftnessCrystal, "Lesser Swiftness Crystal", "QELLSWFTCR",
     TokenCategory::Crystal, kWhole, art_item("swiftness-crystal-lesser.gif")},
    {Token::LesserVigorCrystal, "Lesser Vigor Crystal", "QELLVGRCR", TokenCategory::Crystal, kWhole,
     art_item("vigor-crystal-lesser.gif")},
    {Token::LesserFortitudeCrystal, "Lesser Fortitude Crystal", "QELLFRTICR",
     TokenCategory::Crystal, kWhole, art_item("fortitude-crystal-lesser.gif")},
    {Token::LesserWitCrystal, "Lesser Wit Crystal", "QELLWITCR", TokenCategory::Crystal, kWhole,
     art_item("wit-crystal-lesser.gif")},
    {Token::LesserInsightCrystal, "Lesser Insight Crystal", "QELLINSCR", TokenCategory::Crystal,
     kWhole, art_item("insight-crystal-lesser.gif")},
    {Token::LesserFortuneCrystal, "Lesser Fortune Crystal", "QELLFRTUCR", TokenCategory::Crystal,
     kWhole, art_item("fortune-crystal-lesser.gif")},
    {Token::LesserChaosCrystal, "Lesser Chaos Crystal", "QELLCHSCR", TokenCategory::Crystal, kWhole,
     art_item("chaos-crystal-lesser.gif")},
    {Token::LesserAtonementCrystal, "Lesser Atonement Crystal", "QELLATONECR",
     TokenCategory::Crystal, kWhole, art_item("atonement-crystal-lesser.gif")},
    {Token::MightCrystal, "Might Crystal", "QELMGHTCR", TokenCategory::Crystal, kWhole,
     art_item("might-crystal.gif")},
    {Token::FinesseCrystal, "Finesse Crystal", "QELFINCR", TokenCategory::Crystal, kWhole,
     art_item("finesse-crystal.gif")},
    {Token::SwiftnessCrystal, "Swiftness Crystal", "QELSWFTCR", TokenCategory::Crystal, kWhole,
     art_item("swiftness-crystal.gif")},
    {Token::VigorCrystal, "Vigor Crystal", "QELVGRCR", TokenCategory::Crystal, kWhole,
     art_item("vigor-crystal.gif")},
    {Token::FortitudeCrystal, "Fortitude Crystal", "QELFRTICR", TokenCategory::Crystal, kWhole,
     art_item("fortitude-crystal.gif")},
    {Token::WitCrystal, "Wit Crystal", "QELWITCR", TokenCategory::Crystal, kWhole,
     art_item("wit-crystal.gif")},
    {Token::InsightCrystal, "Insight Crystal", "QELINSCR", TokenCategory::Crystal, kWhole,
     art_item("insight-crystal.gif")},
    {Token::FortuneCrystal, "Fortune Crystal", "QELFRTUCR", TokenCategory::Crystal, kWhole,
     art_item("fortune-crystal.gif")},
    {Token::ChaosCrystal, "Chaos Crystal", "QELCHSCR", TokenCategory::Crystal, kWhole,
     art_item("chaos-crystal.gif")},
    {Token::AtonementCrystal, "Atonement Crystal", "QELATONECR", TokenCategory::Crystal, kWhole,
     art_item("atonement-crystal.gif")},
    {Token::GreaterMightCrystal, "Greater Might Crystal", "QELGMGHTCR", TokenCategory::Crystal,
     kWhole, art_item("might-crystal-greater.gif")},
    {Token::GreaterFinesseCrystal, "Greater Finesse Crystal", "QELGFINCR", TokenCategory::Crystal,
     kWhole, art_item("finesse-crystal-greater.gif")},
    {Token::GreaterSwiftnessCrystal, "Greater Swiftness Crystal", "QELGSWFTCR",
     TokenCategory::Crystal, kWhole, art_item("swiftness-crystal-greater.gif")},
    {Token::GreaterVigorCrystal, "Greater Vigor Crystal", "QELGVGRCR", TokenCategory::Crystal,
     kWhole, art_item("vigor-crystal-greater.gif")},
    {Token::GreaterFortitudeCrystal, "Greater Fortitude Crystal", "QELGFRTICR",
     TokenCategory::Crystal, kWhole, art_item("fortitude-crystal-greater.gif")},
    {Token::GreaterWitCrystal, "Greater Wit Crystal", "QELGWITCR", TokenCategory::Crystal, kWhole,
     art_item("wit-crystal-greater.gif")},
    {Token::GreaterInsightCrystal, "Greater Insight Crystal", "QELGINSCR", TokenCategory::Crystal,
     kWhole, art_item("insight-crystal-greater.gif")},
    {Token::GreaterFortuneCrystal, "Greater Fortune Crystal", "QELGFRTUCR", TokenCategory::Crystal,
     kWhole, art_item("fortune-crystal-greater.gif")},
    {Token::GreaterChaosCrystal, "Greater Chaos Crystal", "QELGCHSCR", TokenCategory::Crystal,
     kWhole, art_item("chaos-crystal-greater.gif")},
    {Token::GreaterAtonementCrystal, "Greater Atonement Crystal", "QELGATONECR",
     TokenCategory::Crystal, kWhole, art_item("atonement-crystal-greater.gif")},
    {Token::LesserMightStone, "Lesser Might Stone", "QELLMGHTST", TokenCategory::Stone, kWhole,
     art_item("might-stone-lesser.gif")},
    {Token::LesserFinesseStone, "Lesser Finesse Stone", "QELLFINST", TokenCategory::Stone, kWhole,
     art_item("finesse-stone-lesser.gif")},
    {Token::LesserSwiftnessStone, "Lesser Swiftness Stone", "QELLSWFTST", TokenCategory::Stone,
     kWhole, art_item("swiftness-stone-lesser.gif")},
    {Token::LesserVigorStone, "Lesser Vigor Stone", "QELLVGRST", TokenCategory::Stone, kWhole,
     art_item("vigor-stone-lesser.gif")},
    {Token::LesserFortitudeStone, "Lesser Fortitude Stone", "QELLFRTIST", TokenCategory::Stone,
     kWhole, art_item("fortitude-stone-lesser.gif")},
    {Token::LesserWitStone, "Lesser Wit Stone", "QELLWITST", TokenCategory::Stone, kWhole,
     art_item("wit-stone-lesser.gif")},
    {Token::LesserInsightStone, "Lesser Insight Stone", "QELLINSST", TokenCategory::Stone, kWhole,
     art_item("insight-stone-lesser.gif")},
    {Token::LesserFortuneStone, "Lesser Fortune Stone", "QELLFRTUST", TokenCategory::Stone, kWhole,
     art_item("fortune-stone-lesser.gif")},
    {Token::LesserChaosStone, "Lesser Chaos Stone", "QELLCHSST", TokenCategory::Stone, kWhole,
     art_item("chaos-stone-lesser.gif")},
    {Token::MightStone, "Might Stone", "QELMGHTST", TokenCategory::Stone, kWhole,
     art_item("might-stone.gif")},
    {Token::FinesseStone, "Finesse Stone", "QELFINST", TokenCategory::Stone, kWhole,
     art_item("finesse-stone.gif")},
    {Token::SwiftnessStone, "Swiftness Stone", "QELSWFTST", TokenCategory::Stone, kWhole,
     art_item("swiftness-stone.gif")},
    {Token::VigorStone, "Vigor Stone", "QELVGRST", TokenCategory::Stone, kWhole,
     art_item("vigor-stone.gif")},
    {Token::FortitudeStone, "Fortitude Stone", "QELFRTIST", TokenCategory::Stone, kWhole,
     art_item("fortitude-stone.gif")},
    {Token::WitStone, "Wit Stone", "QELWITST", TokenCategory::Stone, kWhole,
     art_item("wit-stone.gif")},
    {Token::InsightStone, "Insight Stone", "QELINSST", TokenCategory::Stone, kWhole,
     art_item("insight-stone.gif")},
    {Token::FortuneStone, "Fortune Stone", "QELFRTUST", TokenCategory::Stone, kWhole,
     art_item("fortune-stone.gif")},
    {Token::ChaosStone, "Chaos Stone", "QELCHSST", TokenCategory::Stone, kWhole,
     art_item("chaos-stone.gif")},
    {Token::GreaterMightStone, "Greater Might Stone", "QELGMGHTST", TokenCategory::Stone, kWhole,
     art_item("might-stone-greater.gif")},
    {Token::GreaterFinesseStone, "Greater Finesse Stone", "QELGFINST", TokenCategory::Stone, kWhole,
     art_item("finesse-stone-greater.gif")},
    {Token::GreaterSwiftnessStone, "Greater Swiftness Stone", "QELGSWFTST", TokenCategory::Stone,
     kWhole, art_item("swiftness-stone-greater.gif")},
    {Token::GreaterVigorStone, "Greater Vigor Stone", "QELGVGRST", TokenCategory::Stone, kWhole,
     art_item("vigor-stone-greater.gif")},
    {Token::GreaterFortitudeStone, "Greater Fortitude Stone", "QELGFRTIST", TokenCategory::Stone,
     kWhole, art_item("fortitude-stone-greater.gif")},
    {Token::GreaterWitStone, "Greater Wit Stone", "QELGWITST", TokenCategory::Stone, kWhole,
     art_item("wit-stone-greater.gif")},
    {Token::GreaterInsightStone, "Greater Insight Stone", "QELGINSST", TokenCategory::Stone, kWhole,
     art_item("insight-stone-greater.gif")},
    {Token::GreaterFortuneStone, "Greater Fortune Stone", "QELGFRTUST", TokenCategory::Stone,
     kWhole, art_item("fortune-stone-greater.gif")},
    {Token::GreaterChaosStone, "Greater Chaos Stone", "QELGCHSST", TokenCategory::Stone, kWhole,
     art_item("chaos-stone-greater.gif")},
};

// infos gets one entry per row and is indexed by Token without a bounds check, so a member lacking
// its row would read past the end. Adding a member without a row stops the build here.
static_assert(std::size(kCatalog) == Token::kCount);
// Row i must describe the member with index i, because info() uses the index as a position and
// never compares tokens. If the Jewel and WJewel rows changed places, row 1 would carry index 2,
// and without this check Jewel would be given wJewel's label and symbol.
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kCatalog); ++i) {
        if (kCatalog[i].token.index() != i) return false;
      }
      return true;
    }(),
    "catalog rows must follow the members' declaration order");

// Item pictures lie under this path of the art server.
constexpr std::string_view kArtItemsPath = "art-assets/items/";

// Adds a slash only when the base is non-empty and does not end in one: "host" and "host/" both
// give "host/a.png" for "a.png". An empty base gives the bare path. Paths should not begin with a
// slash, since none is removed.
std::string join_url(std::string_view base, std::string_view path) {
  std::string url(base);
  if (!url.empty() && url.back() != '/') url.push_back('/');
  url.append(path);
  return url;
}

// The run-time form of kCatalog. infos and members are both in row order, so one Token index is
// valid for either; the two maps lead from a text back to its Token.
struct Catalog {
  // Each description is its own heap object, so its address stays the same when the vector or the
  // whole Catalog is moved.
  std::vector<TokenInfoPtr> infos;
  std::vector<Token> members;
  // The keys of both maps are views and own no text, so what they point at must live as long as
  // the map.
  std::unordered_map<std::string_view, Token> by_name;
  std::unordered_map<std::string_view, Token> by_label;
};

// The first caller builds the catalog, and the language makes other threads wait until the static
// is ready. Being local to the function, it is also ready for callers that run during static
// initialisation.
const Catalog& catalog() {
  static const Catalog instance = [] {
    Catalog built;
    built.infos.reserve(std::size(kCatalog));
    for (const TokenRow& row : kCatalog) {
      std::optional<double> denominator;
      // The exact comparison works because the rows use the kWhole constant itself. The optional
      // left empty sends these tokens down the whole-unit path in encode_amount() and
      // decode_amount().
      if (row.denominator != kWhole) denominator = row.denominator;
      Picture picture{row.picture.host, std::string(row.picture.path)};
      auto info = std::make_shared<const TokenInfo>(std::string(row.label), std::string(row.symbol),
                                                    row.category, denominator, std::move(picture));
      built.members.push_back(row.token);
      built.by_name.emplace(row.token.name(), row.token);
      // The label is reached through info, so this has to come before the move below, which leaves
      // info null. emplace changes nothing when the key is already present.
      built.by_label.emplace(info->label(), row.token);
      built.infos.push_back(std::move(info));
    }
    return built;
  }();
  return instance;
}

// Exact conversion of a finite, non-negative double below 2^256 (already truncated).
eth::uint256 whole_from_double(double value) {
  // Below 2^64 the plain cast is exact. It also keeps zero and small values away from the shift
  // below, whose count would be negative for them: 1.0 has exponent 1, giving -52.
  if (value < 0x1p64) return eth::uint256(static_cast<std::uint64_t>(value));
  int exponent = 0;
  const double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent
  // A double has 53 significant bits, so scaling the mantissa by 2^53 leaves an integer and the
  // cast loses nothing. For 2^64, frexp gives 0.5 and exponent 65, so digits is 2^52 and the shift
  // by 65 - 53 = 12 restores 2^64.
  const auto digits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
  // The exponent lies between 65 and 256 here, so the shift is 12 to 203 and the top bit stays
  // within 256 bits.
  return eth::uint256(digits) << (exponent - 53);
}

// Nearest double, ties to even, as a correctly rounded integer-to-float conversion gives.
double to_nearest_double(const eth::uint256& value) { return static_cast<double>(value); }

}  // namespace

std::string Quantity::text() const {
  // The test has to come first: std::get<1> throws if the variant holds the whole count instead of
  // the double.
  if (const auto* count = whole()) return eth::to_decimal(*count);
  return support::py::repr(std::get<1>(value_));
}

// Two whole counts compare as integers and two doubles by the usual floating-point rule, where NaN
// equals nothing. A mixed pair is compared as integers rather than by rounding the count: 3 equals
// 3.0 but not 3.5, and 2^53 + 1 differs from the double 2^53, to which it would round.
bool operator==(const Quantity& a, const Quantity& b) noexcept {
  const auto* a_whole = a.whole();
  const auto* b_whole = b.whole();
  if (a_whole && b_whole) return *a_whole == *b_whole;
  if (!a_whole && !b_whole) return std::get<1>(a.value_) == std::get<1>(b.value_);
  // Exactly one side is whole from here on; picking each part by kind makes the result the same
  // whichever operand comes first.
  const eth::uint256& count = a_whole ? *a_whole : *b_whole;
  const double fraction = a_whole ? std::get<1>(b.value_) : std::get<1>(a.value_);
  // Keeps the argument of whole_from_double() within its bounds and answers false for negatives,
  // fractions and infinities. The range test is negated as a whole because NaN fails both
  // comparisons and so ends here too.
  if (!(fraction >= 0.0 && fraction < 0x1p256) || std::trunc(fraction) != fraction) return false;
  return whole_from_double(fraction) == count;
}

std::ostream& operator<<(std::ostream& out, const Quantity& quantity) {
  return out << quantity.text();
}

// There is no bounds check, so the value must be a real enumerator and not an arbitrary number
// cast to the type.
std::string_view name(TokenCategory category) noexcept {
  return kCategoryNames[static_cast<std::size_t>(category)];
}

// Every value other than Earn reads as "Burn", so a further usage would need a branch of its own.
std::string_view name(TokenUsage usage) noexcept {
  return usage == TokenUsage::Earn ? "Earn" : "Burn";
}

// Counts above 2^53 may lose their last digits: 2^53 + 1 comes back as 2^53. whole() keeps the
// exact count.
double Quantity::to_double() const noexcept {
  if (const auto* count = whole()) return to_nearest_double(*count);
  return std::get<1>(value_);
}

// A given address becomes an Absolute picture, which image_url() later returns unchanged; without
// one a default Picture is passed on. The delegated constructor sets the fields.
TokenInfo::TokenInfo(std::string label, std::string symbol, TokenCategory category,
                     std::optional<double> denominator, std::optional<std::string> image_url)
    : TokenInfo(std::move(label), std::move(symbol), category, denominator,
                image_url ? Picture{Picture::Host::Absolute, std::move(*image_url)} : Picture{}) {}

// The denominator is stored as given, unchecked; counts_whole_units() decides later what an absent
// or zero one means.
TokenInfo::TokenInfo(std::string label, std::string symbol, TokenCategory category,
                     std::optional<double> denominator, Picture picture)
    : label_(std::move(label)),
      symbol_(std::move(symbol)),
      category_(category),
      denominator_(denominator),
      picture_(std::move(picture)) {}

// Depends only on the picture and the given hosts, never on the settings. For Gold and the art
// server "host" the result is "host/art-assets/items/gold-pile.png".
std::optional<std::string> TokenInfo::image_url(const ImageHosts& hosts) const {
  switch (picture_.host) {
    case Picture::Host::None:
      return std::nullopt;
    case Picture::Host::Absolute:
      return picture_.path;
    case Picture::Host::ArtServer:
      return join_url(hosts.art_server, std::string(kArtItemsPath) + picture_.path);
    case Picture::Host::WebApp:
      return join_url(hosts.web_app, picture_.path);
  }
  // Reached only for a host value that no case names. Having no default label lets compilers warn
  // when a new enumerator is left out of the switch.
  return std::nullopt;
}

// Reads just the one setting this picture needs, so a token without a picture, or with an absolute
// address, does not touch the settings. The setting is read on each call and not kept in the
// description.
std::optional<std::string> TokenInfo::image_url() const {
  ImageHosts hosts;
  if (picture_.host == Picture::Host::ArtServer) {
    hosts.art_server = support::settings().text(ImageHosts::kArtServerSetting);
  } else if (picture_.host == Picture::Host::WebApp) {
    hosts.web_app = support::settings().text(ImageHosts::kWebAppSetting);
  }
  return image_url(hosts);
}

// A denominator of 0.0 counts as absent, which also keeps decode_amount() from dividing by zero.
bool TokenInfo::counts_whole_units() const noexcept {
  return !denominator_ || *denominator_ == 0.0;
}

// Scales by the denominator, drops the fraction and converts the rest exactly. With a denominator
// of 1e3, 1.2345 becomes 1234.5 and is encoded as 1234; a whole-unit token turns 2.9 into 2.
eth::uint256 TokenInfo::encode_amount(double quantity) const {
  // The fraction must go before whole_from_double(), which expects a truncated value. It also goes
  // before the range check, so a product between -1 and 0 counts as zero.
  const double raw = std::trunc(counts_whole_units() ? quantity : quantity * *denominator_);
  // 2^256 is the first double that no longer fits; NaN fails every comparison.
  if (!(raw >= 0.0 && raw < 0x1p256)) {
    // Overflow is refused rather than wrapped: with a denominator of 1e18, a quantity of 1e60
    // gives 1e78, above 2^256 (about 1.16e77).
    throw support::ValueError(
        fmt::format("Cannot encode amount {} of {}: not a quantity from 0 up to 2^256 raw units",
                    quantity, label_));
  }
  return whole_from_double(raw);
}

// Whole-unit tokens pass the count through with all its 256 bits. Otherwise it travels as a
// double, so a count that needs more than 53 significant bits is rounded before it is scaled, and
// the range check of the double overload applies.
eth::uint256 TokenInfo::encode_amount(const eth::uint256& quantity) const {
  if (counts_whole_units()) return quantity;
  return encode_amount(to_nearest_double(quantity));
}

// Chooses by what the quantity holds, so an exact count for a whole-unit token never passes
// through a double.
eth::uint256 TokenInfo::encode_amount(const Quantity& quantity) const {
  if (const auto* count = quantity.whole()) return encode_amount(*count);
  return encode_amount(quantity.to_double());
}

// Which kind of Quantity comes back depends on the token: an exact count for whole units, else a
// double, as raw 1234 with a denominator of 1e3 gives 1.234. Large raw amounts are rounded on the
// way, so encoding the result again need not give the same raw number.
Quantity TokenInfo::decode_amount(const eth::uint256& raw) const {
  if (counts_whole_units()) return raw;
  return to_nearest_double(raw) / *denominator_;
}

// Leaves out the denominator and the picture, so equal texts do not prove equal descriptions.
std::string TokenInfo::text() const {
  return fmt::format("TokenInfo(label={}, symbol={}, category={})", label_, symbol_, category_);
}

// A pair is itself a token of category LP with a fixed denominator of 1e18, so the inherited
// conversions apply to it: 1.5 encodes as 1500000000000000000.
TokenPair::TokenPair(std::string label, std::string symbol, TokenInfoPtr first, TokenInfoPtr second,
                     eth::Address address)
    : TokenInfo(std::move(label), std::move(symbol), TokenCategory::LP, 1e18),
      first_(std::move(first)),
      second_(std::move(second)),
      address_(address) {}

// Nests the full text of both members and writes "None" for a null one, so a pair can be printed
// without its members set.
std::string TokenPair::text() const {
  return fmt::format("TokenPair(label={}, symbol={}, category={}, first={}, second={}, addr={})",
                     label(), symbol(), category(), first_ ? first_->text() : "None",
                     second_ ? second_->text() : "None", address_);
}

TokenContract::TokenContract(TokenInfoPtr info, eth::Address address)
    : info_(std::move(info)), address_(address) {
  // Tests info_ and not the parameter, which is null after the move. With NDEBUG defined the check
  // disappears while text() still dereferences the pointer, so passing a non-null description is
  // the caller's duty.
  assert(info_ && "a token contract needs its token's description");
}

std::string TokenContract::text() const {
  return fmt::format("TokenContract(info={}, address={})", info_->label(), address_);
}

std::string TokenUtility::text() const {
  return fmt::format("TokenUtility(usage={}, details={}, score={})", usage, details, score);
}

// Must not go through catalog(): building the catalog calls name(), and entering a static's
// initialisation again from within itself is undefined behaviour.
std::string_view Token::name() const noexcept { return detail::kTokenNames[index_]; }

// The index is used unchecked; the static_asserts on kCatalog are what tie each position to its
// member.
const TokenInfo& Token::info() const noexcept { return *catalog().infos[index_]; }

// Gives the catalog's own pointer; copying it shares ownership of the description.
const TokenInfoPtr& Token::info_ptr() const noexcept { return catalog().infos[index_]; }

// A view of the catalog's own vector in index order; nothing is copied.
std::span<const Token> Token::all() noexcept { return catalog().members; }

// Needs the exact name, case included; an unknown one gives none instead of throwing.
std::optional<Token> Tokens::get_token_by_name(std::string_view name) {
  const auto& table = catalog().by_name;
  if (const auto found = table.find(name); found != table.end()) return found->second;
  return std::nullopt;
}

// Labels are matched as shown to people, with their spaces, hyphens and capitals: "Three-Eyed Eel"
// finds its token, "three-eyed eel" gives none.
std::optional<Token> Tokens::get_token_by_label(std::string_view label) {
  const auto& table = catalog().by_label;
  if (const auto found = table.find(label); found != table.end()) return found->second;
  return std::nullopt;
}

}  // namespace qel
