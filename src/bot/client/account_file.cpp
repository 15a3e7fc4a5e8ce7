#include "bot/client/account_file.hpp"

#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "common/services/utils.hpp"
#include "eth/address.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"

namespace qel::client {
namespace {

// "0x" and 40 hex digits, in any letter case.
bool is_address_text(std::string_view text) {
  try {
    (void)eth::Address::parse(text);
    return true;
  } catch (const support::ValueError&) {
    return false;
  }
}

using Json = nlohmann::ordered_json;

// Overwrites the texts of the parsed file when the reading ends: they may be plain keys.
struct WipeTextsOnExit {
  Json& tree;
  ~WipeTextsOnExit() { wipe(tree); }
  static void wipe(Json& value) noexcept {
    if (value.is_string()) {
      auto& text = value.get_ref<std::string&>();
      support::secure_wipe(text.data(), text.size());
    } else if (value.is_object() || value.is_array()) {
      for (auto& member : value) wipe(member);
    }
  }
};

std::string_view strip(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A text that is no valid key counts as a key of another address.
bool is_key_of(const std::string& address, const support::Secret& key) {
  try {
    return Utils::validate_wallet(address, key);
  } catch (const support::ValueError&) {
    return false;
  }
}

void check_address(const std::filesystem::path& path, std::size_t position,
                   const std::string& address) {
  // The text is not repeated when it is no address: it may be a key in the wrong place.
  if (!is_address_text(address)) {
    throw support::ValueError(fmt::format(
        "Entry {} of \"wallets\" in the account file {}: the wallet address is not 0x and 40 hexadecimal digits",
        position, path.string()));
  }
  if (!eth::Address::is_checksummed(address)) {
    throw support::ValueError(fmt::format(
        "Entry {} of \"wallets\" in the account file {}: write the wallet address in its checksum form, {}",
        position, path.string(), eth::Address::parse(address).checksum()));
  }
}

// Deriving a key's address costs more than the rest of a reading, and the file is read every
// pass with the same tokens. A token whose key was found to be its wallet's is remembered with
// that wallet, sealed as the file holds it; read again under the same wallet it is only
// unsealed: a token opens under one sealing key only, and always to the same text.
class CheckedTokens {
 public:
  static constexpr std::size_t kMaxTokens = 256;

  bool holds(const std::string& address, std::string_view token) const {
    const std::lock_guard lock(mutex_);
    return checked_.contains(std::make_pair(address, std::string(token)));
  }
  void add(const std::string& address, std::string_view token) {
    const std::lock_guard lock(mutex_);
    if (checked_.size() >= kMaxTokens) checked_.clear();  // tokens of keys replaced long ago
    checked_.emplace(address, std::string(token));
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> checked_;
};

CheckedTokens& checked_tokens() {
  static CheckedTokens tokens;
  return tokens;
}

class KeyFinder {
 public:
  KeyFinder(const support::fernet::Cipher& cipher, support::Console& console,
            const support::Logger& logger)
      : cipher_(cipher), console_(console), logger_(logger) {}

  // The key of the address from the file's value, or from the console; `fresh` is set when
  // it did not come sealed.
  support::Secret find(const std::string& address, const support::Secret& value, bool& fresh) {
    if (checked_tokens().holds(address, value.reveal())) {
      if (auto opened = unseal(value)) return *opened;
    }
    if (is_key_of(address, value)) {
      logger_.info("Private Key for Wallet Address {} found, encrypting for safety", address);
      fresh = true;
      return value;
    }
    if (auto opened = unseal(value); opened && is_key_of(address, *opened)) {
      checked_tokens().add(address, value.reveal());
      return *opened;
    }
    logger_.info("Enter Private key for Wallet Address {}", address);
    for (;;) {
      const support::Secret typed = console_.read_password("Private key: ");
      support::Secret key(strip(typed.reveal()));
      if (is_key_of(address, key)) {
        logger_.info("Private key validated, encrypting for safety");
        fresh = true;
        return key;
      }
      logger_.info("Public Address and Private Key do not match, please try again");
    }
  }

 private:
  std::optional<support::Secret> unseal(const support::Secret& value) const {
    try {
      return cipher_.unseal(value.reveal());
    } catch (const support::fernet::InvalidToken&) {
      return std::nullopt;  // not sealed with this key, or not a token at all
    }
  }

  const support::fernet::Cipher& cipher_;
  support::Console& console_;
  const support::Logger& logger_;
};

// Sealed keys are still keys: a file that group or others may read is made 0600, said once
// (the next start finds it private). A mode that cannot be changed is warned about.
void keep_private(const std::filesystem::path& path, const support::Logger& logger) {
  namespace fs = std::filesystem;
  constexpr auto kOthers = fs::perms::group_all | fs::perms::others_all;
  std::error_code error;
  const auto mode = fs::status(path, error).permissions();
  if (error || (mode & kOthers) == fs::perms::none) return;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  error);
  if (error) {
    logger.warning(
        "WARNING: The account file {} is readable by others and its mode cannot be set to 0600: {}",
        path.string(), error.message());
    return;
  }
  logger.warning("WARNING: The account file {} was readable by others; its mode is now 0600",
                 path.string());
}

Json parse_account_file(const std::filesystem::path& path, const support::Secret& content) {
  try {
    return support::parse_json(content.reveal());
  } catch (const support::JsonTextError& error) {
    throw support::ValueError(
        fmt::format("The account file {} is not JSON: {}", path.string(), error.what()));
  }
}

}  // namespace

AccountKeys load_account_file(const std::filesystem::path& path,
                              const support::fernet::Cipher& cipher, support::Console& console,
                              const support::Logger& logger, const WriteFunction& write) {
  const auto content = read_file(path);
  if (!content) {
    throw support::IoError(fmt::format("The account file {} does not exist", path.string()));
  }
  Json tree = parse_account_file(path, *content);
  const WipeTextsOnExit wipe{tree};
  if (!tree.is_object() || !tree.contains("wallets") || !tree["wallets"].is_object()) {
    throw support::ValueError(
        fmt::format("The account file {} holds no \"wallets\" object", path.string()));
  }

  KeyFinder finder(cipher, console, logger);
  AccountKeys keys;
  Json sealed = Json::object();
  std::size_t position = 0;
  for (auto& [address, value] : tree["wallets"].items()) {
    check_address(path, ++position, address);
    if (!value.is_string()) {
      throw support::ValueError(fmt::format(
          "The key of wallet {} in the account file {} is not a text", address, path.string()));
    }
    const support::Secret given(value.get_ref<const std::string&>());
    support::Secret key = finder.find(address, given, keys.rewritten);
    sealed[address] = cipher.seal(key);
    keys.wallets.push_back(AccountWallet{address, std::move(key)});
  }
  if (keys.rewritten) {
    // The new file is made with mode 0600.
    const Json file{{"wallets", std::move(sealed)}};
    replace_file_atomically(path, support::py::dumps(file, {.indent = 2}), write);
  } else {
    keep_private(path, logger);
  }
  return keys;
}

}  // namespace qel::client
