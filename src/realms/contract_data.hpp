#pragma once
/// The contract data pack: ABI texts (data/abi) and each realm's address table (data/realms).

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/tokens/tokens.hpp"
#include "eth/abi/interface.hpp"

namespace qel {

/// The contracts other than tokens and garden pools that a realm's address table may name.
inline constexpr std::array<std::string_view, 22> kRealmContractNames = {
    "StoneCarver", "Bazaar",       "Vendor",           "Trader",       "DexFactory", "Wanderer",
    "HeroAgent",   "Barkeep",      "RaffleMaster",     "Hunts",        "Duels",      "Nutritionist",
    "Summoner",    "ItemConsumer", "WholesaleRaffles", "RaffleTicket", "Pets",       "PetAuction",
    "PowerUps",    "Garden",       "QuestCoreV3",      "HeroAuction"};

/// The one error for an entry a realm's data does not supply, whatever its kind ("token",
/// "contract", "garden pool"): a KeyError "No address of <kind> <name> in realm <code> (<file>)".
[[noreturn]] void raise_missing_entry(std::string_view kind, std::string_view name,
                                      std::string_view realm, std::string_view source);

/// The contracts of one realm, read from "realms/<code>.json" in the data folder. Each entry
/// is either supplied (an address, or "" for a contract the realm does not have) or absent;
/// asking for an absent one is an error naming it, the realm and the file.
class RealmAddresses {
 public:
  /// Parses a table that must declare `realm` ("CV"); `source` names it in error texts.
  /// Anything malformed is a ValueError naming the source and the entry.
  [[nodiscard]] static RealmAddresses parse(std::string_view json_text, std::string_view realm,
                                            std::string source);
  /// Reads and parses a file; an IoError naming it when it cannot be read.
  [[nodiscard]] static RealmAddresses load(const std::filesystem::path& file,
                                           std::string_view realm);
  /// The table of a realm from the "data_dir" setting, read on first use and again when the
  /// setting changes; a failed read is tried again on the next call.
  [[nodiscard]] static std::shared_ptr<const RealmAddresses> of(std::string_view realm);
  /// "<data_dir>/realms/<code in lower case>.json".
  [[nodiscard]] static std::filesystem::path file_of(std::string_view realm);

  [[nodiscard]] const std::string& realm() const noexcept { return realm_; }
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

  /// The named contract's checksum address, or "" where the realm has no such contract.
  [[nodiscard]] std::string contract(std::string_view name) const;
  /// As above, or none when the table does not supply the entry.
  [[nodiscard]] std::optional<std::string> find_contract(std::string_view name) const;

  /// The token's contract address on the realm's chain, or "" where the realm has none.
  [[nodiscard]] std::string token(Token token) const;
  [[nodiscard]] std::optional<std::string> find_token(Token token) const;

  /// The liquidity-pool token address of a garden pool, by the pool's member name.
  [[nodiscard]] std::string garden_pool(std::string_view name) const;
  [[nodiscard]] std::optional<std::string> find_garden_pool(std::string_view name) const;

 private:
  using Entries = std::map<std::string, std::string, std::less<>>;

  RealmAddresses(std::string realm, std::string source) noexcept
      : realm_(std::move(realm)), source_(std::move(source)) {}
  [[nodiscard]] std::string require(const Entries& entries, std::string_view what,
                                    std::string_view name) const;

  std::string realm_;
  std::string source_;
  Entries tokens_;
  Entries contracts_;
  Entries garden_pools_;
};

/// One contract's JSON ABI, read from "abi/<name>.json" in the data folder.
struct ContractAbi {
  std::string name;
  std::filesystem::path file;
  /// The JSON text, as the chain gateway takes it.
  std::string text;
  eth::abi::Interface interface;
};

/// The ABI of `name` ("ERC20"), read and checked once per data folder. An IoError naming the
/// file when it cannot be read; a ValueError naming it when it is not a JSON ABI.
[[nodiscard]] std::shared_ptr<const ContractAbi> contract_abi(std::string_view name);

/// Parses an ABI text; `source` names it in error texts.
[[nodiscard]] ContractAbi parse_contract_abi(std::string name, std::filesystem::path source,
                                             std::string text);

/// The data folder of the "data_dir" setting ("data" when the setting is not set).
[[nodiscard]] std::filesystem::path data_dir();
/// The same folder as the setting's text: a cheap key for what is kept per data folder.
[[nodiscard]] std::string data_dir_text();

}  // namespace qel
