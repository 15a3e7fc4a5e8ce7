#pragma once
/// Reading the replies of the balance services (the block explorer, Bitquery) as carefully as
/// node replies: the status, the size, the JSON text, and every field by its path.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eth/uint256.hpp"

namespace support::http {
struct Reply;
}

namespace qel {

/// Replies larger than this are refused while they arrive.
inline constexpr std::size_t kMaxBalanceReplyBytes = std::size_t{8} << 20;

/// The JSON document of a balance service's reply. A status outside 2xx is an HttpError
/// naming the service and the status; a body that is not JSON a ValueError naming the service.
[[nodiscard]] nlohmann::ordered_json balance_reply_json(std::string_view service,
                                                        const support::http::Reply& reply);

/// One value of a reply and the path that names it ("result[3].TokenQuantity"). Each reader
/// checks what it reads: a missing member or a value of another kind is a ValueError naming the
/// service and the path, never a library error. The reply must outlive its fields.
class ReplyField {
 public:
  /// The document's root.
  ReplyField(std::string_view service, const nlohmann::ordered_json& root) noexcept
      : service_(service), value_(&root) {}

  /// The member of a map.
  [[nodiscard]] ReplyField member(std::string_view key) const;
  /// An element of a list.
  [[nodiscard]] ReplyField element(std::size_t index) const;
  /// The elements of a list, in order.
  [[nodiscard]] std::vector<ReplyField> elements() const;

  [[nodiscard]] const std::string& text() const;
  /// A whole number from 0 up, from a number or a text of digits, exact at any size up to 2^256.
  [[nodiscard]] eth::uint256 whole_number() const;
  /// A number, or a text holding one; never infinite or NaN.
  [[nodiscard]] double number() const;
  /// An address text ("0x" and 40 hexadecimal digits, any case), in checksum form.
  [[nodiscard]] std::string address() const;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  ReplyField(std::string_view service, const nlohmann::ordered_json* value, std::string path)
      : service_(service), value_(value), path_(std::move(path)) {}
  [[noreturn]] void fail(std::string_view problem) const;

  std::string_view service_;
  const nlohmann::ordered_json* value_;
  std::string path_;
};

}  // namespace qel
