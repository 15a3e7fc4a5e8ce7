// Detailed inventories of Crystalvale and Serendale: a balance service stub, the native
// balance and the garden's stakes on local chains.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/chain/token_fixture.hpp"
#include "common/services/utils.hpp"
#include "realms/cv.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/sd.hpp"
#include "rig/http_stub.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using eth::uint256;
using qel::Quantity;
using qel::Token;

constexpr std::string_view kExplorerPath = "/v2/network/mainnet/evm/53935/etherscan/api";
constexpr std::string_view kBitqueryPath = "/graphql";
constexpr std::string_view kApiKey = "Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z";  // 32 letters and digits

const std::string kWallet = "0x0000000000000000000000000000000000007A01";
const std::string kWJewel = "0xCCb93dABD71c8Dad03Fc4CE5559dC3D89F67a260";
const std::string kCrystal = "0x04Dec678825b8DfD2D0d9bD83B538bE3fbDA2926";
const std::string kWKlay = "0x19Aac5f612f524B754CA7e7c41cbFa2E981A4432";
const std::string kJade = "0xB3F5867E277798b50ba7A71C0b24FDcA03045eDF";
const std::string kOutsider =
    eth::Address::parse("0x00000000000000000000000000000000000ffff1").checksum();

uint256 pow10(int exponent) {
  uint256 value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

/// A realm's whole token table as its data gives it: the tokens named at their addresses, every
/// other member "" (no contract in the realm).
nlohmann::ordered_json token_table(std::span<const Token> members,
                                   const std::map<Token, std::string>& addresses) {
  nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
  for (const Token member : members) {
    const auto found = addresses.find(member);
    tokens[std::string(member.name())] = found == addresses.end() ? "" : found->second;
  }
  return tokens;
}

/// Every garden pool of the realm: the one named at its address, the others "".
nlohmann::ordered_json pool_table(std::string_view realm, std::string_view pool,
                                  const std::string& address) {
  nlohmann::ordered_json pools = nlohmann::ordered_json::object();
  for (const qel::GardenPool& member : qel::garden_pools_of(realm)) {
    pools[std::string(member.name())] = member.name() == pool ? address : "";
  }
  return pools;
}

/// Both realms on local chains, a garden with one pool each and the balance services stubbed.
class DetailedInventory : public test::TokenChainTest {
 protected:
  DetailedInventory() : TokenChainTest("detailed_inventory", true) {
    for (auto* chain : {qel_chain.get(), klaytn.get()}) {
      garden.push_back(test::deploy(chain->node, "GameBuildings", "LpStaking"));
    }
    cv_pool = eth::Address::parse(deploy_pair(*qel_chain, kCrystal, kOutsider)).checksum();
    sd_pool = eth::Address::parse(deploy_pair(*klaytn, kJade, kWKlay)).checksum();
    data.write("realms/cv.json",
               nlohmann::ordered_json{
                   {"realm", "CV"},
                   {"tokens", token_table(qel::CvTokenContract::members(),
                                          {{Token::WJewel, kWJewel}, {Token::Crystal, kCrystal}})},
                   {"contracts", {{"Garden", garden[0]}}},
                   {"garden_pools", pool_table("CV", "CRYSTAL_JEWEL", cv_pool)}}
                   .dump());
    data.write("realms/sd.json",
               nlohmann::ordered_json{
                   {"realm", "SD"},
                   {"tokens", token_table(qel::SdTokenContract::members(),
                                          {{Token::WKlay, kWKlay}, {Token::Jade, kJade}})},
                   {"contracts", {{"Garden", garden[1]}}},
                   {"garden_pools", pool_table("SD", "JADE_KLAY", sd_pool)}}
                   .dump());
    for (auto* chain : {qel_chain.get(), klaytn.get()}) {
      chain->node.rpc("anvil_setBalance", {kWallet, "0x29a2241af62c0000"});  // 3 coins
    }
    settings_scope.emplace(support::Settings(with_services(kApiKey)));
  }

  /// This test's settings plus the balance services at the stub.
  nlohmann::ordered_json with_services(std::string_view api_key) const {
    nlohmann::ordered_json tree;
    tree["data_dir"] = data.root().string();
    tree["chains"]["QelChain"]["rpc_nodes"] = {qel_chain->proxy.url()};
    tree["chains"]["Klaytn"]["rpc_nodes"] = {klaytn->proxy.url()};
    tree["balance_services"]["routescan"]["base_url"] = stub.url("");
    tree["balance_services"]["bitquery"]["endpoint"] = stub.url(kBitqueryPath);
    tree["balance_services"]["bitquery"]["api_key"] = api_key;
    return tree;
  }

  static std::string deploy_pair(test::LocalChain& chain, const std::string& token0,
                                 const std::string& token1) {
    return chain.node.deploy(
        test::contract_artifact("GameBuildings", "LpPair").bytecode,
        eth::to_hex(eth::abi::encode(eth::abi::parse_type("(address,address)"),
                                     {eth::Address::parse(token0), eth::Address::parse(token1)}))
            .substr(2));
  }

  /// The entries whose description is a pool, by label, with their quantities.
  static std::vector<std::pair<std::string, Quantity>> pools(const qel::InventoryMap& inventory) {
    std::vector<std::pair<std::string, Quantity>> found;
    for (const auto& [token, quantity] : inventory) {
      if (dynamic_cast<const qel::TokenPair*>(token.get()) != nullptr) {
        found.emplace_back(token->label(), quantity);
      }
    }
    return found;
  }

  // The shared pool's manager reads the current clock while it watches a task, also after
  // the task has ended: the clock put in place here goes only once the manager has stopped.
  ~DetailedInventory() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (qel::Utils::shared_pool().manager_running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_FALSE(qel::Utils::shared_pool().manager_running()) << "the pool still watches a task";
  }

  // The task pool watches its tasks by the clock: on the gateway tests' manual clock it would
  // give the garden read a few milliseconds of real time.
  support::SystemClock real_time;
  support::ScopedClock clock_scope{real_time};
  test::HttpStub stub;
  std::vector<std::string> garden;
  std::string cv_pool;
  std::string sd_pool;
  std::optional<support::ScopedSettings> settings_scope;
};

TEST_F(DetailedInventory, CrystalvaleMergesExplorerNativeAndGarden) {
  call(*qel_chain, garden[0], "setStake(uint256,address,uint256)",
       {2, eth::Address::parse(kWallet), 15 * pow10(17)});
  const nlohmann::json result = {// The native balance is added to it.
                                 {{"TokenAddress", lowered(kWJewel)},
                                  {"TokenSymbol", "WJEWEL"},
                                  {"TokenQuantity", "5000000000000000000"},
                                  {"TokenDivisor", "18"}},
                                 {{"TokenAddress", lowered(kCrystal)},
                                  {"TokenSymbol", "CRYSTAL"},
                                  {"TokenQuantity", "2500000000000000000"},
                                  {"TokenDivisor", "18"}},
                                 {{"TokenAddress", lowered(cv_pool)},
                                  {"TokenSymbol", "JEWEL-LP"},
                                  {"TokenQuantity", "1000000000000000000"},
                                  {"TokenDivisor", "18"}},
                                 {{"TokenAddress", lowered(kOutsider)},
                                  {"TokenSymbol", "FOO"},
                                  {"TokenQuantity", "7"},
                                  {"TokenDivisor", "0"}}};
  stub.on("GET", kExplorerPath, test::StubReply::json(nlohmann::json{{"result", result}}.dump()));

  const qel::Cv cv;
  std::optional<support::CapturedOutput> output(std::in_place);
  const auto inventory = cv.get_user_inventory(kWallet);
  const std::string printed = "\n" + output->out();  // every line whole
  output.reset();

  // Only the entry outside the table is printed (the task pool adds its own lines).
  EXPECT_NE(printed.find(fmt::format("\nUnknown CV Token: FOO: {} 7.0\n", kOutsider)),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("CRYSTAL"), std::string::npos) << printed;
  ASSERT_EQ(inventory.size(), 4U);
  // The wrapped coin's 5 tokens and the 3 native coins.
  EXPECT_EQ(*inventory.find(Token::WJewel.info_ptr()), Quantity(8.0));
  EXPECT_EQ(*inventory.find(Token::Crystal.info_ptr()), Quantity(2.5));
  // The held and the staked pool tokens are separate entries; the pool's second token is
  // outside the table, so its side is named after the address.
  const std::string label = fmt::format("CV-LP-(Crystal,{})", kOutsider);
  EXPECT_EQ(pools(inventory), (std::vector<std::pair<std::string, Quantity>>{
                                  {label, Quantity(1.0)}, {label, Quantity(1.5)}}));
  const auto& pair = dynamic_cast<const qel::TokenPair&>(*inventory.begin()[2].first);
  EXPECT_EQ(pair.symbol(), "CV-LP-" + cv_pool);
  EXPECT_EQ(pair.first(), Token::Crystal.info_ptr());
  EXPECT_EQ(pair.second()->label(), "CV-" + kOutsider);
  EXPECT_EQ(pair.second()->category(), qel::TokenCategory::Other);

  const auto requests = stub.requests("GET", kExplorerPath);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].query,
            (test::Pairs{
                {"module", "account"}, {"action", "addresstokenbalance"}, {"address", kWallet}}));
}

TEST_F(DetailedInventory, SerendaleSkipsKlayAndSendsItsKey) {
  const nlohmann::json balances = {
      {{"currency", {{"symbol", "KLAY"}, {"address", "-"}}}, {"value", 99.0}},
      {{"currency", {{"symbol", "JADE"}, {"address", lowered(kJade)}}}, {"value", 4.25}},
      {{"currency", {{"symbol", "BAR"}, {"address", kOutsider}}}, {"value", 0.5}}};
  stub.on("POST", kBitqueryPath,
          test::StubReply::json(
              nlohmann::json{{"data", {{"ethereum", {{"address", {{{"balances", balances}}}}}}}}}
                  .dump()));

  const qel::Sd sd;
  std::optional<support::CapturedOutput> output(std::in_place);
  const auto inventory = sd.get_user_inventory(kWallet);
  const std::string printed = "\n" + output->out();  // every line whole
  output.reset();

  EXPECT_NE(printed.find(fmt::format("\nUnknown SD Token: BAR: {} 0.5\n", kOutsider)),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("KLAY"), std::string::npos) << printed;
  // The native coin comes from the chain; no stake gives no garden entry.
  ASSERT_EQ(inventory.size(), 2U);
  EXPECT_EQ(*inventory.find(Token::Jade.info_ptr()), Quantity(4.25));
  EXPECT_EQ(*inventory.find(Token::WKlay.info_ptr()), Quantity(3.0));

  const auto requests = stub.requests("POST", kBitqueryPath);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].header("X-Api-Key"), std::string(kApiKey));
  const auto body = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(body["query"], "query MyQuery{ethereum(network:klaytn){address(address:{is: \"" +
                               kWallet + "\"}){balances{currency{symbol,address}value}}}}");
  EXPECT_EQ(body["variables"], nlohmann::json::object());
}

TEST_F(DetailedInventory, BadInputIsRefusedBeforeAnyRequest) {
  const qel::Sd sd;
  // A wallet text that would change the query is no address.
  const std::string wallet_error = test_rig::thrown_message<support::ValueError>(
      [&] { (void)sd.get_user_inventory(R"(0x1"}){x})"); });
  EXPECT_NE(wallet_error.find("0x1"), std::string::npos) << wallet_error;
  // A malformed key is named by its setting, never shown.
  const std::string bad_key = "short key\r\nX-Evil: 1";
  settings_scope.reset();
  settings_scope.emplace(support::Settings(with_services(bad_key)));
  const std::string key_error =
      test_rig::thrown_message<support::ValueError>([&] { (void)sd.get_user_inventory(kWallet); });
  EXPECT_EQ(key_error, "Setting balance_services.bitquery.api_key must be 32 letters and digits");
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(DetailedInventory, BadServiceRepliesAreErrorsNamingTheField) {
  const std::string entry = R"({"TokenAddress": "0x04dec678825b8dfd2d0d9bd83b538be3fbda2926",
                                "TokenSymbol": "CRYSTAL", "TokenQuantity": "5", "TokenDivisor": )";
  const auto balances = [](const std::string& list) {
    return R"({"data": {"ethereum": {"address": [{"balances": )" + list + "}]}}}";
  };
  // Crystalvale's explorer (else Serendale's service), status, reply, error kind, message
  const std::vector<std::tuple<bool, int, std::string, std::string, std::string>> cases = {
      {true, 200, R"({"status": "0"})", "ValueError",
       R"(routescan reply: field "result" is missing)"},
      {true, 503, R"({"result": []})", "HttpError", "routescan answered with status 503"},
      {true, 200, "<html>busy</html>", "ValueError", "routescan reply: Invalid JSON text"},
      {true, 200, R"({"result": {"TokenSymbol": "X"}})", "ValueError",
       R"(routescan reply: field "result" is not a list: a JSON object)"},
      {true, 200, R"({"result": [)" + entry + R"("18"}, 7]})", "ValueError",
       R"(routescan reply: field "result[1]" is not a map: a JSON number)"},
      {true, 200, R"({"result": [)" + entry + R"([18]}]})", "ValueError",
       R"(routescan reply: field "result[0].TokenDivisor" is not a whole number: a JSON array)"},
      {true, 200, R"({"result": [)" + entry + R"("-1"}]})", "ValueError",
       R"(routescan reply: field "result[0].TokenDivisor" is not a whole number: "-1")"},
      {true, 200, R"({"result": [)" + entry + R"("300"}]})", "ValueError",
       R"(routescan reply: field "result[0].TokenDivisor" is above 255)"},
      {false, 200, R"({"data": {"ethereum": {"address": []}}})", "ValueError",
       R"(Bitquery reply: field "data.ethereum.address[0]" is missing)"},
      {false, 200, balances(R"([{"currency": {"symbol": 5}, "value": 1}])"), "ValueError",
       R"(Bitquery reply: field "data.ethereum.address[0].balances[0].currency.symbol" is not a text: a JSON number)"},
      {false, 200,
       balances(
           R"([{"currency": {"symbol": "JADE", "address": "0xB3F5867E277798b50ba7A71C0b24FDcA03045eDF"}, "value": "lots"}])"),
       "ValueError",
       R"(Bitquery reply: field "data.ethereum.address[0].balances[0].value" is not a number: "lots")"},
      {false, 200, balances(R"([{"currency": {"symbol": "JADE", "address": "jade"}, "value": 1}])"),
       "ValueError",
       R"(Bitquery reply: field "data.ethereum.address[0].balances[0].currency.address" is not an address: "jade")"},
  };
  const qel::Cv cv;
  const qel::Sd sd;
  for (const auto& [explorer, status, body, kind, message] : cases) {
    stub.on(explorer ? "GET" : "POST", explorer ? kExplorerPath : kBitqueryPath,
            test::StubReply::json(body, status));
    const support::CapturedOutput output;
    try {
      (void)(explorer ? cv : static_cast<const qel::GameRealm&>(sd)).get_user_inventory(kWallet);
      ADD_FAILURE() << "no error for " << body;
    } catch (const std::exception& error) {
      EXPECT_EQ(support::error_kind(error), kind) << body;
      EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0U) << error.what();
    }
  }
}

TEST_F(DetailedInventory, AnUnreadableGardenPoolIsSkippedWithAWarning) {
  call(*qel_chain, garden[0], "setStake(uint256,address,uint256)",
       {2, eth::Address::parse(kWallet), 15 * pow10(17)});
  call(*qel_chain, garden[0], "setRefuses(uint256,bool)", {3, true});  // CRYSTAL_USDC
  stub.on("GET", kExplorerPath, test::StubReply::json(R"({"result": []})"));
  const qel::Cv cv;
  const support::CapturedOutput output;
  const auto inventory = cv.get_user_inventory(kWallet);
  EXPECT_NE(
      output.out().find("WARNING: garden pool CvPoolId.CRYSTAL_USDC (3) unreadable, skipped: "),
      std::string::npos)
      << output.out();
  EXPECT_NE(output.out().find("pool closed"), std::string::npos) << output.out();
  EXPECT_EQ(*inventory.find(Token::WJewel.info_ptr()), Quantity(3.0));
  EXPECT_EQ(pools(inventory), (std::vector<std::pair<std::string, Quantity>>{
                                  {fmt::format("CV-LP-(Crystal,{})", kOutsider), Quantity(1.5)}}));
}

TEST_F(DetailedInventory, TheGardenTaskNeverOutlivesAFailedInventory) {
  // The garden's first read waits out the chain's pacing (real time), while the explorer's
  // reply fails at once; the pool watches the task until it is done.
  stub.on("GET", kExplorerPath, test::StubReply::json("not json"));
  const qel::Cv cv;
  qel_chain->proxy.clear();
  EXPECT_THROW((void)cv.get_user_inventory(kWallet), support::ValueError);
  const std::size_t asked = qel_chain->methods().size();
  // Whatever the pool still holds of the call settles; it must ask the chain nothing more.
  for (int wait = 0; wait < 200 && qel::Utils::shared_pool().active_jobs() > 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(qel_chain->methods().size(), asked);
}

// The balance services are outside peers: a reply past the size or nesting limit is a value
// error, never a crash or a process filled to its memory.
TEST_F(DetailedInventory, ABalanceReplyPastTheLimitsIsAValueError) {
  const struct {
    std::string body;
    const char* said;
  } cases[] = {
      {std::string(8 * 1024 * 1024 + 1, ' '), "reply body larger than 8388608 bytes"},
      {std::string(100'000, '[') + std::string(100'000, ']'), "nested deeper than 256 levels"},
  };
  const qel::Cv cv;
  const qel::Sd sd;
  for (const auto& [body, said] : cases) {
    stub.on("GET", kExplorerPath, test::StubReply::json(body));
    stub.on("POST", kBitqueryPath, test::StubReply::json(body));
    const auto refused = [&](const auto& realm) {
      const std::string text = test_rig::thrown_message<support::ValueError>(
          [&] { (void)realm.get_user_inventory(kWallet); });
      EXPECT_NE(text.find(said), std::string::npos) << text;
    };
    refused(cv);
    refused(sd);
  }
}

// The Bitquery key travels in a header: a redirect to another origin is not followed at all,
// so the other side never sees it.
TEST_F(DetailedInventory, TheBitqueryKeyIsNotCarriedToAnotherOrigin) {
  test::HttpStub elsewhere;
  elsewhere.fallback([](const test::RecordedRequest&) { return test::StubReply::json("{}"); });
  const qel::Sd sd;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string texts;
  std::vector<std::string> outcomes;  // checked once the output is no longer captured
  for (const int status : {302, 303, 307}) {
    stub.on("POST", kBitqueryPath, test::StubReply::redirect(elsewhere.url("/graphql"), status));
    try {
      (void)sd.get_user_inventory(kWallet);
      outcomes.push_back(fmt::format("{}: nothing thrown", status));
    } catch (const support::ConnectionError& error) {
      texts += error.what();
    } catch (const std::exception& error) {
      outcomes.push_back(fmt::format("{}: {}", status, error.what()));
    }
  }
  texts += testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_TRUE(outcomes.empty()) << fmt::format("{}", fmt::join(outcomes, "\n"));
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_NE(texts.find("another origin"), std::string::npos) << texts;
  EXPECT_EQ(texts.find(kApiKey), std::string::npos) << "the key reached an error or the output";
}

}  // namespace
