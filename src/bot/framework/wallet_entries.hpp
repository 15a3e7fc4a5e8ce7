#pragma once
/// The wallets a bot has loaded: per chain, a signing context and a gas state.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bot/framework/gas_state.hpp"
#include "common/chain/chain_data.hpp"

namespace qel {

/// One loaded wallet: a context and a gas state for every chain.
struct WalletEntry {
  std::map<Chain, ChainData> chain_data;
  std::map<Chain, GasState> gas_state;
};

/// The loaded wallets by address, in loading order.
class Wallets {
 public:
  using Entries = std::vector<std::pair<std::string, WalletEntry>>;

  [[nodiscard]] WalletEntry* find(std::string_view address) noexcept;
  [[nodiscard]] const WalletEntry* find(std::string_view address) const noexcept;
  /// Adds a wallet after the others (replacing one of the same address in its place).
  void add(std::string address, WalletEntry entry);
  void erase(std::string_view address);

  [[nodiscard]] std::vector<std::string> addresses() const;
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] Entries::const_iterator begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] Entries::const_iterator end() const noexcept { return entries_.end(); }

 private:
  Entries entries_;
};

}  // namespace qel
