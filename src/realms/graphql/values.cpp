/*
 * Turns the loosely typed values of a reply into exact numbers, ids, prices and error texts.
 * Integers go through support's exact integer text first, so no digit is lost in a double on the
 * way: id_number builds on whole_number, and number_value and wei_price build on shifted. A value
 * that cannot be read ends in a ValueError quoting it through shown, which keeps maps and lists
 * out of the message. The functions share no state.
 */
#include "realms/graphql/values.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qel::gql {

using nlohmann::ordered_json;

void check_nesting(const ordered_json& value, std::string_view what) {
  // Each entry pairs a value with its depth, the root being 1. The pointers stay valid because the
  // tree is not changed during the walk.
  std::vector<std::pair<const ordered_json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    if (depth > kMaxNesting) {
      throw support::ValueError(
          fmt::format("{} from the game API nests deeper than {} levels", what, kMaxNesting));
    }
    for (const ordered_json& inner : *current) {
      if (inner.is_structured()) pending.emplace_back(&inner, depth + 1);
    }
  }
}

const ordered_json& member_or_null(const ordered_json& map, std::string_view key) noexcept {
  // Static, so the returned reference outlives the call; a reference to a found member lives only
  // as long as the caller's map.
  static const ordered_json null_value;
  if (!map.is_object()) return null_value;
  const auto found = map.find(key);
  return found == map.end() ? null_value : *found;
}

ordered_json take(ordered_json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto found = map.find(key);
  if (found == map.end()) return nullptr;
  ordered_json value = std::move(*found);
  map.erase(found);
  return value;
}

support::ValueError wrong_kind(std::string_view what, const std::exception& error) {
  return support::ValueError(
      fmt::format("{} from the game API holds a value of the wrong kind: {}", what, error.what()));
}

std::string shown(const ordered_json& value) {
  if (value.is_object()) return "a map";
  if (value.is_array()) return "a list";
  return support::py::repr(value);
}

std::string address_key(std::string_view address) {
  std::string key(address);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

ordered_json whole_number(const ordered_json& value) {
  return support::make_integer(support::integer_text(value));
}

std::uint64_t id_number(const ordered_json& value) {
  const ordered_json number = whole_number(value);
  // The sign is tested before the conversion, which would wrap: -1 would become
  // 18446744073709551615.
  if (!number.is_number_integer() || (number.is_number_integer() && number < 0)) {
    throw support::ValueError(
        fmt::format("Invalid id {}: not a whole number of 64 bits", shown(value)));
  }
  return number.get<std::uint64_t>();
}

double number_value(const ordered_json& value, std::string_view key) {
  if (value.is_number()) return value.get<double>();
  if (support::is_big_integer(value)) return shifted(value, 0);
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number. The end test refuses trailing characters, as in "12abc".
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size() && errno == 0) return number;
  }
  throw support::ValueError(
      fmt::format("Invalid value of '{}': {} is not a number", key, shown(value)));
}

bool is_blank(const ordered_json& value) noexcept {
  if (value.is_null()) return true;
  // nlohmann's empty() is false for every text, so texts are asked directly.
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_object() || value.is_array()) return value.empty();
  if (value.is_number()) return value == 0;
  return false;
}

double shifted(const ordered_json& integer, int decimals) {
  std::string digits = support::integer_text(integer);
  std::string sign;
  if (!digits.empty() && digits.front() == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  const auto places = static_cast<std::size_t>(decimals);
  // Pads with zeros so that one digit is left before the point: 5 with 3 decimals becomes "0005",
  // then "0.005".
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  const std::string text =
      sign + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
  // strtod rounds the exact decimal correctly, as an exact integer division would.
  return std::strtod(text.c_str(), nullptr);
}

ordered_json wei_price(const ordered_json& value) {
  // Only an empty text is blank, so the text "0" goes on and gives 0.0, while the number 0 gives
  // null.
  if (is_blank(value)) return nullptr;
  return support::py::round(shifted(value, 18), 3);
}

}  // namespace qel::gql
