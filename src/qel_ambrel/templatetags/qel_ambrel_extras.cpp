#include "qel_ambrel/templatetags/qel_ambrel_extras.hpp"

#include "support/pytext.hpp"

namespace qel {

std::string format_float(std::optional<double> value, int digits) {
  if (!value) return "";
  auto text = support::py::fixed(*value, digits);
  // Only places are trimmed: with no places the whole number stays as written ("100").
  if (digits > 0 && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text += '0';
  }
  return text;
}

}  // namespace qel
