#pragma once
/// The DEX price API stand-in: a stub on 127.0.0.1 answering pair queries from a table of
/// reply elements by address and recording every query, a scratch pair file and the settings
/// pointing at both.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/chain/contract_data_files.hpp"
#include "market/dex/dex.hpp"
#include "rig/http_stub.hpp"
#include "support/clock.hpp"

namespace qel::test {

/// One line of a pair file: source, row token and the four slots ("-" for no pair).
struct PairLine {
  std::string dex;
  std::string token;
  std::array<std::string, 4> slots;
};

inline const std::string kPairHeader = "dex\ttoken\tstable\tjewel\tcurrency\tgold";

/// A pair file of these lines under the header.
inline std::string pair_file(const std::vector<PairLine>& lines) {
  std::string text = kPairHeader + "\n";
  for (const auto& line : lines) {
    text += line.dex + "\t" + line.token;
    for (const auto& slot : line.slots) text += "\t" + slot;
    text += "\n";
  }
  return text;
}

/// The repository's pair file.
inline std::string shipped_pair_file() {
  std::ifstream in(shipped_data_dir() / "game" / "dexPairs.tsv", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// One reply element of the pairs API.
inline nlohmann::ordered_json pair_reply(const std::string& base_symbol,
                                         const std::string& quote_symbol,
                                         const nlohmann::ordered_json& price_native,
                                         std::optional<double> liquidity = std::nullopt,
                                         std::optional<double> volume = std::nullopt,
                                         double change_h24 = 0.0) {
  nlohmann::ordered_json element = {{"chainId", "avalancheqel"},
                                    {"baseToken", {{"symbol", base_symbol}}},
                                    {"quoteToken", {{"symbol", quote_symbol}}},
                                    {"priceNative", price_native},
                                    {"priceChange", {{"h24", change_h24}}}};
  if (volume) element["volume"] = {{"h24", *volume}};
  if (liquidity) element["liquidity"] = {{"usd", *liquidity}};
  return element;
}

/// The price API stub: each query is answered with the elements of the addresses it names
/// that the table holds, in query order; every query is recorded.
class DexApiStub {
 public:
  DexApiStub() {
    stub_.fallback([this](const ::test::RecordedRequest& request) {
      const std::string prefix = "/latest/dex/pairs/avalancheqel/";
      nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
      if (request.path.rfind(prefix, 0) == 0) {
        const std::lock_guard lock(mutex_);
        std::string list = request.path.substr(prefix.size());
        for (std::size_t start = 0; start <= list.size();) {
          const auto comma = std::min(list.find(',', start), list.size());
          const auto found = replies_.find(list.substr(start, comma - start));
          if (found != replies_.end()) pairs.push_back(found->second);
          start = comma + 1;
        }
      }
      return ::test::StubReply::json(nlohmann::ordered_json{{"pairs", pairs}}.dump());
    });
  }

  /// The element the address is answered with from now on.
  void answer(const std::string& address, nlohmann::ordered_json element) {
    const std::lock_guard lock(mutex_);
    replies_[address] = std::move(element);
  }

  /// The addresses of each pairs query so far, in order.
  [[nodiscard]] std::vector<std::vector<std::string>> queries() const {
    std::vector<std::vector<std::string>> all;
    for (const auto& request : stub_.requests()) {
      std::vector<std::string> addresses;
      const auto slash = request.path.rfind('/');
      const std::string list = request.path.substr(slash + 1);
      for (std::size_t start = 0; start < list.size();) {
        const auto comma = std::min(list.find(',', start), list.size());
        addresses.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
      all.push_back(std::move(addresses));
    }
    return all;
  }

  ::test::HttpStub& http() { return stub_; }
  [[nodiscard]] const ::test::HttpStub& http() const { return stub_; }
  [[nodiscard]] std::string url() const { return stub_.url(""); }

 private:
  std::mutex mutex_;
  std::map<std::string, nlohmann::ordered_json> replies_;
  // Last, so that it stops serving (and joins its threads) before the table it reads goes.
  ::test::HttpStub stub_;
};

/// Settings for the price API at `base_url`: its time-out, the pair page host and the
/// data folder; `extra` adds or replaces sections.
inline nlohmann::ordered_json dex_settings(
    const std::string& base_url, nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
  nlohmann::ordered_json tree = {
      {"dex_price_api", {{"base_url", base_url}, {"pair_page_host", "https://pairs.test/"}}},
      {"timeouts", {{"dex_price", 5.0}}}};  // a time-out a loaded machine's stub meets
  tree.update(extra, true);
  return tree;
}

/// A scratch data folder with a pair file, the settings pointing at a price API stub, and a
/// manual clock; the pair tables start afresh and are forgotten again at the end.
class DexFeedTest : public ::testing::Test {
 protected:
  explicit DexFeedTest(const std::string& pairs = shipped_pair_file())
      : clock_scope_(clock_), data_("dex_feed", dex_settings(api_.url())) {
    write_pairs(pairs);
  }
  ~DexFeedTest() override { Dex::reload(); }

  /// Replaces the pair file and forgets the tables read so far.
  void write_pairs(const std::string& text) {
    std::filesystem::create_directories(data_.root() / "game");
    data_.write("game/dexPairs.tsv", text);
    Dex::reload();
  }

  support::ManualClock clock_;
  support::ScopedClock clock_scope_;
  DexApiStub api_;
  ContractDataDir data_;
};

}  // namespace qel::test
