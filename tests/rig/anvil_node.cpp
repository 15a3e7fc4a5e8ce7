/*
 * Runs an anvil node as a child process for as long as the object lives and drives it over
 * JSON-RPC. The constructor spawns it with its output on a pipe, reads the port from that output,
 * leaves the pipe to a draining thread and then asks for the chain id until it gets an answer.
 * Code setting, mining and deployment all go through rpc(), which turns failures into exceptions.
 * stop() undoes the start: it kills and reaps the process, then joins the thread. The loading of
 * compiled contracts needs no node.
 */
#include "rig/anvil_node.hpp"
#include "rig/paths.hpp"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {
namespace {

// Applied twice, to the wait for the port and then to the first answered call, so a start may take
// about double this.
constexpr auto kStartTimeout = std::chrono::seconds(30);

std::string anvil_binary() { return (tools_dir() / "node_modules/.bin/anvil").string(); }

// Reads anvil's standard output until it names the port it listens on.
std::uint16_t wait_for_listening_line(int fd) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waking every 200 ms lets the deadline be checked even while anvil prints nothing.
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    const auto at = seen.find("Listening on 127.0.0.1:");
    if (at != std::string::npos) {
      const auto start = at + std::strlen("Listening on 127.0.0.1:");
      const auto end = seen.find_first_not_of("0123456789", start);
      // A read can end in the middle of the number: with "85" of "8545" in hand, only a following
      // non-digit proves the port complete.
      if (end != std::string::npos)
        return static_cast<std::uint16_t>(std::stoi(seen.substr(start, end - start)));
    }
  }
  throw std::runtime_error("anvil did not start; output: " + seen);
}

}  // namespace

AnvilNode::AnvilNode(AnvilOptions options) : chain_id_(options.chain_id) {
  const auto binary = anvil_binary();
  const auto chain = std::to_string(options.chain_id);
  // Port 0 has the system pick a free one, so nodes can run side by side; the real number comes
  // from the output.
  std::vector<std::string> args = {binary, "--host",     "127.0.0.1", "--port",
                                   "0",    "--chain-id", chain};
  if (!options.mining) args.emplace_back("--no-mining");
  // These pointers refer into the strings of args, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of child processes, apart from the copy made as the
  // child's standard output. A stray write end would keep the reader from ever seeing the pipe
  // end.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    // The pid is unspecified after a failed spawn; -1 makes stop() do nothing.
    pid_ = -1;
    throw std::runtime_error("cannot start " + binary + ": " + std::strerror(rc));
  }
  try {
    port_ = wait_for_listening_line(out[0]);
  } catch (...) {
    ::close(out[0]);
    // The destructor does not run when the constructor throws, so the process must be ended here.
    stop();
    throw;
  }
  // anvil keeps writing its log; drain it on a thread so the node never blocks on a full pipe.
  // The pipe ends when anvil does, so stop() can join the thread.
  drain_ = std::thread([fd = out[0]] {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  });
  url_ = "http://127.0.0.1:" + std::to_string(port_);
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    try {
      if (rpc("eth_chainId").get<std::string>().size() > 2) break;
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() > deadline) {
        // Besides ending the process this joins the thread; destroying it while joinable would
        // terminate the program.
        stop();
        throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

AnvilNode::~AnvilNode() { stop(); }

void AnvilNode::stop() {
  // Lets stop() be called again and keeps kill from getting 0 or -1, which would signal a whole
  // set of processes.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (drain_.joinable()) drain_.join();
}

nlohmann::json AnvilNode::rpc(std::string_view method, nlohmann::json params) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  const nlohmann::json request = {{"jsonrpc", "2.0"},
                                  {"id", 1},
                                  {"method", std::string(method)},
                                  {"params", std::move(params)}};
  const auto reply = client.Post("/", request.dump(), "application/json");
  if (!reply) throw std::runtime_error("anvil rpc " + std::string(method) + " failed: no reply");
  auto body = nlohmann::json::parse(reply->body);
  if (body.contains("error")) throw std::runtime_error("anvil rpc error: " + body["error"].dump());
  return body["result"];
}

void AnvilNode::set_code(std::string_view address, std::string_view runtime_hex) {
  rpc("anvil_setCode", {std::string(address), std::string(runtime_hex)});
}

void AnvilNode::mine(unsigned blocks) { rpc("anvil_mine", {blocks}); }

// Constructor arguments follow the creation code directly, under a single 0x: "6080" and "0x0001"
// become "0x60800001".
std::string AnvilNode::deploy(std::string_view creation_hex, std::string_view encoded_args_hex) {
  std::string data(creation_hex);
  if (data.rfind("0x", 0) != 0) data.insert(0, "0x");
  std::string args(encoded_args_hex);
  if (args.rfind("0x", 0) == 0) args.erase(0, 2);
  data += args;
  const auto from = dev_accounts().front().address;
  const auto hash =
      rpc("eth_sendTransaction", {{{"from", from}, {"data", data}}}).get<std::string>();
  const auto receipt = wait_for_receipt(hash, std::chrono::seconds(12));
  if (receipt.is_null()) throw std::runtime_error("deployment not mined (is mining off?)");
  if (receipt["status"] != "0x1") throw std::runtime_error("deployment reverted");
  return receipt["contractAddress"].get<std::string>();
}

// Asks at least once, even with a bound of zero, and returns null on expiry instead of throwing,
// so callers must check.
nlohmann::json AnvilNode::wait_for_receipt(std::string_view hash, std::chrono::milliseconds bound) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  for (;;) {
    auto receipt = rpc("eth_getTransactionReceipt", {std::string(hash)});
    if (!receipt.is_null() || std::chrono::steady_clock::now() >= give_up) return receipt;
  }
}

const std::vector<DevAccount>& AnvilNode::dev_accounts() {
  // anvil's well-known development accounts ("test test ... junk" mnemonic).
  static const std::vector<DevAccount> accounts = {
      {"0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266",
       "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80"},
      {"0x70997970C51812dc3A010C7d01b50e0d17dc79C8",
       "0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"},
      {"0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC",
       "0x5de4111afa1a4b94908f83103eb1f1706367c2e68ca870fc3fb9a804cdab365a"},
      {"0x90F79bf6EB2c4f870365E785982E1f101E93b906",
       "0x7c852118294e51e653712a81e05800f419141751be58f605c371e15141b007a6"},
  };
  return accounts;
}

// File HeroCore and name SaleAuction lead to HeroCore_sol_SaleAuction.abi and
// HeroCore_sol_SaleAuction.bin; a file that cannot be opened throws with its path.
ContractArtifact contract_artifact(std::string_view file, std::string_view name) {
  const std::string base =
      contracts_dir().string() + "/" + std::string(file) + "_sol_" + std::string(name);
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("missing compiled contract " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  return {slurp(base + ".abi"), "0x" + slurp(base + ".bin")};
}

}  // namespace test
