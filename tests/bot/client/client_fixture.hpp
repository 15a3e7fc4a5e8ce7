#pragma once
/// Shared pieces of the console client's tests: a private scratch folder, a test wallet, and a
/// stand-in of the web service with a real sign-in form.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bot/client/client_files.hpp"
#include "common/services/utils.hpp"
#include "rig/http_stub.hpp"

namespace client_test {

namespace fs = std::filesystem;

/// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelk_client_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const fs::path& path() const noexcept { return path_; }
  [[nodiscard]] fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

[[nodiscard]] inline std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void write_text(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

/// The permission bits of the file itself (not of a link's target).
[[nodiscard]] inline unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0xFFFF;
  return static_cast<unsigned>(info.st_mode & 07777);
}

/// Every regular file under the folder with its content, for checks that a secret is in none.
[[nodiscard]] inline std::map<std::string, std::string> all_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = read_text(entry.path());
  }
  return files;
}

/// A fresh wallet: its checksum address and its private key as hex text.
struct TestWallet {
  std::string address;
  std::string key;
};

[[nodiscard]] inline TestWallet make_wallet() {
  const auto wallet = qel::Utils::create_wallet_key();
  return {wallet.public_address, std::string(wallet.private_key.reveal())};
}

/// An environment made of a map, in place of the process's.
[[nodiscard]] inline qel::client::Environment environment_of(
    std::map<std::string, std::string, std::less<>> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

inline constexpr std::string_view kUser = "alice";
inline constexpr std::string_view kPassword = "Pw-0f-Alice!";
inline constexpr std::string_view kVersion = "0123456789abcdef0123456789abcdef01234567";

/// The web service's stand-in: the sign-in form sets the CSRF cookie; a post with the test
/// user's name and password, the token and the cookie signs in (any other is refused with
/// 403); the client's pages need the session cookie. Tests script the pages' replies.
class ServiceStub {
 public:
  ServiceStub() {
    stub_.on("GET", "/accounts/login/",
             test::StubReply::html("<form method=post>").with_cookie("csrftoken", "tok123"));
    stub_.on("POST", "/accounts/login/", [](const test::RecordedRequest& request) {
      const bool accepted = request.field("login") == kUser &&
                            request.field("password") == kPassword &&
                            request.field("csrfmiddlewaretoken") == "tok123" &&
                            request.cookie("csrftoken") == "tok123";
      if (!accepted) return test::StubReply::html("wrong password", 403);
      return test::StubReply::redirect("/").with_cookie("sessionid", "s1");
    });
    stub_.on("GET", "/", test::StubReply::html("home"));
    stub_.on("GET", "/accounts/logout/", test::StubReply::redirect("/"));
  }

  /// Answers the client's page with the reply, for signed-in requests only.
  void page(std::string_view method, std::string_view path, test::StubReply reply) {
    stub_.on(method, path, [reply = std::move(reply)](const test::RecordedRequest& request) {
      if (request.cookie("sessionid") != "s1") return test::StubReply::text("not signed in", 401);
      return reply;
    });
  }

  [[nodiscard]] std::string base_url() const { return stub_.url("/"); }
  [[nodiscard]] test::HttpStub& stub() noexcept { return stub_; }
  [[nodiscard]] const test::HttpStub& stub() const noexcept { return stub_; }
  [[nodiscard]] std::vector<test::RecordedRequest> requests(std::string_view method,
                                                            std::string_view path) const {
    return stub_.requests(method, path);
  }

 private:
  test::HttpStub stub_;
};

}  // namespace client_test
