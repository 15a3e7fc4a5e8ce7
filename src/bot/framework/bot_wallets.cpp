// The account file and the wallets loaded from it.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bot/framework/bot_core.hpp"
#include "eth/keys.hpp"
#include "support/json.hpp"
#include "support/secret.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

std::string read_text_file(const std::filesystem::path& path, std::string_view what) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    throw support::IoError(fmt::format("Cannot read the {} {}", what, path.string()));
  }
  return text.str();
}

// The private keys of a loaded account file are in the clear; their texts are wiped when the
// loading is done, however it ends, so that only the wallets' contexts keep them.
class WipeKeyTexts {
 public:
  explicit WipeKeyTexts(Json& data) noexcept : data_(data) {}
  ~WipeKeyTexts() {
    if (!data_.is_object()) return;
    const auto wallets = data_.find("wallets");
    if (wallets == data_.end() || !wallets->is_object()) return;
    for (auto& key : *wallets) {
      if (!key.is_string()) continue;
      auto& text = key.get_ref<std::string&>();
      support::secure_wipe(text.data(), text.capacity());
    }
  }
  WipeKeyTexts(const WipeKeyTexts&) = delete;
  WipeKeyTexts& operator=(const WipeKeyTexts&) = delete;

 private:
  Json& data_;
};

}  // namespace

Json Bot::_load_data_file() {
  return support::parse_json(read_text_file(account_config_filename, "account file"));
}

WalletEntry Bot::make_wallet_entry(const std::string& address, const Json& key) const {
  // The text is not shown: a key pasted in the wrong place must not reach a log.
  if (!is_address_text(address)) {
    throw support::ValueError(
        "A wallet of the account file is not an address (0x and 40 hexadecimal digits)");
  }
  if (!key.is_string()) {
    throw support::ValueError(fmt::format("The key of wallet {} is not a text", address));
  }
  const support::Secret private_key(key.get<std::string>());
  std::optional<std::string> key_address;
  WalletEntry entry;
  for (const Chain chain : Chain::all()) {
    logger.info("CREATING {} Chain Data for {}", chain.name(), address);
    ChainData context(chain, eth::Address::parse(address), private_key, FeeMarketGasPrice{},
                      logger);
    if (!key_address) key_address = eth::PrivateKey::from_secret(private_key).address().checksum();
    if (*key_address != address)
      throw support::RuntimeError("Address does not match provided key!");
    entry.chain_data.emplace(chain, std::move(context));
    entry.gas_state.emplace(chain, GasState::OK);
  }
  return entry;
}

void Bot::_load_wallets() {
  try {
    Json data = _load_data_file();
    const WipeKeyTexts wipe(data);
    if (!data.is_object()) throw support::ValueError("The account file is not a map");
    const auto listed = data.find("wallets");
    const Json none = Json::object();
    const Json& file_wallets = listed == data.end() || listed->is_null() ? none : *listed;
    if (!file_wallets.is_object()) {
      throw support::ValueError("The \"wallets\" of the account file is not a map");
    }
    std::vector<std::string> gone = wallets.addresses();
    for (const auto& [address, key] : file_wallets.items()) {
      if (const auto kept = std::find(gone.begin(), gone.end(), address); kept != gone.end()) {
        gone.erase(kept);  // loaded before: its contexts and gas states stay as they are
        continue;
      }
      try {
        wallets.add(address, make_wallet_entry(address, key));
      } catch (const std::exception& error) {
        _report(error);
      }
    }
    for (const auto& address : gone) wallets.erase(address);
  } catch (const std::exception& error) {
    _report(error);
  }
}

}  // namespace qel
