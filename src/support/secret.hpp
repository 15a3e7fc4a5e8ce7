#pragma once
/// A secret text (private key, password, sealing or API key): never printed, wiped when destroyed.

#include <string>
#include <string_view>
#include <type_traits>

namespace support {

/// Holds a secret's bytes. It has no stream operator and no formatter on purpose, so it
/// cannot end up in a log line, an error text or a trace; `reveal()` is the only way in.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) noexcept : value_(std::move(value)) {}
  explicit Secret(std::string_view value) : value_(value) {}
  Secret(const Secret& other) : value_(other.value_) {}
  Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
  Secret& operator=(const Secret& other) {
    if (this != &other) {
      wipe();
      value_ = other.value_;
    }
    return *this;
  }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      wipe();
      value_ = std::move(other.value_);
      other.wipe();
    }
    return *this;
  }
  ~Secret() { wipe(); }

  /// The secret itself, for the one call that needs it (signing, sealing, a request body).
  [[nodiscard]] std::string_view reveal() const noexcept { return value_; }
  [[nodiscard]] bool empty() const noexcept { return value_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return value_.size(); }

  /// Compares in time that does not depend on where the texts differ.
  [[nodiscard]] bool equals(std::string_view other) const noexcept;

  friend bool operator==(const Secret& a, const Secret& b) noexcept { return a.equals(b.value_); }

 private:
  void wipe() noexcept;
  std::string value_;
};

/// Overwrites memory in a way the optimiser cannot drop.
void secure_wipe(void* data, std::size_t size) noexcept;

/// Wipes a short-lived text that holds a secret (a request body, an address with a token)
/// when the scope ends, however it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) noexcept : text_(text) {}
  ~WipeOnExit() { secure_wipe(text_.data(), text_.capacity()); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

}  // namespace support
