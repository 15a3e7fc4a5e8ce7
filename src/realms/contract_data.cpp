/*
 * Loads realm address tables and contract ABIs from JSON files under the data folder, checks them
 * and hands out shared, read-only copies. RealmAddresses::of asks a cache, which on a miss runs
 * load and then parse; contract_abi takes the same path through parse_contract_abi. A cached value
 * is tied to the folder it was requested for, so a changed data_dir setting leads to a fresh load
 * at the next request. One unknown name or bad address rejects a whole table. Look-ups in a table
 * either throw a KeyError or, in the find_ variants, return none.
 */
#include "realms/contract_data.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "eth/address.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "support/ascii.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kTokens = "tokens";
constexpr std::string_view kContracts = "contracts";
constexpr std::string_view kGardenPools = "garden_pools";

std::string read_file(const std::filesystem::path& file, std::string_view what) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // Streaming a buffer that yields no characters sets the fail bit, so an empty file is reported
  // as unreadable just like a missing one.
  if (!in || !(text << in.rdbuf())) {
    throw support::IoError(fmt::format("Cannot read {} {}", what, file.string()));
  }
  return text.str();
}

/// A realm code or ABI name that is safe as a file name: letters, digits and '_' only.
void check_file_name(std::string_view name, std::string_view what) {
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
  if (!plain) {
    throw support::ValueError(fmt::format("Invalid {} name \"{}\"", what, name));
  }
}

// Token and contract names are checked against lists common to all realms, pool names against the
// given realm's own pools. Any other section would be taken for garden pools, so callers must pass
// one of the three constants.
bool known_name(std::string_view section, std::string_view realm, std::string_view name) {
  if (section == kTokens) {
    return Tokens::get_token_by_name(name).has_value();
  }
  if (section == kContracts) {
    return std::find(kRealmContractNames.begin(), kRealmContractNames.end(), name) !=
           kRealmContractNames.end();
  }
  const auto pools = garden_pools_of(realm);
  return std::any_of(pools.begin(), pools.end(),
                     [&](const GardenPool& pool) { return pool.name() == name; });
}

/// A cache of one loaded value per key, dropped when the data folder changes.
template <class T>
class FolderCache {
 public:
  template <class Load>
  std::shared_ptr<const T> get(const std::string& key, Load load) {
    // Taken once, so the comparison, the second check and the stored entry all use the same
    // folder.
    const std::filesystem::path dir = data_dir();
    {
      const std::lock_guard lock(mutex_);
      const auto found = entries_.find(key);
      if (found != entries_.end() && found->second.first == dir) {
        return found->second.second;
      }
    }
    // If the load throws, the entries are untouched and the next call tries again. Two threads may
    // both load the same key; the check under the second lock settles which value is kept.
    auto loaded = std::make_shared<const T>(load());  // outside the lock: reads a file
    const std::lock_guard lock(mutex_);
    auto& entry = entries_[key];
    // Another thread may have loaded it meanwhile: keep that one, since callers hold references
    // into the entry the cache keeps, and replacing it would free what they read.
    if (entry.second && entry.first == dir) return entry.second;
    // Reached for a new key or a changed folder. The cache gives up its share of the old value
    // here, so only a shared_ptr still held by a caller keeps that value alive.
    entry = {dir, loaded};
    return loaded;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::filesystem::path, std::shared_ptr<const T>>> entries_;
};

}  // namespace

std::filesystem::path data_dir() { return std::filesystem::path(data_dir_text()); }

// Asked of the settings on every call instead of being stored, which is what lets FolderCache
// notice a change. The default is a relative path, so it depends on the working directory.
std::string data_dir_text() { return support::settings().text_or("data_dir", "data"); }

RealmAddresses RealmAddresses::parse(std::string_view json_text, std::string_view realm,
                                     std::string source) {
  // Throws on every call, so the code after a failed check can rely on that check having passed.
  const auto fail = [&](const std::string& problem) {
    throw support::ValueError(fmt::format("{}: {}", source, problem));
  };
  Json root;
  try {
    root = support::parse_json(json_text);
  } catch (const support::ValueError& error) {
    fail(fmt::format("not JSON: {}", error.what()));
  }
  if (!root.is_object()) {
    fail("not a JSON object");
  }
  const auto declared = root.find("realm");
  // The type test must come before get, which throws the JSON library's own exception on a
  // non-string. The comparison is case-sensitive, although file_of lower-cases the file name.
  if (declared == root.end() || !declared->is_string() || declared->get<std::string>() != realm) {
    fail(fmt::format("\"realm\" must be \"{}\"", realm));
  }
  // The source is not moved, because fail refers to it for the messages of the checks still to
  // come.
  RealmAddresses table(std::string(realm), source);
  for (const auto& [key, value] : root.items()) {
    // Stays null only for the "realm" key, which was checked above and holds no addresses; an
    // unknown key throws.
    Entries* entries = nullptr;
    if (key == kTokens) {
      entries = &table.tokens_;
    } else if (key == kContracts) {
      entries = &table.contracts_;
    } else if (key == kGardenPools) {
      entries = &table.garden_pools_;
    } else if (key != "realm") {
      fail(fmt::format("unknown entry \"{}\"", key));
    }
    if (entries == nullptr) {
      continue;
    }
    if (!value.is_object()) {
      fail(fmt::format("\"{}\" is not a JSON object", key));
    }
    for (const auto& [name, address] : value.items()) {
      const std::string where = fmt::format("{}.{}", key, name);
      if (!known_name(key, realm, name)) {
        fail(fmt::format("{}: unknown name", where));
      }
      if (!address.is_string()) {
        fail(fmt::format("{}: not an address text", where));
      }
      const auto text = address.get<std::string>();
      std::string checksum;
      // An empty text is accepted and stored as an empty address. The name then counts as present:
      // contract() returns "" without throwing, and find_contract() returns "" and not none.
      if (!text.empty()) {
        try {
          checksum = eth::Address::parse_checksummed(text).checksum();
        } catch (const support::ValueError&) {
          fail(fmt::format("{}: \"{}\" is not a checksummed address", where, text));
        }
      }
      entries->insert_or_assign(name, std::move(checksum));
    }
  }
  return table;
}

RealmAddresses RealmAddresses::load(const std::filesystem::path& file, std::string_view realm) {
  return parse(read_file(file, "realm contract data"), realm, file.string());
}

std::filesystem::path RealmAddresses::file_of(std::string_view realm) {
  // Must precede the path: a name such as "../x" is refused here and never becomes part of a file
  // path.
  check_file_name(realm, "realm");
  return data_dir() / "realms" / (support::ascii_lower(realm) + ".json");
}

std::shared_ptr<const RealmAddresses> RealmAddresses::of(std::string_view realm) {
  // One cache for the whole process, keyed by the realm code exactly as given, so two spellings of
  // a code are separate entries.
  static FolderCache<RealmAddresses> cache;
  const std::string code(realm);
  return cache.get(code, [&] { return load(file_of(code), code); });
}

void raise_missing_entry(std::string_view kind, std::string_view name, std::string_view realm,
                         std::string_view source) {
  throw support::KeyError(
      fmt::format("No address of {} {} in realm {} ({})", kind, name, realm, source));
}

std::string RealmAddresses::require(const Entries& entries, std::string_view what,
                                    std::string_view name) const {
  const auto found = entries.find(name);
  if (found == entries.end()) {
    raise_missing_entry(what, name, realm_, source_);
  }
  return found->second;
}

namespace {
// The map's std::less<> allows a search by string_view without building a std::string.
std::optional<std::string> find_entry(const std::map<std::string, std::string, std::less<>>& map,
                                      std::string_view name) {
  const auto found = map.find(name);
  return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
}
}  // namespace

std::string RealmAddresses::contract(std::string_view name) const {
  return require(contracts_, "contract", name);
}
std::optional<std::string> RealmAddresses::find_contract(std::string_view name) const {
  return find_entry(contracts_, name);
}
std::string RealmAddresses::token(Token token) const {
  return require(tokens_, "token", token.name());
}
std::optional<std::string> RealmAddresses::find_token(Token token) const {
  return find_entry(tokens_, token.name());
}
std::string RealmAddresses::garden_pool(std::string_view name) const {
  return require(garden_pools_, "garden pool", name);
}
std::optional<std::string> RealmAddresses::find_garden_pool(std::string_view name) const {
  return find_entry(garden_pools_, name);
}

ContractAbi parse_contract_abi(std::string name, std::filesystem::path source, std::string text) {
  try {
    // Parsed before the text and source are moved into the result, so the parser sees the full
    // text and the handler can still name the source.
    auto interface = eth::abi::Interface::parse(text);
    return ContractAbi{std::move(name), std::move(source), std::move(text), std::move(interface)};
  } catch (const support::ValueError& error) {
    throw support::ValueError(
        fmt::format("{}: not a JSON contract ABI: {}", source.string(), error.what()));
  }
}

std::shared_ptr<const ContractAbi> contract_abi(std::string_view name) {
  static FolderCache<ContractAbi> cache;
  // Checked on every call, cached or not, before the name is used as a key or in the file path.
  check_file_name(name, "contract ABI");
  const std::string key(name);
  return cache.get(key, [&] {
    const auto file = data_dir() / "abi" / (key + ".json");
    return parse_contract_abi(key, file, read_file(file, "contract ABI"));
  });
}

}  // namespace qel
