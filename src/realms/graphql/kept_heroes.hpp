#pragma once
/// Cleaned hero maps kept across reads, by the raw map they were cleaned from: the bot reads
/// the same heroes from the game API every pass, and cleaning them again (and freeing the
/// result) was most of an idle pass. Cleaning is a function of the raw map and the data pack
/// alone, so a kept map is what cleaning afresh would give.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace qel::gql {

/// How many cleaned heroes the process keeps, one per hero id; about 25 KB each, so that ten
/// wallets of 300 heroes stay within 40 MB.
inline constexpr std::size_t kMaxKeptHeroes = 384;
/// A kept map that no read asked for in this many reads per entry of the capacity may make
/// room for another hero: a pass over many more heroes than fit reads each kept one again
/// within that many reads.
inline constexpr std::size_t kIdleReadsPerEntry = 16;

/// A text that tells raw maps apart exactly: two maps give the same text only when they have
/// the same members in the same order, of the same kinds and values (1, 1.0 and "1" differ,
/// as do 0.0 and -0.0). The map must be within the nesting cap.
[[nodiscard]] std::string raw_fingerprint(const nlohmann::ordered_json& value);

/// Kept cleanings, one per hero id: a hero whose raw map changed replaces its own entry. Full,
/// a new hero is kept only in place of one that no read asked for in the last
/// `kIdleReadsPerEntry * capacity` reads, so that more heroes than fit keep the same ones
/// instead of pushing each other out.
/// Safe to use from any thread; the maps it gives are shared and must not change.
class KeptHeroes {
 public:
  explicit KeptHeroes(std::size_t capacity);

  /// The cleaned map kept for this raw map (the fingerprints of its id and of the whole map)
  /// under the data pack in that folder, or none. Another folder than the last one asked for
  /// forgets every kept map first.
  [[nodiscard]] std::shared_ptr<nlohmann::ordered_json> find(const std::string& pack,
                                                             const std::string& id,
                                                             const std::string& raw);
  /// Keeps the cleaned map of the raw map (when there is room, see above); a map cleaned under
  /// another pack than the last one asked for is not kept.
  void keep(const std::string& pack, const std::string& id, std::string raw,
            std::shared_ptr<nlohmann::ordered_json> cleaned);
  /// Forgets every kept map.
  void clear();
  [[nodiscard]] std::size_t size() const;

 private:
  struct Entry {
    std::string raw;
    std::shared_ptr<nlohmann::ordered_json> cleaned;
    std::uint64_t last_read = 0;
    std::list<std::string>::iterator in_order;
  };

  void forget_all();

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::string pack_;
  std::uint64_t reads_ = 0;
  std::unordered_map<std::string, Entry> by_id_;
  std::list<std::string> order_;  ///< ids, the most recently read first
};

/// The process's kept cleanings.
[[nodiscard]] KeptHeroes& kept_heroes();

}  // namespace qel::gql
