#pragma once
/// The account file: wallet addresses and their private keys, sealed with the key the service
/// hands out.

#include <filesystem>
#include <string>
#include <vector>

#include "bot/client/private_file.hpp"
#include "support/console.hpp"
#include "support/fernet.hpp"
#include "support/log.hpp"
#include "support/secret.hpp"

namespace qel::client {

/// A wallet of the account file with its private key in the clear (memory only).
struct AccountWallet {
  std::string address;
  support::Secret private_key;
};

/// What one reading of the account file gave.
struct AccountKeys {
  /// In the file's order.
  std::vector<AccountWallet> wallets;
  /// The file was rewritten with every key sealed.
  bool rewritten = false;
};

/// Reads the account file {"wallets": {checksum address: sealed key}}. Each entry's value is
/// taken as the plain hex key of its address, else unsealed with `cipher`; a value that is
/// neither is asked for on the console, without echo, until a key of that address is typed.
/// When a plain or typed key was taken, the file is replaced atomically (mode 0600) by
/// {"wallets": {...}} alone, every value a fresh token, in the file's order, indented by two
/// spaces. The bot's log tells what happens, never a key.
///
/// Errors: no file or an unreadable one is an IoError; text that is not JSON, a missing
/// "wallets" object, an address that is not 0x and 40 hex digits in checksum form or a value
/// that is not a text is a ValueError naming the file and the entry; input that ends at the
/// prompt raises support::EndOfInput and the file is left as it was.
[[nodiscard]] AccountKeys load_account_file(const std::filesystem::path& path,
                                            const support::fernet::Cipher& cipher,
                                            support::Console& console,
                                            const support::Logger& logger,
                                            const WriteFunction& write = {});

}  // namespace qel::client
