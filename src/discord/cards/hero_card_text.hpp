#pragma once
/// Pieces of text that the Discord card and the e-mail card of a hero alert share.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace qel::discord::card_text {

/// A record value as text, the way the service's own program prints it: texts as they are,
/// integers in digits, fractions as their shortest text ("12.5"), True/False, None.
[[nodiscard]] std::string value_text(const nlohmann::ordered_json& value);

/// The member `key` of the map; a KeyError naming `what` and the key when it is absent.
[[nodiscard]] const nlohmann::ordered_json& needed(const nlohmann::ordered_json& map,
                                                   std::string_view key, std::string_view what);

/// The title of a record holding the alert keys (two lines, no details).
[[nodiscard]] std::string record_title(const nlohmann::ordered_json& record);

/// The hero page of a record: its hero id and, when set, its hero to match.
[[nodiscard]] std::string record_url(const nlohmann::ordered_json& record);

/// "Class: " + the four class names joined by "/", then the same for "Subclass: " and
/// "Profession: ", one a line (no line break after the last).
[[nodiscard]] std::string genetics_text(const nlohmann::ordered_json& record);

/// The dominant (first) entry of one of the record's trait lists.
[[nodiscard]] std::string dominant(const nlohmann::ordered_json& record, std::string_view key);

}  // namespace qel::discord::card_text
