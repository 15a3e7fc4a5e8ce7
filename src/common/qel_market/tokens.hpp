#pragma once
/// The token catalog: every currency and game item with its label, symbol, category,
/// denominator and picture, and the run-time descriptions built beside it.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "eth/address.hpp"
#include "eth/uint256.hpp"
#include "qel_market/text_formatter.hpp"

namespace qel {

/// Kind of token. `Other` marks run-time descriptions of contracts outside the catalog,
/// `LP` liquidity-pool tokens; no catalog member uses either.
enum class TokenCategory : std::uint8_t {
  Currency,
  Gardening,
  Fishing,
  Foraging,
  Mining,
  Rune,
  Potion,
  Stone,
  Crystal,
  Egg,
  Pet,
  Other,
  LP,
};

/// The category's value, which is its own name ("Currency").
[[nodiscard]] std::string_view name(TokenCategory category) noexcept;

/// How a token is obtained (`Earn`) or spent (`Burn`).
enum class TokenUsage : std::uint8_t { Earn, Burn };

[[nodiscard]] std::string_view name(TokenUsage usage) noexcept;

/// A decoded amount: a token counted in whole units keeps its exact integer count, a
/// denominated token gives a fractional quantity.
class Quantity {
 public:
  Quantity(double fraction) noexcept : value_(fraction) {}         // NOLINT: implicit on purpose
  Quantity(const eth::uint256& whole) noexcept : value_(whole) {}  // NOLINT

  [[nodiscard]] bool is_whole() const noexcept { return value_.index() == 0; }
  /// The exact count when the quantity is in whole units, else null.
  [[nodiscard]] const eth::uint256* whole() const noexcept { return std::get_if<0>(&value_); }
  /// The quantity as a number; a whole count is rounded to the nearest double.
  [[nodiscard]] double to_double() const noexcept;

  /// Python's text of the number: "3" for a whole count, "2.5" or "1e-18" for a fraction.
  [[nodiscard]] std::string text() const;

  /// Equal by value, as Python compares an integer with a float: 3 equals 3.0.
  friend bool operator==(const Quantity& a, const Quantity& b) noexcept;
  /// Writes text(), so test failures show the number.
  friend std::ostream& operator<<(std::ostream& out, const Quantity& quantity);

 private:
  std::variant<eth::uint256, double> value_;
};

/// Where a token's picture lies: nowhere, at a full address, or at a path under the game's
/// art server or web application (both hosts are settings).
struct Picture {
  enum class Host : std::uint8_t { None, Absolute, ArtServer, WebApp };
  Host host = Host::None;
  std::string path;
};

/// Base addresses of the game's art server and web application.
struct ImageHosts {
  static constexpr std::string_view kArtServerSetting = "game_api.art_host";
  static constexpr std::string_view kWebAppSetting = "image_hosts.game_web_app";

  std::string art_server;
  std::string web_app;
};

/// One description of one token. Descriptions are compared and hashed by identity, never by
/// their fields: the catalog's are single shared instances, so maps keyed by them agree
/// across the system, while one made at run time is a new key each time it is made. Hence
/// no copies, and maps key on `TokenInfoPtr`.
class TokenInfo {
 public:
  /// `denominator`: raw units per whole token; none or zero counts the token in whole units.
  TokenInfo(std::string label, std::string symbol, TokenCategory category,
            std::optional<double> denominator = std::nullopt,
            std::optional<std::string> image_url = std::nullopt);
  TokenInfo(std::string label, std::string symbol, TokenCategory category,
            std::optional<double> denominator, Picture picture);
  TokenInfo(const TokenInfo&) = delete;
  TokenInfo& operator=(const TokenInfo&) = delete;
  virtual ~TokenInfo() = default;

  [[nodiscard]] const std::string& label() const noexcept { return label_; }
  [[nodiscard]] const std::string& symbol() const noexcept { return symbol_; }
  [[nodiscard]] TokenCategory category() const noexcept { return category_; }
  [[nodiscard]] std::optional<double> denominator() const noexcept { return denominator_; }
  [[nodiscard]] const Picture& picture() const noexcept { return picture_; }
  /// The picture's address under the given hosts; none when the token has no picture.
  [[nodiscard]] std::optional<std::string> image_url(const ImageHosts& hosts) const;
  /// As above under the hosts of the settings ("game_api.art_host" for the art server,
  /// "image_hosts.game_web_app" for the web application); a SettingError naming the key
  /// when the picture's host is not set.
  [[nodiscard]] std::optional<std::string> image_url() const;

  /// Raw integer for a quantity: times the denominator in double precision (which is what
  /// contracts receive: 1.1 Jewel is 1100000000000000128), truncated toward zero. A
  /// quantity whose raw amount is negative, infinite, NaN or above 256 bits is a ValueError
  /// naming the token.
  [[nodiscard]] eth::uint256 encode_amount(double quantity) const;
  /// As above for a whole number of tokens; exact when the token has no denominator.
  [[nodiscard]] eth::uint256 encode_amount(const eth::uint256& quantity) const;
  [[nodiscard]] eth::uint256 encode_amount(const Quantity& quantity) const;
  /// A built-in integer counts as a whole number of tokens (never rounded through a double).
  template <std::integral Integer>
  [[nodiscard]] eth::uint256 encode_amount(Integer quantity) const {
    if (quantity < 0) return encode_amount(static_cast<double>(quantity));  // the error path
    return encode_amount(eth::uint256(quantity));
  }
  /// Quantity for a raw integer: divided by the denominator, or the raw count unchanged
  /// for a token counted in whole units.
  [[nodiscard]] Quantity decode_amount(const eth::uint256& raw) const;

  /// "TokenInfo(label=…, symbol=…, category=TokenCategory.…)"; subclasses print their own.
  [[nodiscard]] virtual std::string text() const;

 private:
  [[nodiscard]] bool counts_whole_units() const noexcept;

  std::string label_;
  std::string symbol_;
  TokenCategory category_;
  std::optional<double> denominator_;
  Picture picture_;
};

/// Shared handle of a description; its hash and equality are the description's identity.
using TokenInfoPtr = std::shared_ptr<const TokenInfo>;

/// A liquidity-pool token: category `LP`, denominator 10^18, no picture.
class TokenPair final : public TokenInfo {
 public:
  TokenPair(std::string label, std::string symbol, TokenInfoPtr first, TokenInfoPtr second,
            eth::Address address);

  [[nodiscard]] const TokenInfoPtr& first() const noexcept { return first_; }
  [[nodiscard]] const TokenInfoPtr& second() const noexcept { return second_; }
  [[nodiscard]] const eth::Address& address() const noexcept { return address_; }

  /// "TokenPair(label=…, symbol=…, category=TokenCategory.LP, first=…, second=…, addr=…)".
  [[nodiscard]] std::string text() const override;

 private:
  TokenInfoPtr first_;
  TokenInfoPtr second_;
  eth::Address address_;
};

/// A token at one contract address on one chain. Compared by identity, like its info.
class TokenContract {
 public:
  /// `info` must be set.
  TokenContract(TokenInfoPtr info, eth::Address address);
  TokenContract(const TokenContract&) = delete;
  TokenContract& operator=(const TokenContract&) = delete;

  [[nodiscard]] const TokenInfo& info() const noexcept { return *info_; }
  [[nodiscard]] const TokenInfoPtr& info_ptr() const noexcept { return info_; }
  [[nodiscard]] const eth::Address& address() const noexcept { return address_; }

  /// "TokenContract(info=<label>, address=<checksum address>)".
  [[nodiscard]] std::string text() const;

 private:
  TokenInfoPtr info_;
  eth::Address address_;
};

/// Shared handle of a token contract, keyed by identity like `TokenInfoPtr`.
using TokenContractPtr = std::shared_ptr<const TokenContract>;

/// One way a token is obtained or spent, as a short text.
struct TokenUtility {
  TokenUsage usage;
  std::string details;
  int score = 1;

  /// "TokenUtility(usage=Earn, details=…, score=1)".
  [[nodiscard]] std::string text() const;
};

/// A member of the catalog. The member name is the token's name in configuration keys,
/// reward maps and look-ups by name; every member carries one shared `TokenInfo`. Members
/// iterate in declaration order (`Token::all()`).
class Token {
 public:
  static constexpr std::size_t kCount = 110;

  static const Token WKlay;
  static const Token Jewel;
  static const Token WJewel;
  static const Token Jade;
  static const Token Crystal;
  static const Token oUSDT;
  static const Token USDC;
  static const Token Gold;
  static const Token Shimmerskin;
  static const Token Ambertaffy;
  static const Token Milkweed;
  static const Token Darkweed;
  static const Token Spiderfruit;
  static const Token Bluestem;
  static const Token Ironscale;
  static const Token Lanterneye;
  static const Token Rockroot;
  static const Token Goldvein;
  static const Token Silverfin;
  static const Token SwiftThistle;
  static const Token Sailfish;
  static const Token Redgill;
  static const Token Redleaf;
  static const Token Bloater;
  static const Token Ragweed;
  static const Token KingPincer;
  static const Token ShaggyCaps;
  static const Token SkunkShade;
  static const Token ThreeEyedEel;
  static const Token Knaproot;
  static const Token SpeckleTail;
  static const Token FrostBloater;
  static const Token FrostDrum;
  static const Token GaiasTears;
  static const Token ShvasRune;
  static const Token MokshaRune;
  static const Token GoldPetEgg;
  static const Token BluePetEgg;
  static const Token GreyPetEgg;
  static const Token GreenPetEgg;
  static const Token YellowPetEgg;
  static const Token RegularPetTreat;
  static const Token PremiumPetTreat;
  static const Token StaminaVial;
  static const Token HealthVial;
  static const Token ManaVial;
  static const Token AntiPoisonPotion;
  static const Token AntiBlindingPotion;
  static const Token MagicResistancePotion;
  static const Token ToughnessPotion;
  static const Token FullHealthPotion;
  static const Token FullManaPotion;
  static const Token SwiftnessPotion;
  static const Token LesserMightCrystal;
  static const Token LesserFinesseCrystal;
  static const Token LesserSwiftnessCrystal;
  static const Token LesserVigorCrystal;
  static const Token LesserFortitudeCrystal;
  static const Token LesserWitCrystal;
  static const Token LesserInsightCrystal;
  static const Token LesserFortuneCrystal;
  static const Token LesserChaosCrystal;
  static const Token LesserAtonementCrystal;
  static const Token MightCrystal;
  static const Token FinesseCrystal;
  static const Token SwiftnessCrystal;
  static const Token VigorCrystal;
  static const Token FortitudeCrystal;
  static const Token WitCrystal;
  static const Token InsightCrystal;
  static const Token FortuneCrystal;
  static const Token ChaosCrystal;
  static const Token AtonementCrystal;
  static const Token GreaterMightCrystal;
  static const Token GreaterFinesseCrystal;
  static const Token GreaterSwiftnessCrystal;
  static const Token GreaterVigorCrystal;
  static const Token GreaterFortitudeCrystal;
  static const Token GreaterWitCrystal;
  static const Token GreaterInsightCrystal;
  static const Token GreaterFortuneCrystal;
  static const Token GreaterChaosCrystal;
  static const Token GreaterAtonementCrystal;
  static const Token LesserMightStone;
  static const Token LesserFinesseStone;
  static const Token LesserSwiftnessStone;
  static const Token LesserVigorStone;
  static const Token LesserFortitudeStone;
  static const Token LesserWitStone;
  static const Token LesserInsightStone;
  static const Token LesserFortuneStone;
  static const Token LesserChaosStone;
  static const Token MightStone;
  static const Token FinesseStone;
  static const Token SwiftnessStone;
  static const Token VigorStone;
  static const Token FortitudeStone;
  static const Token WitStone;
  static const Token InsightStone;
  static const Token FortuneStone;
  static const Token ChaosStone;
  static const Token GreaterMightStone;
  static const Token GreaterFinesseStone;
  static const Token GreaterSwiftnessStone;
  static const Token GreaterVigorStone;
  static const Token GreaterFortitudeStone;
  static const Token GreaterWitStone;
  static const Token GreaterInsightStone;
  static const Token GreaterFortuneStone;
  static const Token GreaterChaosStone;

  /// The member's position in declaration order.
  [[nodiscard]] constexpr std::uint8_t index() const noexcept { return index_; }
  /// The member name ("Jewel", "GaiasTears").
  [[nodiscard]] std::string_view name() const noexcept;
  [[nodiscard]] const TokenInfo& info() const noexcept;
  [[nodiscard]] const TokenInfoPtr& info_ptr() const noexcept;

  [[nodiscard]] const std::string& label() const noexcept { return info().label(); }
  [[nodiscard]] const std::string& symbol() const noexcept { return info().symbol(); }
  [[nodiscard]] TokenCategory category() const noexcept { return info().category(); }
  [[nodiscard]] std::optional<double> denominator() const noexcept { return info().denominator(); }
  [[nodiscard]] std::optional<std::string> image_url(const ImageHosts& hosts) const {
    return info().image_url(hosts);
  }
  [[nodiscard]] std::optional<std::string> image_url() const { return info().image_url(); }
  [[nodiscard]] eth::uint256 encode_amount(double quantity) const {
    return info().encode_amount(quantity);
  }
  [[nodiscard]] eth::uint256 encode_amount(const eth::uint256& quantity) const {
    return info().encode_amount(quantity);
  }
  [[nodiscard]] eth::uint256 encode_amount(const Quantity& quantity) const {
    return info().encode_amount(quantity);
  }
  template <std::integral Integer>
  [[nodiscard]] eth::uint256 encode_amount(Integer quantity) const {
    return info().encode_amount(quantity);
  }
  [[nodiscard]] Quantity decode_amount(const eth::uint256& raw) const {
    return info().decode_amount(raw);
  }

  /// Every member, in declaration order.
  [[nodiscard]] static std::span<const Token> all() noexcept;

  friend constexpr bool operator==(Token, Token) noexcept = default;
  friend constexpr auto operator<=>(Token, Token) noexcept = default;

 private:
  constexpr explicit Token(std::uint8_t index) noexcept : index_(index) {}
  std::uint8_t index_;
};

inline constexpr Token Token::WKlay{0};
inline constexpr Token Token::Jewel{1};
inline constexpr Token Token::WJewel{2};
inline constexpr Token Token::Jade{3};
inline constexpr Token Token::Crystal{4};
inline constexpr Token Token::oUSDT{5};
inline constexpr Token Token::USDC{6};
inline constexpr Token Token::Gold{7};
inline constexpr Token Token::Shimmerskin{8};
inline constexpr Token Token::Ambertaffy{9};
inline constexpr Token Token::Milkweed{10};
inline constexpr Token Token::Darkweed{11};
inline constexpr Token Token::Spiderfruit{12};
inline constexpr Token Token::Bluestem{13};
inline constexpr Token Token::Ironscale{14};
inline constexpr Token Token::Lanterneye{15};
inline constexpr Token Token::Rockroot{16};
inline constexpr Token Token::Goldvein{17};
inline constexpr Token Token::Silverfin{18};
inline constexpr Token Token::SwiftThistle{19};
inline constexpr Token Token::Sailfish{20};
inline constexpr Token Token::Redgill{21};
inline constexpr Token Token::Redleaf{22};
inline constexpr Token Token::Bloater{23};
inline constexpr Token Token::Ragweed{24};
inline constexpr Token Token::KingPincer{25};
inline constexpr Token Token::ShaggyCaps{26};
inline constexpr Token Token::SkunkShade{27};
inline constexpr Token Token::ThreeEyedEel{28};
inline constexpr Token Token::Knaproot{29};
inline constexpr Token Token::SpeckleTail{30};
inline constexpr Token Token::FrostBloater{31};
inline constexpr Token Token::FrostDrum{32};
inline constexpr Token Token::GaiasTears{33};
inline constexpr Token Token::ShvasRune{34};
inline constexpr Token Token::MokshaRune{35};
inline constexpr Token Token::GoldPetEgg{36};
inline constexpr Token Token::BluePetEgg{37};
inline constexpr Token Token::GreyPetEgg{38};
inline constexpr Token Token::GreenPetEgg{39};
inline constexpr Token Token::YellowPetEgg{40};
inline constexpr Token Token::RegularPetTreat{41};
inline constexpr Token Token::PremiumPetTreat{42};
inline constexpr Token Token::StaminaVial{43};
inline constexpr Token Token::HealthVial{44};
inline constexpr Token Token::ManaVial{45};
inline constexpr Token Token::AntiPoisonPotion{46};
inline constexpr Token Token::AntiBlindingPotion{47};
inline constexpr Token Token::MagicResistancePotion{48};
inline constexpr Token Token::ToughnessPotion{49};
inline constexpr Token Token::FullHealthPotion{50};
inline constexpr Token Token::FullManaPotion{51};
inline constexpr Token Token::SwiftnessPotion{52};
inline constexpr Token Token::LesserMightCrystal{53};
inline constexpr Token Token::LesserFinesseCrystal{54};
inline constexpr Token Token::LesserSwiftnessCrystal{55};
inline constexpr Token Token::LesserVigorCrystal{56};
inline constexpr Token Token::LesserFortitudeCrystal{57};
inline constexpr Token Token::LesserWitCrystal{58};
inline constexpr Token Token::LesserInsightCrystal{59};
inline constexpr Token Token::LesserFortuneCrystal{60};
inline constexpr Token Token::LesserChaosCrystal{61};
inline constexpr Token Token::LesserAtonementCrystal{62};
inline constexpr Token Token::MightCrystal{63};
inline constexpr Token Token::FinesseCrystal{64};
inline constexpr Token Token::SwiftnessCrystal{65};
inline constexpr Token Token::VigorCrystal{66};
inline constexpr Token Token::FortitudeCrystal{67};
inline constexpr Token Token::WitCrystal{68};
inline constexpr Token Token::InsightCrystal{69};
inline constexpr Token Token::FortuneCrystal{70};
inline constexpr Token Token::ChaosCrystal{71};
inline constexpr Token Token::AtonementCrystal{72};
inline constexpr Token Token::GreaterMightCrystal{73};
inline constexpr Token Token::GreaterFinesseCrystal{74};
inline constexpr Token Token::GreaterSwiftnessCrystal{75};
inline constexpr Token Token::GreaterVigorCrystal{76};
inline constexpr Token Token::GreaterFortitudeCrystal{77};
inline constexpr Token Token::GreaterWitCrystal{78};
inline constexpr Token Token::GreaterInsightCrystal{79};
inline constexpr Token Token::GreaterFortuneCrystal{80};
inline constexpr Token Token::GreaterChaosCrystal{81};
inline constexpr Token Token::GreaterAtonementCrystal{82};
inline constexpr Token Token::LesserMightStone{83};
inline constexpr Token Token::LesserFinesseStone{84};
inline constexpr Token Token::LesserSwiftnessStone{85};
inline constexpr Token Token::LesserVigorStone{86};
inline constexpr Token Token::LesserFortitudeStone{87};
inline constexpr Token Token::LesserWitStone{88};
inline constexpr Token Token::LesserInsightStone{89};
inline constexpr Token Token::LesserFortuneStone{90};
inline constexpr Token Token::LesserChaosStone{91};
inline constexpr Token Token::MightStone{92};
inline constexpr Token Token::FinesseStone{93};
inline constexpr Token Token::SwiftnessStone{94};
inline constexpr Token Token::VigorStone{95};
inline constexpr Token Token::FortitudeStone{96};
inline constexpr Token Token::WitStone{97};
inline constexpr Token Token::InsightStone{98};
inline constexpr Token Token::FortuneStone{99};
inline constexpr Token Token::ChaosStone{100};
inline constexpr Token Token::GreaterMightStone{101};
inline constexpr Token Token::GreaterFinesseStone{102};
inline constexpr Token Token::GreaterSwiftnessStone{103};
inline constexpr Token Token::GreaterVigorStone{104};
inline constexpr Token Token::GreaterFortitudeStone{105};
inline constexpr Token Token::GreaterWitStone{106};
inline constexpr Token Token::GreaterInsightStone{107};
inline constexpr Token Token::GreaterFortuneStone{108};
inline constexpr Token Token::GreaterChaosStone{109};

/// Class-level look-ups over the catalog; the tables are built once, on first use.
class Tokens {
 public:
  Tokens() = delete;

  /// The member whose name equals the text exactly (case counts), or none.
  [[nodiscard]] static std::optional<Token> get_token_by_name(std::string_view name);
  /// The member whose label equals the text exactly, or none: the way back from any
  /// description (a contract's info, say) to its member.
  [[nodiscard]] static std::optional<Token> get_token_by_label(std::string_view label);
  /// What the token is good for, `Earn` entries first; null when the table has no entry.
  /// The list lives as long as the program.
  [[nodiscard]] static const std::vector<TokenUtility>* get_utility(Token token);
};

}  // namespace qel

template <>
struct std::hash<qel::Token> {
  [[nodiscard]] std::size_t operator()(qel::Token token) const noexcept { return token.index(); }
};


/// Text forms as printed in logs: "TokenCategory.Currency", "Earn", "Token.Jewel" and the
/// descriptions' own texts.
template <>
struct fmt::formatter<qel::TokenCategory> : qel::detail::TextFormatter {
  template <typename FormatContext>
  auto format(qel::TokenCategory category, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "TokenCategory.{}", qel::name(category));
  }
};

template <>
struct fmt::formatter<qel::TokenUsage> : qel::detail::TextFormatter {
  template <typename FormatContext>
  auto format(qel::TokenUsage usage, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "{}", qel::name(usage));
  }
};

template <>
struct fmt::formatter<qel::Token> : qel::detail::TextFormatter {
  template <typename FormatContext>
  auto format(qel::Token token, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "Token.{}", token.name());
  }
};

template <>
struct fmt::formatter<qel::Quantity> : qel::detail::DescribedFormatter<qel::Quantity> {};

template <>
struct fmt::formatter<qel::TokenInfo> : qel::detail::DescribedFormatter<qel::TokenInfo> {};

template <>
struct fmt::formatter<qel::TokenPair> : fmt::formatter<qel::TokenInfo> {};

template <>
struct fmt::formatter<qel::TokenContract> : qel::detail::DescribedFormatter<qel::TokenContract> {};

template <>
struct fmt::formatter<qel::TokenUtility> : qel::detail::DescribedFormatter<qel::TokenUtility> {};
