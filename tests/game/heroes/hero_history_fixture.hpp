#pragma once
/// A hero-history service stub on 127.0.0.1 with the settings pointing at it, and builders of
/// its rows.

#include "game/tables/game_data_files.hpp"
#include "rig/http_stub.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

namespace qel::test {

/// A stat rise of a history row: the stat's meditation number, the points and the update type.
using StatRise = std::tuple<int, int, int>;

class HeroHistoryTest : public ::testing::Test {
 protected:
  /// The service's time-out in seconds: ample for the stub on a loaded machine under a
  /// sanitizer, so that only a stalled read times out. A stalled read costs this long.
  static constexpr double kTimeout = 3.0;

  HeroHistoryTest()
      : settings_(support::Settings(
            nlohmann::ordered_json{{"hero_history", {{"base_url", stub_.url("/")}}},
                                   {"timeouts", {{"hero_history", kTimeout}}},
                                   {"data_dir", fixture_data_dir().string()}})) {}

  /// Answers the hero's two resources with these rows.
  void reply(int hero_id, const std::vector<nlohmann::ordered_json>& life,
             const std::vector<nlohmann::ordered_json>& level_ups) {
    stub_.on("GET", path(hero_id, "life"), rows_reply(life));
    stub_.on("GET", path(hero_id, "levelup"), rows_reply(level_ups));
  }

  static std::string path(int hero_id, const std::string& resource) {
    return "/hero/" + std::to_string(hero_id) + "/history/" + resource;
  }

  static ::test::StubReply rows_reply(const std::vector<nlohmann::ordered_json>& rows) {
    return ::test::StubReply::json(nlohmann::ordered_json{{"results", rows}}.dump());
  }

  /// The rise text as the service writes it: a JSON list in one pair of brackets.
  static std::string rises(const std::vector<StatRise>& list) {
    nlohmann::ordered_json rises = nlohmann::ordered_json::array();
    for (const auto& [stat, increase, type] : list) {
      rises.push_back({{"stat", stat}, {"increase", increase}, {"updateType", type}});
    }
    return rises.dump();
  }

  /// A life row: time in column 4, kind in 5, details (rises or the stone address) in 6.
  static nlohmann::ordered_json life_row(int time, const std::string& kind,
                                         const std::string& details) {
    return {1, "x", "y", "z", time, kind, details};
  }

  /// A level-up row: time in column 8, the crystal address in 14, the rises in 15.
  static nlohmann::ordered_json level_up_row(int time, const std::string& crystal,
                                             const std::string& rise_text) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int column = 0; column < 16; ++column) row.push_back(column);
    row[8] = time;
    row[14] = crystal;
    row[15] = rise_text;
    return row;
  }

  static constexpr const char* kZero = "0x0000000000000000000000000000000000000000";

  ::test::HttpStub stub_;
  support::ScopedSettings settings_;
};

}  // namespace qel::test
