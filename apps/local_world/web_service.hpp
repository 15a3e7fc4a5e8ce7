#pragma once
/// The product's web service stand-in: the sign-in form with its CSRF cookie, the wallet key,
/// the configuration, the error log and the quest results; what the client posts is kept.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rig/http_stub.hpp"
#include "support/secret.hpp"

namespace world {

/// One error the client posted to the log.
struct PostedError {
  std::string level;
  std::string type;
  std::string user;
  std::string msg;
};

class WebService {
 public:
  /// Accepts the one user with the password; hands out `wallet_key` as the key that seals the
  /// wallet keys and `configuration` (made into the reply with "error" and "pause") as the
  /// configuration of every version.
  WebService(std::string user, support::Secret password, support::Secret wallet_key,
             nlohmann::ordered_json configuration, const test::StubConnections& connections);

  /// The base address, ending in "/".
  [[nodiscard]] std::string base_url() const { return stub_.url("/"); }

  /// Faults a run can ask for: the status of the quest results post, the "pause" flag and the
  /// "error" text of the configuration.
  void set_quest_results_status(int status);
  void set_pause(bool pause);
  void set_error(std::string text);
  /// Puts `count` wallets that no account file holds ahead of the configured ones.
  void add_unknown_wallets(std::size_t count);

  /// The "list" of every quest results post, in order.
  [[nodiscard]] std::vector<nlohmann::ordered_json> quest_results() const;
  [[nodiscard]] std::vector<PostedError> errors() const;
  /// Requests per route kind ("sign-in", "wallet key", "configuration", ...).
  [[nodiscard]] std::vector<std::pair<std::string, std::size_t>> requests_by_kind() const;
  [[nodiscard]] std::size_t sign_ins() const;
  [[nodiscard]] std::size_t configurations_served() const;

 private:
  test::StubReply route(const test::RecordedRequest& request);
  test::StubReply sign_in(const test::RecordedRequest& request);
  [[nodiscard]] bool signed_in(const test::RecordedRequest& request) const;
  [[nodiscard]] bool csrf_ok(const test::RecordedRequest& request) const;

  std::string user_;
  support::Secret password_;
  support::Secret wallet_key_;
  std::string csrf_token_;
  mutable std::mutex mutex_;
  nlohmann::ordered_json configuration_;
  int quest_results_status_ = 200;
  bool pause_ = false;
  std::string error_;
  std::set<std::string> sessions_;
  std::size_t sign_ins_ = 0;
  std::size_t configurations_ = 0;
  std::vector<nlohmann::ordered_json> quest_results_;
  std::vector<PostedError> errors_;
  test::HttpStub stub_;
};

}  // namespace world
