// The sources and one pair: quote checks, derived figures, the pair page and the text form.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "game/filters/qel_ambrel_extras.hpp"
#include "market/dex/dex.hpp"
#include "market/dex/dex_pairs.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

constexpr std::string_view kBaseUrlSetting = "dex_price_api.base_url";

// The settings may end in slashes or not: the callers add their own "/", so stripping all of them
// here gives one slash at the join. An empty text stays empty, as the loop checks for that before
// it reads the last character.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// A number to 6 places, none as Python writes it.
std::string number_text(const std::optional<double>& value) {
  return value ? format_float(value, 6) : std::string(support::py::none_text);
}

// The visitor in change_text picks between these two by the type the change holds, so a whole 5
// prints as "5" while a double goes through the Python-style repr and keeps its fraction.
std::string percent_text(std::int64_t whole) { return std::to_string(whole); }
std::string percent_text(double fraction) { return support::py::repr(fraction); }

// Renders the changes in the form of a Python dict, with quoted windows as keys. No change data at
// all gives the none text, whereas a present but empty set gives "{}".
std::string change_text(const std::optional<PriceChange>& change) {
  if (!change) return std::string(support::py::none_text);
  std::string text = "{";
  for (const auto& [window, percent] : *change) {
    // A length of 1 means only the opening brace is there, so the first entry gets no comma before
    // it.
    if (text.size() > 1) text += ", ";
    text += support::py::str_repr(window) + ": " +
            std::visit([](auto value) { return percent_text(value); }, percent);
  }
  return text + "}";
}

}  // namespace

std::string_view name(DexEnum dex) noexcept { return dex == DexEnum::SD ? "SD" : "CV"; }

std::string_view dex_id(DexEnum dex) noexcept {
  return dex == DexEnum::SD ? "klaytn" : "avalancheqel";
}

std::string dex_url(DexEnum dex) {
  return fmt::format("{}/latest/dex/pairs/{}/",
                     without_trailing_slashes(support::settings().text(kBaseUrlSetting)),
                     dex_id(dex));
}

// Rejects a quote token outside the source's four slot quotes, so a pair that exists has a quote
// its table has a slot for. The check runs after the members are set, and a throw means no pair is
// made.
DexInfo::DexInfo(DexEnum dex, Token base, Token quote, std::optional<std::string> address)
    : dex(dex), base_token(base), quote_token(quote), address(std::move(address)) {
  const auto& quotes = dex_pairs::slot_quotes(dex);
  if (std::find(quotes.begin(), quotes.end(), quote) == quotes.end()) {
    throw std::invalid_argument(
        fmt::format("{} is no quote token of the {} pairs", quote.name(), name(dex)));
  }
}

// A plain ratio, not a percentage: a volume of 500 on a liquidity of 2000 gives 0.25. It is none
// when either figure is missing or the liquidity is 0, which also keeps the division defined.
std::optional<double> DexInfo::daily_yield() const {
  if (!daily_volume || !liquidity_usd || *liquidity_usd == 0) return std::nullopt;
  return *daily_volume / *liquidity_usd;
}

std::optional<std::string> DexInfo::href() const {
  if (!address) return std::nullopt;
  return fmt::format("{}/{}/{}",
                     without_trailing_slashes(support::settings().text(kPairPageSetting)),
                     dex_id(dex), *address);
}

std::string DexInfo::text() const {
  return fmt::format(
      "DexInfo(dex={}, bt={}, qt={}, price={}, change={}, liq={}, vol24={}, yield24={})", name(dex),
      base_token.name(), quote_token.name(), number_text(price), change_text(price_change),
      number_text(liquidity_usd), number_text(daily_volume), number_text(daily_yield()));
}

}  // namespace qel
