/*
 * Remembers cleaned hero maps, so that a hero whose raw map has not changed need not be cleaned
 * again. A caller turns the raw map into a text with raw_fingerprint and asks find for it; after a
 * miss it hands its own cleaning to keep with the same pack, id and text. A hash map holds the
 * entries and a list orders their ids by last use; both hold the same ids and change together
 * under one mutex. find counts the reads, and keep measures an entry's age by that count.
 */
#include "realms/graphql/kept_heroes.hpp"

#include <nlohmann/json.hpp>

#include <cstring>
#include <utility>

namespace qel::gql {
namespace {

using nlohmann::ordered_json;

// Room for a hero map of the owner query; larger maps grow the text once or twice.
constexpr std::size_t kTypicalBytes = 2048;

template <typename T>
void append_bytes(std::string& out, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Every value starts with its kind and every text and list with its length, so that no two
// different trees write the same bytes. Recursion is bounded by the nesting cap the caller
// checked.
void append_value(std::string& out, const ordered_json& value) {
  out.push_back(static_cast<char>(value.type()));
  switch (value.type()) {
    case ordered_json::value_t::null:
    case ordered_json::value_t::discarded:
      return;
    case ordered_json::value_t::boolean:
      out.push_back(value.get<bool>() ? '1' : '0');
      return;
    case ordered_json::value_t::number_integer:
      append_bytes(out, value.get<std::int64_t>());
      return;
    case ordered_json::value_t::number_unsigned:
      append_bytes(out, value.get<std::uint64_t>());
      return;
    case ordered_json::value_t::number_float:
      append_bytes(out, value.get<double>());  // the bits: 0.0 and -0.0 differ
      return;
    case ordered_json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      append_bytes(out, text.size());
      out.append(text);
      return;
    }
    case ordered_json::value_t::binary: {
      const auto& binary = value.get_binary();
      out.push_back(binary.has_subtype() ? '1' : '0');
      append_bytes(out, binary.subtype());
      append_bytes(out, binary.size());
      out.append(reinterpret_cast<const char*>(binary.data()), binary.size());
      return;
    }
    case ordered_json::value_t::array:
      // Without the counts, [[1],2] and [[1,2]] would both write list, list, 1, 2. With them the
      // outer and inner counts are 2 and 1 for the first, 1 and 2 for the second.
      append_bytes(out, value.size());
      for (const auto& element : value) append_value(out, element);
      return;
    case ordered_json::value_t::object:
      append_bytes(out, value.size());
      for (const auto& [key, member] : value.items()) {
        append_bytes(out, key.size());
        out.append(key);
        append_value(out, member);
      }
      return;
  }
}

}  // namespace

std::string raw_fingerprint(const ordered_json& value) {
  std::string out;
  out.reserve(kTypicalBytes);
  append_value(out, value);
  return out;
}

KeptHeroes::KeptHeroes(std::size_t capacity) : capacity_(capacity) {}

std::shared_ptr<ordered_json> KeptHeroes::find(const std::string& pack, const std::string& id,
                                               const std::string& raw) {
  const std::lock_guard lock(mutex_);
  ++reads_;
  if (pack != pack_) {
    // Only find switches the pack, so keep stores nothing for a new pack until find has been asked
    // for it.
    forget_all();
    pack_ = pack;
    return nullptr;
  }
  const auto found = by_id_.find(id);
  // An entry with another raw text stays as it is, with its old last_read, until keep replaces it.
  if (found == by_id_.end() || found->second.raw != raw) return nullptr;
  Entry& entry = found->second;
  entry.last_read = reads_;
  order_.splice(order_.begin(), order_, entry.in_order);
  return entry.cleaned;
}

void KeptHeroes::keep(const std::string& pack, const std::string& id, std::string raw,
                      std::shared_ptr<ordered_json> cleaned) {
  const std::lock_guard lock(mutex_);
  // Another thread may have asked find for a different pack while this map was being cleaned.
  if (pack != pack_ || capacity_ == 0) return;
  if (const auto found = by_id_.find(id); found != by_id_.end()) {
    Entry& entry = found->second;
    entry.raw = std::move(raw);
    entry.cleaned = std::move(cleaned);
    entry.last_read = reads_;
    order_.splice(order_.begin(), order_, entry.in_order);
    return;
  }
  if (by_id_.size() >= capacity_) {
    // The back of the list has the smallest last_read, so one look is enough. With a capacity of
    // 384 the limit is 16 * 384 = 6144 reads: an entry last read 6144 reads ago stays and the new
    // map is dropped, one last read 6145 reads ago makes room.
    const Entry& oldest = by_id_.at(order_.back());
    if (reads_ - oldest.last_read <= kIdleReadsPerEntry * capacity_) return;
    // The map goes first, because the key is read from the list node that pop_back destroys. The
    // reference above is dead from here on.
    by_id_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(id);
  raw.shrink_to_fit();  // made with room for larger maps
  by_id_.emplace(id, Entry{std::move(raw), std::move(cleaned), reads_, order_.begin()});
}

void KeptHeroes::clear() {
  const std::lock_guard lock(mutex_);
  forget_all();
}

void KeptHeroes::forget_all() {
  by_id_.clear();
  order_.clear();
}

std::size_t KeptHeroes::size() const {
  const std::lock_guard lock(mutex_);
  return by_id_.size();
}

KeptHeroes& kept_heroes() {
  static KeptHeroes kept(kMaxKeptHeroes);
  return kept;
}

}  // namespace qel::gql
