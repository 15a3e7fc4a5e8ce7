#include "world_contracts.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "common/chain/multicall.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "realms/interfaces/garden_pools.hpp"

namespace world {
namespace {

using eth::abi::Value;
using qel::Token;
using Json = nlohmann::ordered_json;

// A quest that the core reports: (id, questInstanceId, level, heroes, player, startBlock,
// startAtTime, completeAtTime, attempts, status, questType).
constexpr std::string_view kQuestTuple =
    "(uint256,uint256,uint8,uint256[],address,uint256,uint256,uint256,uint8,uint8,uint8)";

// Encodes constructor arguments as one tuple and drops the "0x", so the digits can follow the
// bytecode directly.
std::string args_hex(std::string_view types, std::initializer_list<Value> values) {
  return eth::to_hex(eth::abi::encode(eth::abi::parse_type(types), values)).substr(2);
}

eth::Address address(const std::string& text) { return eth::Address::parse(text); }

// Pads to the 64 digits of a full storage word: 100 is 0x64 and becomes 62 zeros followed by "64".
std::string word_hex(const eth::uint256& value) {
  const std::string digits = eth::to_hex(value).substr(2);
  return "0x" + std::string(64 - digits.size(), '0') + digits;
}

// Every token of the table gets the token code and a supply of 100 whole tokens per row.
void place_tokens(WorldChain& chain, Site site) {
  // One deployment serves as the source for all the copies. The name and symbol given here are
  // constructor strings, which stay in the source's storage and do not reach the copies.
  const std::string code_source =
      chain.deploy("GameToken", "GameToken", args_hex("(string,string,uint8)", {"World", "W", 0}));
  std::size_t row = 0;
  for (const Token token : plan(site).tokens) {
    // The row is counted before the check for an address, so a token's supply depends on its place
    // in the table alone: the third row has 300 whole tokens even if the second was skipped.
    ++row;
    const std::string at = token_address(site, token);
    if (at.empty()) continue;
    chain.copy_code(code_source, at);
    // Slot 2 of the token double holds the supply. The amount is encoded by the token itself, so
    // it is in raw units with that token's decimals.
    chain.set_storage(at, 2, word_hex(token.encode_amount(100.0 * static_cast<double>(row))));
  }
  // The garden pools get the token code too, as their liquidity tokens, but no supply is written
  // for them here.
  const auto pools = site == Site::CV ? qel::CvPoolId::all() : qel::SdPoolId::all();
  for (const qel::GardenPool& pool : pools)
    chain.copy_code(code_source, pool_address(site, pool.name()));
  chain.copy_code(code_source, contract_address(site, "RaffleTicket"));
}

Token jewel_of(Site site) { return site == Site::CV ? Token::WJewel : Token::Jewel; }

// The router's Jewel price of an item: a hundredth (Crystalvale) or a fiftieth (Serendale) of
// its place in the market catalog, one more than the place so that none is free.
double item_quote(Site site, Token token) {
  const auto tokens = qel::MarketData::catalog_tokens();
  // The first item of the catalog costs 0.01 Jewel in Crystalvale and 0.02 in Serendale, the tenth
  // 0.1 and 0.2. A token that is not in the catalog counts as one place past its end.
  const auto place =
      static_cast<double>(std::find(tokens.begin(), tokens.end(), token) - tokens.begin()) + 1;
  return site == Site::CV ? place / 100.0 : place / 50.0;
}

// Whole-token USD prices behind the DEX pairs.
const std::map<Token, double>& usd_prices() {
  // A token missing here makes dex_pair_reply() give no answer for its pairs. The prices are
  // powers of two, so their quotients are exact in a double and print without rounding noise.
  static const std::map<Token, double> prices = {
      {Token::WJewel, 0.25}, {Token::USDC, 1.0}, {Token::Crystal, 0.0625}, {Token::Gold, 0.03125}};
  return prices;
}

}  // namespace

// Puts the contract doubles at the addresses where the client looks for them. Each copy starts
// from empty storage, so settings that live in storage are sent afterwards.
void place_realm(WorldChain& chain, Site site, unsigned quest_seconds) {
  chain.place("Multicall3", "Multicall3", std::string(qel::kMulticall3Address));
  place_tokens(chain, site);
  const auto at = [&](std::string_view name) { return contract_address(site, name); };
  const auto place_at = [&](std::string_view file, std::string_view contract,
                            std::initializer_list<std::string_view> names,
                            std::string_view args = "") {
    // Deployment waits for the first name that has an address and is then reused for the others.
    // If the realm has none of the names, nothing is deployed.
    std::string source;
    for (const std::string_view name : names) {
      const std::string target = at(name);
      if (target.empty()) continue;  // the realm has no such contract
      if (source.empty()) source = chain.deploy(file, contract, args);
      chain.copy_code(source, target);
    }
  };
  const std::string wrapped = token_address(site, site == Site::CV ? Token::WJewel : Token::WKlay);
  const std::string gold = token_address(site, Token::Gold);
  const std::string currency = token_address(site, site == Site::CV ? Token::Crystal : Token::Jade);

  place_at("QuestCore", "QuestCore", {"QuestCoreV3"});
  // The duration is sent to the placed address, because anything set on the deployed source would
  // stay in the source's own storage.
  chain.send(at("QuestCoreV3"), "setQuestDuration(uint256)", {eth::uint256(quest_seconds)});
  place_at("HeroCore", "HeroCore", {"Barkeep"});
  // The three auctions run the same code but keep separate storage, so a sale in one does not
  // appear in the others.
  place_at("HeroCore", "SaleAuction", {"HeroAuction", "HeroAgent", "PetAuction"});
  place_at("TradingDoubles", "TestRouter", {"Trader"}, args_hex("(address)", {address(wrapped)}));
  place_at("TradingDoubles", "TestVendor", {"Vendor"}, args_hex("(address)", {address(gold)}));
  place_at("TradingDoubles", "TestBazaar", {"Bazaar"});
  place_at("TradingDoubles", "TestPairFactory", {"DexFactory"});
  // The constructor takes a single array, hence the vector wrapped in a Value inside the argument
  // list.
  place_at("Wanderer", "Wanderer", {"Wanderer"},
           args_hex("(address[])", {Value(std::vector<Value>{address(currency)})}));
  place_at("VoidHunts", "VoidHunts", {"Hunts"});
  place_at("Duels", "Duels", {"Duels"});
  place_at("PetBuildings", "PetCore", {"Pets", "Nutritionist"});
  place_at("PetBuildings", "Summoner", {"Summoner"});
  place_at("PetBuildings", "PowerUpManager", {"PowerUps"});
  place_at("GameBuildings", "ItemConsumer", {"ItemConsumer"});
  place_at("GameBuildings", "LpStaking", {"Garden"});
  place_at("Raffles", "StoneCarver", {"StoneCarver"});
  place_at("Raffles", "RaffleMaster", {"RaffleMaster"});
  // The ticket address already has token code at this point, from place_tokens() above.
  place_at("Raffles", "WholesaleRaffles", {"WholesaleRaffles"},
           args_hex("(address,address,uint256)",
                    {address(currency), address(at("RaffleTicket")), eth::uint256(1)}));
}

// Collects parallel lists for the heroes of this realm and sends them to the quest core in parts.
// Entry i of each reward list belongs together, as does entry i of the ids, xp, skill and stamina
// lists.
void script_quest_rewards(WorldChain& chain, Site site, const std::vector<WorldHero>& heroes) {
  // Each hero lands some of the realm's first fish (3 for the first hero, 2 for the next, ...)
  // and one of its second.
  const Token first_fish = site == Site::CV ? Token::Shimmerskin : Token::Bloater;
  const Token second_fish = site == Site::CV ? Token::Ironscale : Token::Redgill;
  std::vector<Value> reward_heroes, tokens, amounts, ids, xp, skill, stamina;
  std::uint64_t catch_size = 3;
  for (const WorldHero& hero : heroes) {
    if (hero.site != site) continue;
    // Two reward entries per hero, so the reward lists are twice as long as the id list; the
    // slicing below depends on that ratio.
    for (const auto& [fish, count] :
         {std::pair{first_fish, catch_size}, std::pair{second_fish, 1UL}}) {
      reward_heroes.emplace_back(eth::uint256(hero.id));
      tokens.emplace_back(address(token_address(site, fish)));
      amounts.emplace_back(eth::uint256(count));
    }
    // The catch stops at 1, so no hero is scripted with an empty one: five heroes get 3, 2, 1, 1
    // and 1 of the first fish.
    if (catch_size > 1) --catch_size;
    ids.emplace_back(eth::uint256(hero.id));
    xp.emplace_back(eth::uint256(24));
    skill.emplace_back(eth::uint256(1));
    stamina.emplace_back(eth::uint256(5));
  }
  const std::string core = contract_address(site, "QuestCoreV3");
  // In parts: one transaction holding the lists of hundreds of heroes would pass the gas cap.
  constexpr std::size_t kPart = 40;
  // Both ends are clamped to the list, so the last part may be shorter and an empty list gives an
  // empty part.
  const auto part = [](const std::vector<Value>& list, std::size_t from, std::size_t size) {
    const auto begin = list.begin() + static_cast<std::ptrdiff_t>(std::min(from, list.size()));
    const auto end = list.begin() + static_cast<std::ptrdiff_t>(std::min(from + size, list.size()));
    return Value(std::vector<Value>(begin, end));
  };
  // The first round runs even without heroes and then scripts empty lists. With 100 heroes the
  // rounds start at 0, 40 and 80 and carry 40, 40 and 20 ids.
  for (std::size_t from = 0; from == 0 || from < ids.size(); from += kPart) {
    const bool first = from == 0;
    // Offsets and sizes are doubled to keep both reward entries of a hero in the same part as its
    // id: the round from 40 takes reward entries 80 to 159.
    chain.send(core,
               first ? "scriptRewards(uint256[],address[],uint256[])"
                     : "addRewards(uint256[],address[],uint256[])",
               {part(reward_heroes, 2 * from, 2 * kPart), part(tokens, 2 * from, 2 * kPart),
                part(amounts, 2 * from, 2 * kPart)});
    chain.send(core, first ? "scriptXp(uint256[],uint64[])" : "addXp(uint256[],uint64[])",
               {part(ids, from, kPart), part(xp, from, kPart)});
    chain.send(core,
               first ? "scriptSkillUps(uint256[],uint16[])" : "addSkillUps(uint256[],uint16[])",
               {part(ids, from, kPart), part(skill, from, kPart)});
    chain.send(core,
               first ? "scriptStamina(uint256[],uint256[])" : "addStamina(uint256[],uint256[])",
               {part(ids, from, kPart), part(stamina, from, kPart)});
  }
}

// Gathers the exchange rates in four parallel lists, sets them on the router in one transaction,
// and then stocks the vendor.
void price_realm(WorldChain& chain, Site site) {
  std::vector<Value> from, to, num, den;
  const auto add = [&](Token a, Token b, double price) {
    from.emplace_back(address(token_address(site, a)));
    to.emplace_back(address(token_address(site, b)));
    // The rate is a fraction in raw units, the price in b over one whole a, so the decimals of
    // both tokens are already in it. WJewel to Gold at 8.0 gives a numerator of 8000, as Gold has
    // 3 decimals.
    num.emplace_back(b.encode_amount(price));
    den.emplace_back(a.encode_amount(1.0));
  };
  const Token jewel = jewel_of(site);
  for (const Token token : plan(site).tokens) {
    // Currencies and Gold get their rates by hand below, so the loop covers just the items, each
    // priced in Jewel.
    if (token.category() == qel::TokenCategory::Currency || token == Token::Gold) continue;
    if (token_address(site, token).empty()) continue;
    add(token, jewel, item_quote(site, token));
  }
  // A rate works in one direction, so a way back needs its own entry: Crystal to Gold at 2.0 is
  // matched by Gold to Crystal at 0.5.
  if (site == Site::CV) {
    add(Token::WJewel, Token::Gold, 8.0);
    add(Token::Crystal, Token::Gold, 2.0);
    add(Token::Gold, Token::Crystal, 0.5);
  } else {
    add(Token::Jewel, Token::Gold, 10.0);
    add(Token::Jade, Token::Gold, 5.0);
    add(Token::Gold, Token::Jade, 0.2);
    add(Token::WKlay, Token::Jewel, 0.3);
  }
  const std::string router = contract_address(site, "Trader");
  chain.send(router, "setRates(address[],address[],uint256[],uint256[])",
             {Value(from), Value(to), Value(num), Value(den)});

  // The vendor buys a fish and sells a plant and a vial (prices in raw Gold, 3 decimals).
  const std::string vendor = contract_address(site, "Vendor");
  // The second price is half the first: 70 Gold is listed as 70000 and 35000 raw units.
  // Multiplying by 500 keeps the half exact for odd prices too, such as 3 Gold with 3000 and 1500.
  const auto list = [&](Token item, int gold) {
    chain.send(vendor, "addItem(address,uint256,uint256,uint8)",
               {address(token_address(site, item)), eth::uint256(gold * 1000),
                eth::uint256(gold * 500), 1});
  };
  if (site == Site::CV) {
    list(Token::Shimmerskin, 70);
    list(Token::Milkweed, 20);
    list(Token::StaminaVial, 400);
  } else {
    list(Token::Bloater, 3);
    list(Token::HealthVial, 150);
  }
}

// Looks the pair up in the Crystalvale DEX table and answers from fixed prices. The result is
// empty both for an unknown address and for a pair with a token that usd_prices() lacks.
std::optional<Json> dex_pair_reply(const std::string& pair_address) {
  // Addresses may arrive with checksum capitals or in lower case, so both sides are lowered before
  // comparing. The unsigned char parameter matters because tolower is undefined for negative
  // values.
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  for (const qel::DexTableRow& row : *qel::Dex::get_dict(qel::DexEnum::CV)) {
    if (!row.pairs) continue;
    for (const qel::DexInfoPtr& pair : *row.pairs) {
      if (!pair->address || lower(*pair->address) != lower(pair_address)) continue;
      const auto base = usd_prices().find(pair->base_token);
      const auto quote = usd_prices().find(pair->quote_token);
      if (base == usd_prices().end() || quote == usd_prices().end()) return std::nullopt;
      // priceNative is the base token's price in quote tokens: WJewel against USDC is 0.25 / 1.0,
      // sent as the text "0.25". The change, volume and liquidity are the same for each pair.
      return Json{{"chainId", "avalancheqel"},
                  {"pairAddress", *pair->address},
                  {"baseToken", {{"symbol", pair->base_token.symbol()}}},
                  {"quoteToken", {{"symbol", pair->quote_token.symbol()}}},
                  {"priceNative", fmt::format("{}", base->second / quote->second)},
                  {"priceChange", {{"h24", 1.5}}},
                  {"volume", {{"h24", 250.0}}},
                  {"liquidity", {{"usd", 1000.0}}}};
    }
  }
  return std::nullopt;
}

// Packs the hero's running quest into the form of an address: instance, level and type take one
// byte each above 128 zero bits, and the top byte stays zero. Instance 1, level 2 and type 3 give
// 0x00010203 followed by 32 zeros.
std::string current_quest_address(WorldChain& chain, Site site, std::uint64_t hero_id) {
  const auto result =
      chain.read(contract_address(site, "QuestCoreV3"),
                 fmt::format("getHeroQuest(uint256)({})", kQuestTuple), {eth::uint256(hero_id)});
  const auto& quest = result[0];
  // An id of zero means that the core has no quest for the hero, which is reported as the zero
  // address.
  if (quest[0].as_uint() == 0) return "0x0000000000000000000000000000000000000000";
  // Each part is cut to its low 8 bits so that a larger value cannot spill into its neighbour when
  // the parts are joined.
  const eth::uint256 instance = quest[1].as_uint() & 255U;
  const eth::uint256 level = quest[2].as_uint() & 255U;
  const eth::uint256 type = quest[10].as_uint() & 255U;
  const eth::uint256 packed = (instance << 144) | (level << 136) | (type << 128);
  // An address needs 40 digits, so any leading zeros that the number's text lacks are put back.
  const std::string digits = eth::to_hex(packed).substr(2);
  return "0x" + std::string(40 - digits.size(), '0') + digits;
}

std::optional<int> quest_status(WorldChain& chain, Site site, std::uint64_t quest_id) {
  const auto result =
      chain.read(contract_address(site, "QuestCoreV3"),
                 fmt::format("quests(uint256)({})", kQuestTuple), {eth::uint256(quest_id)});
  const auto& quest = result[0];
  // The core answers an unused id with an all-zero record rather than an error. The empty result
  // made from it is what ends the loop in World::quests().
  if (quest[0].as_uint() == 0) return std::nullopt;
  // Index 9 is the status in kQuestTuple; the indexes here and in current_quest_address() have to
  // follow that tuple if its fields change.
  return static_cast<int>(quest[9].as_u64());
}

}  // namespace world
