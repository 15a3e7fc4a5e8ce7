/*
 * Remembers decoded genes by their decimal text: each public function owns one static cache, built
 * on its first call, which answers a known text from its map and otherwise decodes, stores and
 * shares the result.
 */
#include "realms/graphql/gene_cache.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "game/rules/game_data.hpp"

namespace qel::gql {
namespace {

using nlohmann::ordered_json;
using Decoded = std::shared_ptr<const ordered_json>;

// Cleaning runs on several threads at once (hero searches fan out).
class GeneCache {
 public:
  using Decode = ordered_json (*)(std::string_view);

  explicit GeneCache(Decode decode) : decode_(decode) {}

  Decoded get(const std::string& decimal) {
    {
      const std::lock_guard guard(mutex_);
      if (const auto found = kept_.find(decimal); found != kept_.end()) return found->second;
    }
    // Decoded outside the lock; a text that fails is not kept.
    Decoded made = std::make_shared<const ordered_json>(decode_(decimal));
    const std::lock_guard guard(mutex_);
    // Clearing drops only the cache's own share: maps already handed out live on through their
    // pointers.
    if (kept_.size() >= kMaxKeptGenes) kept_.clear();
    // Two threads that miss on the same text both decode it; emplace keeps the first entry and
    // gives it to both.
    return kept_.emplace(decimal, std::move(made)).first->second;
  }

 private:
  Decode decode_;
  std::mutex mutex_;
  std::unordered_map<std::string, Decoded> kept_;
};

}  // namespace

Decoded decoded_stat_genes(const std::string& decimal) {
  static GeneCache cache([](std::string_view text) { return QelGame::parse_stat_genes(text); });
  return cache.get(decimal);
}

Decoded decoded_visual_genes(const std::string& decimal) {
  static GeneCache cache([](std::string_view text) { return QelGame::parse_visual_genes(text); });
  return cache.get(decimal);
}

}  // namespace qel::gql
