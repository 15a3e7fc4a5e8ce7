/*
 * Turns a service's HTTP reply into JSON and reads values out of it with strict checks.
 * balance_reply_json yields the document; from a field on it, member, element and elements step
 * down to child fields, and text, whole_number, number and address convert the value reached. Each
 * step extends a path, so that an error names the service and the exact place. Fields point into
 * the document rather than copy it, so it must outlive them unchanged.
 */
#include "realms/balance_reply.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "eth/address.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

// Longest text, in bytes, that an error quotes in full; a longer one is cut here and ends in
// "...".
constexpr std::size_t kShownText = 40;

/// A value as an error text shows it: a short text quoted, anything else by its kind.
std::string shown(const Json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() <= kShownText) return fmt::format("\"{}\"", text);
    return fmt::format("\"{}...\"", text.substr(0, kShownText));
  }
  if (support::is_big_integer(value)) return "a number";
  return fmt::format("a JSON {}", value.type_name());
}

}  // namespace

Json balance_reply_json(std::string_view service, const support::http::Reply& reply) {
  // Tested before parsing, so an error page that is not JSON is reported by its status, not as a
  // malformed reply.
  if (!reply.ok()) {
    throw support::HttpError(reply.status,
                             fmt::format("{} answered with status {}", service, reply.status));
  }
  try {
    return support::parse_json(reply.body);
  } catch (const support::ValueError& error) {
    throw support::ValueError(fmt::format("{} reply: {}", service, error.what()));
  }
}

void ReplyField::fail(std::string_view problem) const {
  throw support::ValueError(fmt::format("{} reply: field \"{}\" {}", service_,
                                        path_.empty() ? "(root)" : path_, problem));
}

ReplyField ReplyField::member(std::string_view key) const {
  if (!value_->is_object()) fail(fmt::format("is not a map: {}", shown(*value_)));
  // Paths grow as they are written in code: "data", then element 2, then "amount" gives
  // "data[2].amount".
  std::string path = path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
  const auto found = value_->find(key);
  // The temporary field exists just to carry the missing key's path into the error; its value is
  // the parent's. fail throws, so the end iterator is not dereferenced below.
  if (found == value_->end()) ReplyField(service_, value_, std::move(path)).fail("is missing");
  return ReplyField(service_, &*found, std::move(path));
}

ReplyField ReplyField::element(std::size_t index) const {
  if (!value_->is_array()) fail(fmt::format("is not a list: {}", shown(*value_)));
  std::string path = fmt::format("{}[{}]", path_, index);
  if (index >= value_->size()) ReplyField(service_, value_, std::move(path)).fail("is missing");
  return ReplyField(service_, &(*value_)[index], std::move(path));
}

// An empty list gives an empty vector, not an error.
std::vector<ReplyField> ReplyField::elements() const {
  if (!value_->is_array()) fail(fmt::format("is not a list: {}", shown(*value_)));
  std::vector<ReplyField> fields;
  fields.reserve(value_->size());
  for (std::size_t index = 0; index < value_->size(); ++index) {
    fields.push_back(ReplyField(service_, &(*value_)[index], fmt::format("{}[{}]", path_, index)));
  }
  return fields;
}

const std::string& ReplyField::text() const {
  if (!value_->is_string()) fail(fmt::format("is not a text: {}", shown(*value_)));
  return value_->get_ref<const std::string&>();
}

eth::uint256 ReplyField::whole_number() const {
  const auto refuse = [&] { fail(fmt::format("is not a whole number: {}", shown(*value_))); };
  // Booleans, nulls, lists and maps are refused here, before any conversion to digits is tried.
  if (!value_->is_number() && !value_->is_string() && !support::is_big_integer(*value_)) refuse();
  std::string digits;
  try {
    digits = support::integer_text(*value_);
  } catch (const support::ValueError&) {
    refuse();
  }
  // Refused before the conversion, whose every ValueError is reported as a number too large.
  if (digits.starts_with('-')) refuse();
  try {
    return eth::uint256_from_decimal(digits);
  } catch (const support::ValueError&) {
    fail(fmt::format("is beyond 2^256: {}", shown(*value_)));
  }
}

double ReplyField::number() const {
  const auto refuse = [&] { fail(fmt::format("is not a number: {}", shown(*value_))); };
  double number = 0.0;
  if (value_->is_number()) {
    number = value_->get<double>();
  } else if (support::is_big_integer(*value_) || value_->is_string()) {
    const std::string text =
        value_->is_string() ? value_->get<std::string>() : support::integer_text(*value_);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The whole text has to be a number: "12.5" passes, while "12.5 x" stops at the blank. An
    // empty text, a leading "+" and an overflow such as "1e999" are refused too.
    if (error != std::errc() || stop != end) refuse();
  } else {
    refuse();
  }
  // from_chars accepts "inf" and "nan" as numbers, so they are turned away here.
  if (!std::isfinite(number)) refuse();
  return number;
}

std::string ReplyField::address() const {
  // Read outside the try block, so a value that is not a text keeps its own error message instead
  // of "is not an address".
  const std::string& value = text();
  try {
    return eth::Address::parse(value).checksum();
  } catch (const support::ValueError&) {
    fail(fmt::format("is not an address: {}", shown(*value_)));
  }
}

}  // namespace qel
