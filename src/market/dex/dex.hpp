#pragma once
/// The DEX pairs of the game's tokens in both realms and the price feed that fills them with
/// the pairs API's market data: price, price changes, daily volume and liquidity.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/tokens/tokens.hpp"

namespace qel {

/// The two price sources, one per realm's chain.
enum class DexEnum : std::uint8_t { SD, CV };

/// The member's name ("SD", "CV").
[[nodiscard]] std::string_view name(DexEnum dex) noexcept;
/// The pairs API's name of the source's chain ("klaytn", "avalancheqel").
[[nodiscard]] std::string_view dex_id(DexEnum dex) noexcept;
/// The pairs query address of the source: the "dex_price_api.base_url" setting followed by
/// "/latest/dex/pairs/<id>/"; a SettingError naming the setting when it is not set.
[[nodiscard]] std::string dex_url(DexEnum dex);

/// A percentage as the service sent it: a whole number stays whole when written back.
using ChangePercent = std::variant<std::int64_t, double>;
/// Percentage change of a pair's price per time window, in the service's order ("h24").
using PriceChange = std::vector<std::pair<std::string, ChangePercent>>;

/// One pair of one source: the row's token priced in one of the source's four quote tokens,
/// with the market data of the last fetch that had it.
class DexInfo {
 public:
  static constexpr std::string_view kPairPageSetting = "dex_price_api.pair_page_host";

  /// `quote` must be one of the source's four quote tokens (SD: oUSDT, Jewel, Jade, Gold; CV:
  /// USDC, WJewel, Crystal, Gold): any other is a caller bug, std::invalid_argument.
  DexInfo(DexEnum dex, Token base, Token quote, std::optional<std::string> address);

  DexEnum dex;
  Token base_token;
  Token quote_token;
  /// The pair contract's address as the table gives it; none where no such pair exists.
  std::optional<std::string> address;
  /// Quote tokens per one base token; none until fetched.
  std::optional<double> price;
  std::optional<PriceChange> price_change;
  std::optional<double> daily_volume;
  std::optional<double> liquidity_usd;

  /// daily_volume / liquidity_usd; none when either is none or the liquidity is 0.
  [[nodiscard]] std::optional<double> daily_yield() const;
  /// The pair page: "<pair_page_host>/<dex id>/<address>"; none without an address. A
  /// SettingError naming the setting when the host is not set.
  [[nodiscard]] std::optional<std::string> href() const;
  /// "DexInfo(dex=CV, bt=Gold, qt=Crystal, price=0.5, change={'h24': 4.0}, liq=None,
  /// vol24=None, yield24=None)", numbers to 6 places.
  [[nodiscard]] std::string text() const;
};

using DexInfoPtr = std::shared_ptr<DexInfo>;

/// A row's four pairs in slot order: stable coin, Jewel, the realm's currency, Gold.
using DexRow = std::array<DexInfoPtr, 4>;

/// One row of a source's table; a row of none (the other realm's currency) has no pairs.
struct DexTableRow {
  Token token;
  std::optional<DexRow> pairs;
};

/// A source's table, rows in their fixed order.
using DexTable = std::vector<DexTableRow>;

/// A token of the SD table with its rows in both tables (either may be none).
struct DexRows {
  Token token;
  std::optional<DexRow> sd;
  std::optional<DexRow> cv;
};

/// Class-level operations over the process-wide pair tables and their freshness stamp. The
/// pair addresses come from the data pack ("game/dexPairs.tsv", read on first use and again
/// when the data folder changes); the row and slot layout is the game's and fixed here.
///
/// The market refresh shares the stamp: whoever fetched last, the feed or the market, keeps
/// both from fetching again for 60 s. Fetch and apply run under one lock; the look-ups read
/// the tables without one, as the market's one calling thread does.
class Dex {
 public:
  Dex() = delete;

  static constexpr std::size_t kBatchSize = 30;
  static constexpr int kTries = 3;
  static constexpr auto kFreshFor = std::chrono::seconds(60);

  /// The row of the token in the source's table; none for a row of none or an absent token.
  /// On CV, Jewel is looked up as WJewel.
  [[nodiscard]] static std::optional<DexRow> get_info_list(DexEnum dex, Token token);
  /// The source's whole table.
  [[nodiscard]] static std::shared_ptr<const DexTable> get_dict(DexEnum dex);
  /// The row's most liquid pair that is not its stable-coin pair (see the source file); none
  /// when get_info_list gives none.
  [[nodiscard]] static DexInfoPtr get_info_by_liquidity(DexEnum dex, Token token);
  /// The base token's price in the quote: 0.0 without a row or for a quote that is no slot
  /// of the source (Jade on CV, Crystal on SD, any non-currency), else the slot's price (none
  /// until fetched). USDC and oUSDT read slot 0, Jewel and WJewel slot 1.
  [[nodiscard]] static std::optional<double> get_price(DexEnum dex, Token base_token,
                                                       Token quote_token = Token::Jewel);

  /// True when a stamp exists and less than 60 s have passed since it.
  [[nodiscard]] static bool is_current();
  /// Sets the stamp to now.
  static void set_current();
  /// The sources the feed fetches: CV only.
  [[nodiscard]] static std::vector<DexEnum> get_list();

  /// Fetches and applies every source of get_list when the stamp is stale, then sets it (also
  /// when every request failed). Request failures are printed, never raised.
  static void update();
  /// update, then every token of the SD table in order with its rows.
  [[nodiscard]] static std::vector<DexRows> get();
  /// The pair of the address (exact text, SD table first, a later entry winning), or none.
  [[nodiscard]] static DexInfoPtr get_pair_by_address(std::string_view address);
  /// update, then the JSON export of both tables (two-space indent).
  [[nodiscard]] static std::string to_json();

  /// Forgets the tables with their market data, the address index and the stamp; the next
  /// use reads the pair file again (a new data pack, a test's fresh start).
  static void reload();
};

}  // namespace qel
