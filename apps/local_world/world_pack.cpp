/*
 * Decides the address of every token, contract and garden pool in both realms and writes a data
 * pack that lists them. For tokens and contracts the shipped realm table wins, even where its
 * entry is empty; a missing entry gets a made-up address computed from the realm's tag and a row
 * number. Pools get made-up addresses throughout. realm_table gathers the results through the same
 * lookup functions other code calls, so the written pack and direct lookups agree. The shipped
 * tables are read once and kept for the life of the process.
 */
#include "world_pack.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/cv.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/sd.hpp"
#include "rig/paths.hpp"

namespace world {
namespace {

using Json = nlohmann::ordered_json;

// Rows of the made-up addresses: tokens from 1 in table order, contracts from 0xF001 in the
// pack's name order, garden pools from 0xE001.
constexpr std::size_t kContractRow = 0xF001;
// Tokens have rows 1 to 0xE000 before they would meet the pools, and pools have 4096 rows before
// they would meet the contracts.
constexpr std::size_t kPoolRow = 0xE001;

// Two hex digits of tag and 38 of row make the 40 digits of a 20-byte address. Tag 0xC1 with row 1
// gives c1, then 37 zeros and a 1; the tag keeps equal rows of the two realms apart.
std::string made_up(int tag, std::size_t row) {
  return eth::Address::parse(fmt::format("0x{:02x}{:038x}", tag, row)).checksum();
}

std::span<const qel::GardenPool> pools(Site site) {
  return site == Site::CV ? qel::CvPoolId::all() : qel::SdPoolId::all();
}

Json read_json(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The shipped table's entries: the game's own addresses and the "" of what a realm lacks.
const Json& shipped_table(Site site) {
  // Both files are read on the first call, whichever realm is asked for, and later changes on disk
  // go unseen. As the tables are static, pointers into them stay valid after shipped_entry
  // returns.
  static const Json cv = read_json(shipped_data_dir() / "realms" / "cv.json");
  static const Json sd = read_json(shipped_data_dir() / "realms" / "sd.json");
  return site == Site::CV ? cv : sd;
}

// Null means the table does not mention the name, which leads to a made-up address. An entry
// holding an empty string is still returned, and means the realm has no such thing.
const Json* shipped_entry(Site site, std::string_view section, std::string_view name) {
  const Json& table = shipped_table(site);
  const auto part = table.find(section);
  if (part == table.end()) return nullptr;
  const auto entry = part->find(name);
  return entry == part->end() ? nullptr : &*entry;
}

std::string checksum_or_empty(const Json& value) {
  const auto text = value.get<std::string>();
  return text.empty() ? text : eth::Address::parse(text).checksum();
}

}  // namespace

// The order of each token list matters beyond display, because token_address derives made-up
// addresses from it.
const SitePlan& plan(Site site) {
  static const SitePlan cv{Site::CV, "CV", qel::Chain::QelChain, 0xC1,
                           qel::CvTokenContract::members()};
  static const SitePlan sd{Site::SD, "SD", qel::Chain::Klaytn, 0x5D,
                           qel::SdTokenContract::members()};
  return site == Site::CV ? cv : sd;
}

std::filesystem::path shipped_data_dir() { return ::test::source_dir() / "data"; }

std::string token_address(Site site, qel::Token token) {
  if (const Json* shipped = shipped_entry(site, "tokens", token.name())) {
    return checksum_or_empty(*shipped);
  }
  const auto members = plan(site).tokens;
  const auto found = std::find(members.begin(), members.end(), token);
  if (found == members.end()) {
    throw std::invalid_argument(fmt::format("{} has no token {}", plan(site).code, token.name()));
  }
  // Adding 1 makes the first token row 1, so inserting a token in the middle of the table shifts
  // the made-up addresses after it.
  return made_up(plan(site).tag, static_cast<std::size_t>(found - members.begin()) + 1);
}

std::string contract_address(Site site, std::string_view name) {
  if (const Json* shipped = shipped_entry(site, "contracts", name)) {
    return checksum_or_empty(*shipped);
  }
  const auto& names = qel::kRealmContractNames;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) throw std::invalid_argument(fmt::format("no contract {}", name));
  // The offset is the name's index: the third name of the list gets row 0xF003 whether or not the
  // first two are shipped.
  return made_up(plan(site).tag, kContractRow + static_cast<std::size_t>(found - names.begin()));
}

// The shipped table is not consulted here; an unknown pool name throws.
std::string pool_address(Site site, std::string_view pool) {
  const auto all = pools(site);
  const auto found = std::find_if(all.begin(), all.end(),
                                  [&](const qel::GardenPool& p) { return p.name() == pool; });
  if (found == all.end()) throw std::invalid_argument(fmt::format("no pool {}", pool));
  return made_up(plan(site).tag, kPoolRow + static_cast<std::size_t>(found - all.begin()));
}

Json realm_table(Site site) {
  Json tokens = Json::object();
  for (const qel::Token token : plan(site).tokens) {
    tokens[std::string(token.name())] = token_address(site, token);
  }
  Json contracts = Json::object();
  for (const std::string_view name : qel::kRealmContractNames) {
    contracts[std::string(name)] = contract_address(site, name);
  }
  Json garden_pools = Json::object();
  for (const qel::GardenPool& pool : pools(site)) {
    garden_pools[std::string(pool.name())] = pool_address(site, pool.name());
  }
  return Json{{"realm", plan(site).code},
              {"tokens", std::move(tokens)},
              {"contracts", std::move(contracts)},
              {"garden_pools", std::move(garden_pools)}};
}

void write_data_pack(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // The copy must come before the tables are written: it overwrites existing files, so in the
  // other order the shipped tables would replace the complete ones. It also creates the realms
  // folder, which opening an output stream does not do.
  std::filesystem::copy(
      shipped_data_dir(), folder,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  for (const Site site : sites()) {
    // The code in lower case gives the file name, CV becoming cv.json, which replaces the copied
    // table of that name.
    std::string file = std::string(plan(site).code);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::ofstream(folder / "realms" / (file + ".json"), std::ios::binary)
        << realm_table(site).dump(2) << "\n";
  }
}

}  // namespace world
