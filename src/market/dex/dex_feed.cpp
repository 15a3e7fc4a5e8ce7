/*
 * Queries the pairs API for a table's addresses and writes the market data it returns into the
 * table's pairs. fetch joins the addresses into batches and collects the raw reply elements; apply
 * then checks one element in full and writes it to the pairs whose symbols match, inverted where
 * base and quote are swapped. A failed request is logged and tried again, and a malformed element
 * is skipped with a warning, so neither stops the rest of the refresh.
 */
#include "market/dex/dex_feed.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel::dex_feed {
namespace {

using nlohmann::ordered_json;

// A reply of 30 pairs is a few tens of KiB; the caps only keep a hostile peer from filling
// the memory or the stack.
constexpr std::size_t kMaxReplyBytes = 8u << 20;
constexpr std::size_t kMaxNesting = 256;
// How much of a failed reply the log shows.
constexpr std::size_t kShownReplyBytes = 300;

// Counts open brackets in the raw text before it is parsed. Brackets inside strings do not count,
// and an escaped quote does not end a string. Level 256 still passes and level 257 throws; other
// malformed JSON is left to the parser.
void check_nesting(std::string_view text) {
  std::size_t depth = 0;
  bool in_text = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_text) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) {
        throw support::ValueError(
            fmt::format("DEX price reply nests deeper than {} levels", kMaxNesting));
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test above keeps a stray closing bracket from wrapping the unsigned counter
      // round to a huge value.
      --depth;
    }
  }
}

std::string shown_reply(const std::optional<support::http::Reply>& reply) {
  // There is no reply when the request itself threw, before any body arrived.
  if (!reply) return "Response: none";
  if (reply->body.size() <= kShownReplyBytes) return "Response: " + reply->body;
  return "Response: " + reply->body.substr(0, kShownReplyBytes) + "...";
}

// The address shows only its origin: a key may sit anywhere in a service address.
void report_failure(const std::string& url, int attempt,
                    const std::optional<support::http::Reply>& reply, const std::exception& error) {
  support::out_line(fmt::format("DEX price query to {} failed (try {} of {})",
                                support::http::origin(url), attempt, Dex::kTries));
  support::out_line(shown_reply(reply));
  support::err_trace(error);
}

// One batch: its elements are appended to `results` when a try succeeds.
void request_batch(const std::string& url, std::chrono::milliseconds timeout,
                   std::vector<ordered_json>& results) {
  const auto options =
      support::http::RequestOptions().with_timeout(timeout).with_max_body(kMaxReplyBytes);
  for (int attempt = 1; attempt <= Dex::kTries; ++attempt) {
    // Declared outside the try so that the handler can still show the body of a reply that arrived
    // but was refused.
    std::optional<support::http::Reply> reply;
    try {
      reply = support::http::get(url, options);
      reply->raise_for_status();
      // Has to precede parse_json, since the limit is meant to hold before a document is built.
      check_nesting(reply->body);
      ordered_json body = support::parse_json(reply->body);
      // A body that is no object also yields end(), so the one test below covers both a wrong body
      // and a missing key.
      const auto pairs = body.is_object() ? body.find("pairs") : body.end();
      if (pairs == body.end()) {
        throw support::ValueError("DEX price reply has no \"pairs\"");
      }
      // Uses up a try without a log line or a wait. After the last such reply the batch simply
      // adds nothing.
      if (pairs->is_null()) continue;  // nothing known yet: asked again at once
      if (!pairs->is_array()) {
        throw support::ValueError("DEX price reply's \"pairs\" is no list");
      }
      // Elements are moved over only once the whole reply has passed its checks, so a refused try
      // leaves no partial results to be duplicated by the next.
      for (auto& element : *pairs) results.push_back(std::move(element));
      return;
    } catch (const std::exception& error) {
      report_failure(url, attempt, reply, error);
      // A wait only between tries: after the last one nothing is asked again.
      if (attempt < Dex::kTries) support::current_clock().sleep_for(std::chrono::seconds(1));
    }
  }
}

// What one reply element says of its pair.
struct PairReply {
  std::string base_symbol;
  std::string quote_symbol;
  double price_native = 0;
  PriceChange change;
  std::optional<double> volume;
  std::optional<double> liquidity;
};

// Null for a missing key and for a value that is no object. A key holding JSON null still gives a
// pointer, so callers test for that themselves. The pointer refers into the object and lasts only
// as long as it does.
const ordered_json* member(const ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A JSON number as a double; none for anything else.
std::optional<double> number_of(const ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (support::is_big_integer(value)) return std::stod(support::integer_text(value));
  return std::nullopt;
}

// Python's float() of a text: blanks around, an optional sign, decimal or exponent form.
std::optional<double> number_in_text(std::string_view text) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: " +1.5e-3 " gives 0.0015, while "1.5x" gives none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string symbol_of(const ordered_json& element, std::string_view side) {
  const ordered_json* token = member(element, side);
  const ordered_json* symbol = token ? member(*token, "symbol") : nullptr;
  if (symbol == nullptr || !symbol->is_string()) {
    throw support::ValueError(fmt::format("no \"{}\".\"symbol\" text", side));
  }
  return symbol->get<std::string>();
}

// Accepts the price as text or as a JSON number. from_chars also reads "inf" and "nan", so the
// finite check is needed even after a successful parse.
double price_of(const ordered_json& element) {
  const ordered_json* value = member(element, "priceNative");
  if (value == nullptr) throw support::ValueError("no \"priceNative\"");
  const auto price =
      value->is_string() ? number_in_text(value->get_ref<const std::string&>()) : number_of(*value);
  if (!price) throw support::ValueError("\"priceNative\" is no number");
  // Neither direction of a price of 0 (or worse) is a price: the inverse would be infinite.
  if (!(std::isfinite(*price) && *price > 0)) {
    throw support::ValueError(
        fmt::format("\"priceNative\" {} is not above 0", support::py::repr(*price)));
  }
  return *price;
}

PriceChange change_of(const ordered_json& element) {
  const ordered_json* value = member(element, "priceChange");
  if (value == nullptr || !value->is_object()) throw support::ValueError("no \"priceChange\" map");
  // ordered_json keeps the reply's key order, so the windows are stored in the order the service
  // sent them.
  PriceChange change;
  for (const auto& [window, percent] : value->items()) {
    // An unsigned JSON integer can exceed the signed range, so it is compared before the
    // conversion. A 5 stays the whole number 5, while 4.5 and 9223372036854775808 are stored as
    // doubles.
    const bool fits_whole =
        percent.is_number_integer() &&
        (!percent.is_number_unsigned() ||
         percent.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max());
    if (fits_whole) {
      change.emplace_back(window, percent.get<std::int64_t>());
      continue;
    }
    const auto number = number_of(percent);
    if (!number || !std::isfinite(*number)) {
      throw support::ValueError(fmt::format("\"priceChange\".\"{}\" is no number", window));
    }
    change.emplace_back(window, *number);
  }
  return change;
}

// "volume"."h24" and the like: none when either level is missing or null.
std::optional<double> inner_number(const ordered_json& element, std::string_view outer_key,
                                   std::string_view inner_key) {
  const ordered_json* outer = member(element, outer_key);
  if (outer == nullptr || outer->is_null()) return std::nullopt;
  if (!outer->is_object()) throw support::ValueError(fmt::format("\"{}\" is no map", outer_key));
  const ordered_json* value = member(*outer, inner_key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  const auto number = number_of(*value);
  // A value that is present but unusable rejects the element instead of passing for a missing one.
  if (!number || !std::isfinite(*number)) {
    throw support::ValueError(fmt::format("\"{}\".\"{}\" is no number", outer_key, inner_key));
  }
  return number;
}

// Everything is read before apply writes anything, so a ValueError from any field leaves the pairs
// with their previous data.
PairReply read_element(const ordered_json& element) {
  if (!element.is_object()) throw support::ValueError("a pair that is no map");
  PairReply reply;
  reply.base_symbol = symbol_of(element, "baseToken");
  reply.quote_symbol = symbol_of(element, "quoteToken");
  reply.price_native = price_of(element);
  reply.change = change_of(element);
  reply.volume = inner_number(element, "volume", "h24");
  reply.liquidity = inner_number(element, "liquidity", "usd");
  return reply;
}

// Overwrites all four fields, so a reply without volume or liquidity clears the earlier figure.
// Those two are the same in either direction; only price and change are passed in per direction.
void write_pair(DexInfo& pair, double price, PriceChange change, const PairReply& reply) {
  pair.price = price;
  pair.price_change = std::move(change);
  pair.daily_volume = reply.volume;
  pair.liquidity_usd = reply.liquidity;
}

}  // namespace

// Addresses come in row order, then slot order, and repeats are kept.
std::vector<std::string> pair_addresses(const DexTable& table) {
  std::vector<std::string> addresses;
  for (const DexTableRow& row : table) {
    if (!row.pairs) continue;
    for (const DexInfoPtr& pair : *row.pairs) {
      if (pair->address && !pair->address->empty()) addresses.push_back(*pair->address);
    }
  }
  return addresses;
}

// Returns the elements of all batches in one list, in request order. The settings are read once
// before the first request, and an error there reaches the caller; without addresses they are not
// read at all.
std::vector<ordered_json> fetch(DexEnum dex, const std::vector<std::string>& addresses) {
  std::vector<ordered_json> results;
  if (addresses.empty()) return results;
  const std::string base = dex_url(dex);
  const auto timeout = support::settings().timeout(support::Service::dex_price);
  // With 65 addresses the batches start at 0, 30 and 60 and hold 30, 30 and 5.
  for (std::size_t start = 0; start < addresses.size(); start += Dex::kBatchSize) {
    const std::size_t end = std::min(start + Dex::kBatchSize, addresses.size());
    std::string url = base;
    for (std::size_t i = start; i < end; ++i) {
      if (i > start) url += ',';
      url += addresses[i];
    }
    // A batch that fails every try adds nothing, and the following batches are still sent.
    request_batch(url, timeout, results);
  }
  return results;
}

bool apply(const DexTable& table, const ordered_json& element) {
  PairReply reply;
  try {
    reply = read_element(element);
  } catch (const support::ValueError& error) {
    support::out_line(fmt::format("Warning: DEX pair reply skipped: {}", error.what()));
    return false;
  }
  PriceChange reversed = reply.change;
  // Multiplied by -1.0, so a whole percentage turns fractional as the Python feed has it.
  for (auto& [window, percent] : reversed) {
    percent = std::visit([](auto value) { return -1.0 * static_cast<double>(value); }, percent);
  }
  // Matching goes by symbol, and the search does not stop at the first hit: one reply can fill
  // both the Jewel row's Gold pair and the Gold row's Jewel pair.
  for (const DexTableRow& row : table) {
    if (!row.pairs) continue;
    for (const DexInfoPtr& pair : *row.pairs) {
      const std::string& base = pair->base_token.symbol();
      const std::string& quote = pair->quote_token.symbol();
      if (reply.base_symbol == base && reply.quote_symbol == quote) {
        write_pair(*pair, reply.price_native, reply.change, reply);
      } else if (reply.base_symbol == quote && reply.quote_symbol == base) {
        // The reply states the pair the other way round: a price of 4 is stored as 0.25, and a
        // change of 10 as -10.0.
        write_pair(*pair, 1.0 / reply.price_native, reversed, reply);
      }
    }
  }
  // True means the element was well formed, even when no pair in the table matched it.
  return true;
}

}  // namespace qel::dex_feed
