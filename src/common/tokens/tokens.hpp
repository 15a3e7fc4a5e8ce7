#pragma once
/// The token catalog: every currency and game item with its label, symbol, category,
/// denominator and picture, and the run-time descriptions built beside it.

#include <array>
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

#include "common/tokens/text_formatter.hpp"
#include "eth/address.hpp"
#include "eth/uint256.hpp"
#include "support/enum_list.hpp"

namespace qel {

/// Kind of token. `Other` marks run-time descriptions of contracts outside the catalog,
/// `LP` liquidity-pool tokens; no catalog member uses either.
#define QEL_TOKEN_CATEGORY_MEMBERS(X) \
  X(Currency)                         \
  X(Gardening)                        \
  X(Fishing)                          \
  X(Foraging)                         \
  X(Mining)                           \
  X(Rune)                             \
  X(Potion)                           \
  X(Stone)                            \
  X(Crystal)                          \
  X(Egg)                              \
  X(Pet)                              \
  X(Other)                            \
  X(LP)
enum class TokenCategory : std::uint8_t { QEL_TOKEN_CATEGORY_MEMBERS(QEL_ENUMERATOR) };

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

/// The catalog's members in declaration order: one list, from which the members, their
/// numbers and their names are all expanded (the rows of the catalog follow it, checked).
#define QEL_TOKEN_MEMBERS(X) \
  X(WKlay)                   \
  X(Jewel)                   \
  X(WJewel)                  \
  X(Jade)                    \
  X(Crystal)                 \
  X(oUSDT)                   \
  X(USDC)                    \
  X(Gold)                    \
  X(Shimmerskin)             \
  X(Ambertaffy)              \
  X(Milkweed)                \
  X(Darkweed)                \
  X(Spiderfruit)             \
  X(Bluestem)                \
  X(Ironscale)               \
  X(Lanterneye)              \
  X(Rockroot)                \
  X(Goldvein)                \
  X(Silverfin)               \
  X(SwiftThistle)            \
  X(Sailfish)                \
  X(Redgill)                 \
  X(Redleaf)                 \
  X(Bloater)                 \
  X(Ragweed)                 \
  X(KingPincer)              \
  X(ShaggyCaps)              \
  X(SkunkShade)              \
  X(ThreeEyedEel)            \
  X(Knaproot)                \
  X(SpeckleTail)             \
  X(FrostBloater)            \
  X(FrostDrum)               \
  X(GaiasTears)              \
  X(ShvasRune)               \
  X(MokshaRune)              \
  X(GoldPetEgg)              \
  X(BluePetEgg)              \
  X(GreyPetEgg)              \
  X(GreenPetEgg)             \
  X(YellowPetEgg)            \
  X(RegularPetTreat)         \
  X(PremiumPetTreat)         \
  X(StaminaVial)             \
  X(HealthVial)              \
  X(ManaVial)                \
  X(AntiPoisonPotion)        \
  X(AntiBlindingPotion)      \
  X(MagicResistancePotion)   \
  X(ToughnessPotion)         \
  X(FullHealthPotion)        \
  X(FullManaPotion)          \
  X(SwiftnessPotion)         \
  X(LesserMightCrystal)      \
  X(LesserFinesseCrystal)    \
  X(LesserSwiftnessCrystal)  \
  X(LesserVigorCrystal)      \
  X(LesserFortitudeCrystal)  \
  X(LesserWitCrystal)        \
  X(LesserInsightCrystal)    \
  X(LesserFortuneCrystal)    \
  X(LesserChaosCrystal)      \
  X(LesserAtonementCrystal)  \
  X(MightCrystal)            \
  X(FinesseCrystal)          \
  X(SwiftnessCrystal)        \
  X(VigorCrystal)            \
  X(FortitudeCrystal)        \
  X(WitCrystal)              \
  X(InsightCrystal)          \
  X(FortuneCrystal)          \
  X(ChaosCrystal)            \
  X(AtonementCrystal)        \
  X(GreaterMightCrystal)     \
  X(GreaterFinesseCrystal)   \
  X(GreaterSwiftnessCrystal) \
  X(GreaterVigorCrystal)     \
  X(GreaterFortitudeCrystal) \
  X(GreaterWitCrystal)       \
  X(GreaterInsightCrystal)   \
  X(GreaterFortuneCrystal)   \
  X(GreaterChaosCrystal)     \
  X(GreaterAtonementCrystal) \
  X(LesserMightStone)        \
  X(LesserFinesseStone)      \
  X(LesserSwiftnessStone)    \
  X(LesserVigorStone)        \
  X(LesserFortitudeStone)    \
  X(LesserWitStone)          \
  X(LesserInsightStone)      \
  X(LesserFortuneStone)      \
  X(LesserChaosStone)        \
  X(MightStone)              \
  X(FinesseStone)            \
  X(SwiftnessStone)          \
  X(VigorStone)              \
  X(FortitudeStone)          \
  X(WitStone)                \
  X(InsightStone)            \
  X(FortuneStone)            \
  X(ChaosStone)              \
  X(GreaterMightStone)       \
  X(GreaterFinesseStone)     \
  X(GreaterSwiftnessStone)   \
  X(GreaterVigorStone)       \
  X(GreaterFortitudeStone)   \
  X(GreaterWitStone)         \
  X(GreaterInsightStone)     \
  X(GreaterFortuneStone)     \
  X(GreaterChaosStone)

namespace detail {
enum class TokenIndex : std::uint8_t { QEL_TOKEN_MEMBERS(QEL_ENUMERATOR) };
inline constexpr auto kTokenNames =
    std::to_array<std::string_view>({QEL_TOKEN_MEMBERS(QEL_MEMBER_NAME)});
}  // namespace detail

/// A member of the catalog. The member name is the token's name in configuration keys,
/// reward maps and look-ups by name; every member carries one shared `TokenInfo`. Members
/// iterate in declaration order (`Token::all()`).
class Token {
 public:
  static constexpr std::size_t kCount = detail::kTokenNames.size();

#define QEL_DECLARE_TOKEN(member) static const Token member;
  QEL_TOKEN_MEMBERS(QEL_DECLARE_TOKEN)
#undef QEL_DECLARE_TOKEN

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

#define QEL_DEFINE_TOKEN(member) \
  inline constexpr Token Token::member{static_cast<std::uint8_t>(detail::TokenIndex::member)};
QEL_TOKEN_MEMBERS(QEL_DEFINE_TOKEN)
#undef QEL_DEFINE_TOKEN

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
