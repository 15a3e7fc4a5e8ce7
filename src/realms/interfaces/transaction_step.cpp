/*
 * Runs one transaction-sending callback and reduces its outcome to a flag: false comes back for a
 * revert raised while sending or for a receipt mined with a failing status.
 */
#include "realms/interfaces/transaction_step.hpp"

#include "eth/bytes.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {

bool run_transaction_step(const ChainData& chain_data,
                          const std::function<std::optional<eth::Receipt>()>& send,
                          const std::function<void(const std::optional<eth::Receipt>&)>& on_sent) {
  std::optional<eth::Receipt> receipt;
  try {
    receipt = send();
  } catch (const support::ContractLogicError& error) {
    support::err_trace(error);
    return false;
  }
  // Called before the status is judged, so the callback sees a failed receipt too; after a caught
  // revert it is not called.
  if (on_sent) on_sent(receipt);
  // A pending transaction may still succeed; only a mined failure is known to have failed.
  if (!receipt || receipt->succeeded()) return true;
  if (chain_data.logger) {
    chain_data.logger->warning("Transaction {} failed on {}",
                               eth::to_hex(receipt->transaction_hash), chain_data.chain.name());
  }
  return false;
}

}  // namespace qel
