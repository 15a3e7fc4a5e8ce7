// The JSON export of both pair tables.

#include <nlohmann/json.hpp>

#include "market/dex/dex.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;

ordered_json number_or_null(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json pair_block(const DexInfo& pair) {
  return {{"daily_volume", number_or_null(pair.daily_volume)},
          {"liquidity_usd", number_or_null(pair.liquidity_usd)},
          {"v/r", number_or_null(pair.daily_yield())}};
}

// The slots under the names the pages know them by: slot 0 is "USDC" in both tables.
ordered_json row_block(DexEnum dex, const std::optional<DexRow>& row) {
  if (!row) return nullptr;
  return {{"USDC", pair_block(*(*row)[0])},
          {"Jewel", pair_block(*(*row)[1])},
          {dex == DexEnum::SD ? "Jade" : "Crystal", pair_block(*(*row)[2])},
          {"Gold", pair_block(*(*row)[3])}};
}

}  // namespace

std::string Dex::to_json() {
  ordered_json exported = ordered_json::object();
  for (const DexRows& rows : get()) {
    exported[rows.token.label()] = {{"SD", row_block(DexEnum::SD, rows.sd)},
                                    {"CV", row_block(DexEnum::CV, rows.cv)}};
  }
  return support::py::dumps(exported, {.indent = 2});
}

}  // namespace qel
