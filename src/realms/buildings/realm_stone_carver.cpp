/*
 * Reads the two end times through StoneCarverInterface, both inside one wrapper that turns a
 * std::exception into a printed trace and an empty optional.
 */
#include "realms/buildings/realm_stone_carver.hpp"

#include <exception>

#include "realms/interfaces/stone_carver.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

template <class Read>
std::optional<eth::uint256> traced(Read&& read) {
  try {
    // The callable also evaluates address() and chain(), so an exception from either is traced
    // too.
    return read();
  } catch (const std::exception& error) {
    support::out_line(support::trace_text(error));
    return std::nullopt;
  }
}

}  // namespace

std::optional<eth::uint256> RealmStoneCarver::away_until() const {
  return traced([&] { return StoneCarverInterface::away_until(address(), chain()); });
}

std::optional<eth::uint256> RealmStoneCarver::working_until() const {
  return traced([&] { return StoneCarverInterface::working_until(address(), chain()); });
}

}  // namespace qel
