// The process-wide pair tables: loading, look-ups, the liquidity choice, the stamp and the
// refresh.

#include "market/dex/dex.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "game/tables/data_files.hpp"
#include "market/dex/dex_feed.hpp"
#include "market/dex/dex_pairs.hpp"
#include "support/clock.hpp"

namespace qel {
namespace {

// update and reload both take update_mutex before mutex; taking them the other way round could
// deadlock.
struct DexState {
  std::mutex mutex;  // guards the members below, never held during a fetch
  std::shared_ptr<dex_pairs::Tables> tables;
  std::filesystem::path tables_dir;
  std::shared_ptr<const std::unordered_map<std::string, DexInfoPtr>> index;
  std::optional<support::Clock::Monotonic> stamp;
  std::mutex update_mutex;  // one fetch and apply at a time
};

DexState& state() {
  static DexState dex_state;
  return dex_state;
}

// Loads on first use and again when the data folder differs from the one last read. The caller
// shares ownership, so a later replacement does not free tables still in use.
std::shared_ptr<dex_pairs::Tables> tables() {
  const std::filesystem::path dir = game_info::game_data_dir();
  DexState& s = state();
  const std::lock_guard lock(s.mutex);
  if (!s.tables || s.tables_dir != dir) {
    // A throwing load leaves the old tables and folder in place, so the next call tries again.
    s.tables = std::make_shared<dex_pairs::Tables>(dex_pairs::load_tables(dir));
    s.tables_dir = dir;
    // The index points at the replaced tables' pairs, so it must go with them.
    s.index.reset();
  }
  return s.tables;
}

// The tables share their rows with the caller: rows never change once loaded.
std::shared_ptr<const DexTable> table_of(DexEnum dex) {
  auto all = tables();
  const DexTable* table = &all->of(dex);
  // The result points at one table but owns the whole set, which keeps that table alive.
  return {std::move(all), table};
}

// The numbers are positions in DexRow. Jade gives 2 on SD and nothing on CV, where Crystal takes
// that slot.
std::optional<std::size_t> slot_of(DexEnum dex, Token quote) {
  if (quote == Token::oUSDT || quote == Token::USDC) return 0;
  if (quote == Token::Jewel || quote == Token::WJewel) return 1;
  if (quote == (dex == DexEnum::SD ? Token::Jade : Token::Crystal)) return 2;
  if (quote == Token::Gold) return 3;
  return std::nullopt;
}

bool is_stable_coin(Token token) { return token == Token::oUSDT || token == Token::USDC; }

}  // namespace

std::optional<DexRow> Dex::get_info_list(DexEnum dex, Token token) {
  if (dex == DexEnum::CV && token == Token::Jewel) token = Token::WJewel;
  const auto table = table_of(dex);
  const auto row = std::find_if(table->begin(), table->end(),
                                [&](const DexTableRow& entry) { return entry.token == token; });
  if (row == table->end()) return std::nullopt;
  // Copies the pointers, not the pairs: a later fetch shows through a row handed out earlier.
  return row->pairs;
}

std::shared_ptr<const DexTable> Dex::get_dict(DexEnum dex) { return table_of(dex); }

// With liquidities of 900 for the stable coin, 500 for Jewel, none for the realm's currency and
// 700 for Gold, the stable coin ranks first and the Gold pair is returned.
DexInfoPtr Dex::get_info_by_liquidity(DexEnum dex, Token token) {
  const auto row = get_info_list(dex, token);
  if (!row) return nullptr;
  // Sorting a copy keeps the table's own row in slot order, which get_price indexes by.
  DexRow ranked = *row;
  // Stable, so equal liquidities (none counting 0) keep slot order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const DexInfoPtr& a, const DexInfoPtr& b) {
    return a->liquidity_usd.value_or(0.0) > b->liquidity_usd.value_or(0.0);
  });
  // A stable-coin price says nothing about the game's currencies: the next pair stands in.
  return is_stable_coin(ranked[0]->quote_token) ? ranked[1] : ranked[0];
}

std::optional<double> Dex::get_price(DexEnum dex, Token base_token, Token quote_token) {
  const auto row = get_info_list(dex, base_token);
  const auto slot = slot_of(dex, quote_token);
  if (!row || !slot) return 0.0;
  return (*row)[*slot]->price;
}

bool Dex::is_current() {
  DexState& s = state();
  const std::lock_guard lock(s.mutex);
  return s.stamp && support::current_clock().monotonic() - *s.stamp < kFreshFor;
}

void Dex::set_current() {
  DexState& s = state();
  const auto now = support::current_clock().monotonic();
  const std::lock_guard lock(s.mutex);
  s.stamp = now;
}

std::vector<DexEnum> Dex::get_list() { return {DexEnum::CV}; }

void Dex::update() {
  const std::lock_guard serial(state().update_mutex);
  // Checked under update_mutex, so a caller that waited for another's fetch finds the stamp fresh
  // and sends nothing.
  if (is_current()) return;
  for (const DexEnum dex : get_list()) {
    // Held through the loop, so the replies are applied to the same table that supplied the
    // addresses.
    const auto table = table_of(dex);
    for (const auto& element : dex_feed::fetch(dex, dex_feed::pair_addresses(*table))) {
      (void)dex_feed::apply(*table, element);
    }
  }
  // Reached only when no exception escaped: a missing address setting leaves the stamp stale, and
  // the next call tries again.
  set_current();
}

std::vector<DexRows> Dex::get() {
  update();
  std::vector<DexRows> rows;
  for (const DexTableRow& row : *table_of(DexEnum::SD)) {
    // The look-up maps Jewel to WJewel on CV, so the SD row for Jewel still gets its counterpart.
    rows.push_back({row.token, row.pairs, get_info_list(DexEnum::CV, row.token)});
  }
  return rows;
}

DexInfoPtr Dex::get_pair_by_address(std::string_view address) {
  // Must come before the lock below, because tables() takes the same non-recursive mutex.
  const auto all = tables();
  std::shared_ptr<const std::unordered_map<std::string, DexInfoPtr>> index;
  {
    DexState& s = state();
    const std::lock_guard lock(s.mutex);
    if (!s.index) {
      auto built = std::make_shared<std::unordered_map<std::string, DexInfoPtr>>();
      for (const DexTable* table : {&all->sd, &all->cv}) {
        for (const DexTableRow& row : *table) {
          if (!row.pairs) continue;
          for (const DexInfoPtr& pair : *row.pairs) {
            if (pair->address && !pair->address->empty()) {
              (*built)[*pair->address] = pair;  // a later entry wins
            }
          }
        }
      }
      s.index = std::move(built);
    }
    // Sharing the finished map lets the search run after the lock is released, even if the index
    // is reset meanwhile.
    index = s.index;
  }
  const auto found = index->find(std::string(address));
  return found == index->end() ? nullptr : found->second;
}

void Dex::reload() {
  DexState& s = state();
  // Waits for a running update, which could otherwise stamp the freshly emptied state as current.
  const std::lock_guard serial(s.update_mutex);
  const std::lock_guard lock(s.mutex);
  s.tables.reset();
  s.tables_dir.clear();
  s.index.reset();
  s.stamp.reset();
}

}  // namespace qel
