/*
 * Holds the facts of each chain in one constant table and looks them up in both directions. The
 * getters index the table by the member's number, while the reverse look-ups scan a text column
 * for an exact match or compare an id with descending floors. Both kinds of reverse look-up end in
 * the same fallback, so they return a chain for every input and never report a failure.
 */
#include "common/chain/chain.hpp"
#include "common/tokens/tokens.hpp"

#include <array>

namespace qel {
namespace {

struct ChainRow {
  Chain chain;  // the member the row describes; its name comes with the member
  std::uint64_t chain_id;
  std::string_view api_value;
  std::string_view pet_api_value;
  std::string_view abbreviation;
  Token token;
  // Empty for Harmony although gas_token_name still holds a text there, so that column cannot be
  // derived from this one.
  std::optional<Token> gas_token;
  std::string_view gas_token_name;
  std::uint64_t max_hero_id;
};

// In declaration order of the members.
constexpr ChainRow kChains[] = {
    {Chain::Harmony, 1666600000, "hmy", "SER1", "HY", Token::Jewel, std::nullopt, "One",
     999999999999},
    {Chain::QelChain, 53935, "qel", "CRY", "CV", Token::Crystal, Token::WJewel, "WJewel",
     1999999999999},
    {Chain::Klaytn, 8217, "kla", "SER2", "SD", Token::Jade, Token::WKlay, "WKlay", 2999999999999},
};

// row() uses a chain's number as the index, so without this check two swapped rows would compile
// and silently return another chain's data.
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kChains); ++i) {
        if (kChains[i].chain.value() != i) return false;
      }
      return true;
    }(),
    "chain rows must follow the members' declaration order");

#define QEL_CHAIN_MEMBER(member) Chain::member,
constexpr std::array kMembers{QEL_CHAIN_MEMBERS(QEL_CHAIN_MEMBER)};
#undef QEL_CHAIN_MEMBER
// The order check above would still pass if the last row were missing; equal counts close that gap
// and make every member's number a valid index.
static_assert(std::size(kChains) == kMembers.size());

// The realm-less chain, the answer to every value that names no other chain.
constexpr Chain kFallback = Chain::Harmony;

const ChainRow& row(Chain chain) noexcept { return kChains[chain.value()]; }

// The first chain, in declaration order, whose column holds the value.
template <typename Column>
Chain find(std::string_view value, Column column) noexcept {
  for (const ChainRow& candidate : kChains) {
    // The column is a pointer to member, which lets one scan serve all three text look-ups.
    if (candidate.*column == value) return candidate.chain;
  }
  return kFallback;
}

// Id ranges: ids strictly above a chain's floor belong to it, the highest floor first.
struct IdFloor {
  Chain chain;
  std::uint64_t floor;
};

// The first floor exceeded wins, so the order of the entries matters. Auction id 25000000000000
// exceeds both floors and gives Klaytn; with the entries swapped it would give QelChain. An id
// equal to a floor falls through to the next entry.
Chain by_floor(std::span<const IdFloor> floors, const eth::uint256& id) noexcept {
  for (const auto& [chain, floor] : floors) {
    if (id > floor) return chain;
  }
  return kFallback;
}

constexpr IdFloor kAuctionFloors[] = {{Chain::Klaytn, 20000000000000},
                                      {Chain::QelChain, 10000000000000}};
constexpr IdFloor kHeroFloors[] = {{Chain::Klaytn, 2000000000000},
                                   {Chain::QelChain, 1000000000000}};

}  // namespace

std::string_view Chain::name() const noexcept { return detail::kChainNames[value_]; }
std::uint64_t Chain::chain_id() const noexcept { return row(*this).chain_id; }
std::string_view Chain::api_value() const noexcept { return row(*this).api_value; }
std::string_view Chain::pet_api_value() const noexcept { return row(*this).pet_api_value; }
std::string_view Chain::abbreviation() const noexcept { return row(*this).abbreviation; }
Token Chain::token() const noexcept { return row(*this).token; }
std::string_view Chain::token_name() const noexcept { return row(*this).token.name(); }
std::optional<Token> Chain::gas_token() const noexcept { return row(*this).gas_token; }
std::string_view Chain::gas_token_name() const noexcept { return row(*this).gas_token_name; }
std::uint64_t Chain::max_hero_id() const noexcept { return row(*this).max_hero_id; }

// The span views a constant with static storage, so callers may keep it.
std::span<const Chain> Chain::all() noexcept { return kMembers; }

Chain Chain::from_api_value(std::string_view value) noexcept {
  return find(value, &ChainRow::api_value);
}

Chain Chain::from_equipment_api_value(std::string_view value) noexcept {
  return find(value, &ChainRow::pet_api_value);
}

Chain Chain::from_abbreviation(std::string_view code) noexcept {
  return find(code, &ChainRow::abbreviation);
}

Chain Chain::from_auction_id(const eth::uint256& auction_id) noexcept {
  return by_floor(kAuctionFloors, auction_id);
}

Chain Chain::from_hero_id(const eth::uint256& hero_id) noexcept {
  return by_floor(kHeroFloors, hero_id);
}

}  // namespace qel
