/*
 * Summons a hero crystal in one transaction and prints the receipt as a single line. The shared
 * transaction step runs two callbacks: the first sends the call, the second reports what came
 * back.
 */
#include "realms/interfaces/summoner.hpp"

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/transaction_step.hpp"
#include "support/log.hpp"

namespace qel {

std::string SummonerInterface::ABI() { return contract_abi("SUMMONER")->text; }

bool SummonerInterface::create_hero_crystal(
    const ChainData& chain_data, std::string_view summoner_address, const eth::uint256& summoner_id,
    const eth::uint256& assistant_id, std::uint16_t summoner_tears, std::uint16_t assistant_tears,
    std::optional<std::string_view> stone_address) {
  // The zero address (the game's "no quest" address) stands in for no stone.
  const eth::Address stone = stone_address ? eth::Address::parse(*stone_address) : eth::Address{};
  // The send callback captures this text by reference, so it is kept in a local that lives until
  // the step returns.
  const std::string abi = ABI();
  return run_transaction_step(
      chain_data,
      [&] {
        // The order is fixed by the contract: both heroes, then both tear counts in the same
        // order, then the stone.
        return Blockchain::write(
            chain_data, summoner_address, abi, "summonCrystal",
            {summoner_id, assistant_id, summoner_tears, assistant_tears, stone});
      },
      [](const std::optional<eth::Receipt>& receipt) {
        support::out_line(receipt_summary(receipt));
      });
}

// A missing receipt gives the text None. Logs appear only as a count, so a receipt with three logs
// ends in 'logs': 3.
std::string receipt_summary(const std::optional<eth::Receipt>& receipt) {
  if (!receipt) return "None";
  return fmt::format(
      "{{'transactionHash': '{}', 'blockNumber': {}, 'status': {}, 'gasUsed': {}, 'logs': {}}}",
      eth::to_hex(receipt->transaction_hash), receipt->block_number, receipt->status,
      receipt->gas_used, receipt->logs.size());
}

}  // namespace qel
