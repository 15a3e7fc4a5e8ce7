/*
 * Trims built-up text, hands out one process-wide task pool, merges and searches ordered JSON
 * maps, makes and checks wallet keys, and reads whole numbers from form fields. The pool is the
 * one piece of state kept between calls; the other functions work on their arguments alone. A
 * value missing from a map or a failed random source throws, while an unreadable form number comes
 * back as none.
 */
#include "common/services/utils.hpp"

#include <openssl/rand.h>

#include <array>
#include <nlohmann/json.hpp>

#include "eth/keys.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel {

std::string StringBuilder::to_string() const {
  std::string text = out_.str();
  const auto end = text.find_last_not_of(" \t\r\n\f\v");
  // Empty or all-blank text gives npos and is erased whole; for "a \n" end is 0, so one character
  // stays.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

WebHookManagedThreadPoolExecutor& Utils::shared_pool() {
  // Made once, on first use, even when several threads ask at the same time.
  static WebHookManagedThreadPoolExecutor pool([] {
    PoolOptions options;
    options.max_workers = 10;
    return options;
  }());
  return pool;
}

nlohmann::ordered_json& Utils::recursive_merge(nlohmann::ordered_json& first,
                                               const nlohmann::ordered_json& second) {
  for (const auto& [key, value] : second.items()) {
    const auto found = first.find(key);
    // Both sides must be objects to merge: {"x":1} with {"y":2} keeps both keys, but a number,
    // array or null from second replaces the whole object.
    if (found != first.end() && found->is_object() && value.is_object()) {
      recursive_merge(*found, value);
    } else {
      first[key] = value;
    }
  }
  return first;
}

bool Utils::validate_wallet(std::string_view address, const support::Secret& private_key_hex) {
  const auto key = eth::PrivateKey::from_secret(private_key_hex);
  return key.address().checksum() == address;
}

std::string Utils::get_key_by_value(const nlohmann::ordered_json& map,
                                    const nlohmann::ordered_json& value) {
  for (const auto& [key, entry] : map.items()) {
    if (entry == value) return key;
  }
  // Strings are shown bare, without the quotes their JSON text would have.
  const std::string shown =
      value.is_string() ? value.get<std::string>() : support::py::dumps(value);
  throw IndexError("dict did not contain " + shown);
}

WalletKey Utils::create_wallet_key() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::array<unsigned char, 32> bytes{};
  // Fixed buffers, wiped after each draw: a growing string would leave copies of the key in
  // the memory it gives back.
  std::array<char, 2 + 2 * 32> hex{'0', 'x'};
  for (;;) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
      throw support::RuntimeError("the secure random source failed");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // The high half of the byte comes first: 0xAF at i = 0 puts 'a' in hex[2] and 'f' in hex[3].
      hex[2 + 2 * i] = kDigits[bytes[i] >> 4];
      hex[3 + 2 * i] = kDigits[bytes[i] & 0x0F];
    }
    support::secure_wipe(bytes.data(), bytes.size());
    const support::Secret secret(std::string_view(hex.data(), hex.size()));
    // The wipe skips "0x", which is written only once and must still be there if the loop draws
    // again.
    support::secure_wipe(hex.data() + 2, hex.size() - 2);
    try {
      const auto key = eth::PrivateKey::from_secret(secret);
      return WalletKey{key.address().checksum(), key.to_secret()};
    } catch (const support::ValueError&) {
      // Zero or not below the curve order: about one draw in 2^128; draw again.
    }
  }
}

std::optional<std::int64_t> Utils::get_int_from_post(const support::http::Pairs& form,
                                                     std::string_view field) {
  const std::string* found = nullptr;
  for (const auto& [name, value] : form) {
    if (name == field) found = &value;
  }
  if (found == nullptr) return std::nullopt;
  try {
    const auto digits = support::canonical_integer_text(*found);
    std::size_t used = 0;
    const long long number = std::stoll(digits, &used);
    // stoll stops at the first character it cannot use, so a partly read text is turned away here.
    if (used != digits.size()) return std::nullopt;
    return number;
  } catch (const std::exception&) {
    return std::nullopt;  // not a whole number, or beyond 64 bits
  }
}

}  // namespace qel
