#include "support/errors.hpp"

#include <fmt/format.h>
#include <boost/stacktrace.hpp>
#include <nlohmann/json.hpp>

#include <new>
#include <typeinfo>

namespace support {

struct CapturedTrace {
  boost::stacktrace::stacktrace frames;
};

Error::Error(const std::string& message)
    : std::runtime_error(message),
      // Skip our own constructor; symbols are resolved only when the text is asked for.
      trace_(std::make_shared<const CapturedTrace>(
          CapturedTrace{boost::stacktrace::stacktrace(1, 64)})) {}

std::string Error::frames() const {
  std::string text;
  if (!trace_) return text;
  std::size_t index = 0;
  for (const auto& frame : trace_->frames) {
    const auto name = frame.name();
    const auto file = frame.source_file();
    if (file.empty()) {
      text += fmt::format("#{} {}\n", index, name.empty() ? "??" : name);
    } else {
      text += fmt::format("#{} {} at {}:{}\n", index, name.empty() ? "??" : name, file,
                          frame.source_line());
    }
    ++index;
  }
  return text;
}

HttpError::HttpError(int status, const std::string& message) : Error(message), status_(status) {}

namespace {

// The JSON library's errors by what they mean: text that does not parse, a member or element
// that is not there, a value of another type.
std::string_view json_error_kind(const nlohmann::json::exception& error) {
  using Json = nlohmann::json;
  if (dynamic_cast<const Json::parse_error*>(&error) != nullptr) return "ValueError";
  if (dynamic_cast<const Json::out_of_range*>(&error) != nullptr) {
    constexpr int kIndexOutOfRange = 401;
    constexpr int kKeyNotFound = 403;
    if (error.id == kIndexOutOfRange) return "IndexError";
    if (error.id == kKeyNotFound) return "KeyError";
    return "LookupError";
  }
  if (dynamic_cast<const Json::type_error*>(&error) != nullptr) return "TypeError";
  return "Exception";
}

}  // namespace

bool is_value_error(const std::exception& error) noexcept {
  if (dynamic_cast<const Error*>(&error) != nullptr) {
    return dynamic_cast<const ValueError*>(&error) != nullptr;
  }
  // Library conversions of unusable text (std::stoi and friends) count as value errors too.
  if (dynamic_cast<const std::invalid_argument*>(&error) != nullptr) return true;
  const auto* json_error = dynamic_cast<const nlohmann::json::exception*>(&error);
  return json_error != nullptr && json_error_kind(*json_error) == "ValueError";
}

std::string error_kind(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return std::string(ours->kind());
  if (const auto* json_error = dynamic_cast<const nlohmann::json::exception*>(&error)) {
    return std::string(json_error_kind(*json_error));
  }
  if (dynamic_cast<const std::invalid_argument*>(&error) != nullptr) return "ValueError";
  // Thrown by at() of the standard containers and by number conversions past their range.
  if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) return "LookupError";
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "MemoryError";
  return "Exception";
}

std::string trace_text(const std::exception& error) {
  std::string text = fmt::format("{}: {}\n", error_kind(error), error.what());
  if (const auto* ours = dynamic_cast<const Error*>(&error)) text += ours->frames();
  return text;
}

}  // namespace support
