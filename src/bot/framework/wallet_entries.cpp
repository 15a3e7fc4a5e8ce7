/*
 * Keeps the loaded wallets in a vector of address and entry pairs, searched from the front, so
 * that iteration follows loading order. `add` looks the address up first, which keeps addresses
 * unique.
 */
#include "bot/framework/wallet_entries.hpp"

#include <algorithm>

namespace qel {

// Addresses are compared character by character, case included. The pointer leads into the vector,
// so a later `add` or `erase` can invalidate it.
WalletEntry* Wallets::find(std::string_view address) noexcept {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == address; });
  return found == entries_.end() ? nullptr : &found->second;
}

const WalletEntry* Wallets::find(std::string_view address) const noexcept {
  return const_cast<Wallets*>(this)->find(address);
}

void Wallets::add(std::string address, WalletEntry entry) {
  if (WalletEntry* existing = find(address)) {
    *existing = std::move(entry);
    return;
  }
  entries_.emplace_back(std::move(address), std::move(entry));
}

// An unknown address changes nothing.
void Wallets::erase(std::string_view address) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == address; });
}

std::vector<std::string> Wallets::addresses() const {
  std::vector<std::string> result;
  result.reserve(entries_.size());
  for (const auto& [address, entry] : entries_) result.push_back(address);
  return result;
}

}  // namespace qel
