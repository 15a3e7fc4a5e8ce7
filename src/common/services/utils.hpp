#pragma once
/// Shared helpers: the text builder, the process's background task pool, map and wallet helpers.
/// The service session and the file writers and readers come with it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "common/services/file_io.hpp"
#include "common/services/server_session.hpp"
#include "common/services/thread_pool.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/secret.hpp"

namespace qel {

/// A look-up by position or by value that found nothing.
using IndexError = support::IndexError;

/// Accumulates a multi-line text (reports, messages).
class StringBuilder {
 public:
  /// Appends the text and one line break.
  void print(std::string_view text) { out_ << text << '\n'; }
  /// Appends the text unchanged.
  void write(std::string_view text) { out_ << text; }
  /// The whole text so far, as written.
  [[nodiscard]] std::string getvalue() const { return out_.str(); }
  /// The whole text without its trailing blanks, tabs and line breaks.
  [[nodiscard]] std::string to_string() const;

 private:
  std::ostringstream out_;
};

/// A new wallet: its checksum address and its private key ("0x" and 64 hex digits).
struct WalletKey {
  std::string public_address;
  support::Secret private_key;
};

/// Class-level helpers; never instantiated.
class Utils {
 public:
  Utils() = delete;

  /// The process's one background pool (ten workers, errors posted to the errors webhook),
  /// made on first use; safe to call from several threads at once.
  [[nodiscard]] static WebHookManagedThreadPoolExecutor& shared_pool();

  /// Runs fn(args...) on the shared pool; the name and notes appear in its reports.
  template <class F, class... Args>
  static auto submit_background_task(std::string function_name, std::optional<std::string> notes,
                                     F&& fn, Args&&... args) {
    return shared_pool().submit_with_notes(std::move(function_name), std::move(notes),
                                           std::forward<F>(fn), std::forward<Args>(args)...);
  }

  /// Merges second into first, key by key in second's order: maps under the same key merge by
  /// the same rule, anything else from second replaces or adds. Returns first.
  static nlohmann::ordered_json& recursive_merge(nlohmann::ordered_json& first,
                                                 const nlohmann::ordered_json& second);

  /// True when the key (hex, "0x" optional) belongs to the address, which must itself be in
  /// checksum form to match. A key that is not 64 hex digits or not a valid secp256k1 key
  /// raises ValueError.
  [[nodiscard]] static bool validate_wallet(std::string_view address,
                                            const support::Secret& private_key_hex);

  /// The first key (in order) whose value equals value; IndexError "dict did not contain
  /// <value>" when none does.
  [[nodiscard]] static std::string get_key_by_value(const nlohmann::ordered_json& map,
                                                    const nlohmann::ordered_json& value);

  /// A fresh key from the operating system's secure random source, and its address.
  [[nodiscard]] static WalletKey create_wallet_key();

  /// The form field (its last value, as a web form's get() reads it) as a whole number; none
  /// when the field is missing or not a whole number.
  [[nodiscard]] static std::optional<std::int64_t> get_int_from_post(
      const support::http::Pairs& form, std::string_view field);

  /// A plain object for page templates that read an enumeration's members by name (through
  /// the "attr" filter): one entry per member name, in declaration order, holding
  /// value_of(member). `Enum` lists its members with `members()` and names each with `name()`.
  template <class Enum, class ValueOf>
  [[nodiscard]] static nlohmann::ordered_json build_template_safe_enum(ValueOf value_of) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& member : Enum::members()) {
      object[std::string(member.name())] = value_of(member);
    }
    return object;
  }

  /// As above, each entry holding the member's `value()`.
  template <class Enum>
  [[nodiscard]] static nlohmann::ordered_json build_template_safe_enum() {
    return build_template_safe_enum<Enum>([](const Enum& member) { return member.value(); });
  }
};

}  // namespace qel
