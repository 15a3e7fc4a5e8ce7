#pragma once
/// Owners' hero lists kept by their query and the reply they came from: the bot asks the game
/// API for each wallet's heroes every pass, and a wallet whose heroes did not change gets the
/// same reply bytes again. Parsing and cleaning those again was most of an idle pass; the
/// same reply, with the same profile names and under the same data pack, cleans to the same
/// records, so the kept ones are given instead.

#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/names.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qel::gql {

/// How many heroes the kept lists hold in all. The records share their maps with the kept
/// cleanings (kept_heroes.hpp) while those hold them; the bound keeps what the lists may hold
/// beyond those small, and a list longer than it is never kept.
inline constexpr std::size_t kMaxRepeatedHeroes = 192;

/// The last list of each query. Full, a new query's list is kept only in place of one that no
/// read asked for in the last `kIdleReadsPerList` reads, so that more wallets than fit keep
/// the same lists instead of pushing each other out. Safe to use from any thread.
class RepeatedReplies {
 public:
  static constexpr std::uint64_t kIdleReadsPerList = 64;

  explicit RepeatedReplies(std::size_t max_heroes);

  /// Whether the query's kept list came from this very reply; the names and the pack are
  /// asked for only then, so a caller need not wait for names a reply of its own needs not.
  [[nodiscard]] bool same_reply(const std::string& query, const std::string& reply);
  /// The records kept for the query when they came from this reply, these names and this data
  /// pack; none otherwise.
  [[nodiscard]] std::optional<std::vector<HeroRecord>> find(const std::string& query,
                                                            const std::string& reply,
                                                            const std::optional<Names>& names,
                                                            const std::string& pack);
  /// Keeps the records cleaned from the reply (see the class for when there is room).
  void keep(const std::string& query, std::string reply, std::optional<Names> names,
            std::string pack, std::vector<HeroRecord> heroes);
  /// Forgets every kept list.
  void clear();
  /// Heroes held in all.
  [[nodiscard]] std::size_t heroes() const;

 private:
  struct Entry {
    std::string reply;
    std::optional<Names> names;
    std::string pack;
    std::vector<HeroRecord> heroes;
    std::uint64_t last_read = 0;
  };

  std::size_t max_heroes_;
  mutable std::mutex mutex_;
  std::uint64_t reads_ = 0;
  std::size_t held_ = 0;
  std::unordered_map<std::string, Entry> by_query_;
};

/// The process's kept lists.
[[nodiscard]] RepeatedReplies& repeated_replies();

}  // namespace qel::gql
