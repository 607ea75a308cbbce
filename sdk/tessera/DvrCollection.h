#pragma once
// DvrCollection<T>: string-keyed cells of one type.
//
// Every operation first normalises its key: when the key has at least two
// characters, its second is '_' and its first one of B b I i F f S s, the first
// two are dropped ("I_Name" is "Name", "B_" is the empty key). The prefix never
// chooses the collection. Keys then compare ignoring letter case ("Name" and
// "NAME" are one cell; the case folding covers ASCII letters only, which is
// what parameter names use). The first spelling of a key is the one kept.
//
//   TryGet(key, cell)           never creates a cell
//   GetOrCreate(key, default)   the existing cell, never changed; else a new
//                               cell holding the default
//   AddOrSet(key, value)        SetValue on an existing cell (its result), or a
//                               new cell holding value (true)
// Cells are shared: whoever found one keeps it, also after Clear.
// Enumeration yields (key, cell) in order of creation. Main thread only.
// A DvrKey is a key normalised, folded and hashed ahead (on any thread): the
// overloads taking one do no allocation or hashing of the key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/tessera/Observable.h"

namespace ZephyrGames::Tessera {

namespace detail {
std::string_view NormalizeDvrKey(std::string_view key);
std::string FoldDvrKey(std::string_view normalized);

// GCC drops a bare __builtin_prefetch in some inlined paths; the empty asm
// that takes the address keeps it.
inline void PrefetchLine(const void* p) {
  __builtin_prefetch(p);
  asm volatile("" : : "r"(p));
}
}  // namespace detail

struct DvrKey {
  std::string Normalized;  // the spelling a new cell keeps
  std::string Folded;
  std::size_t Hash = 0;

  static DvrKey Of(std::string_view key) {
    DvrKey k;
    k.Normalized = std::string(detail::NormalizeDvrKey(key));
    k.Folded = detail::FoldDvrKey(k.Normalized);
    k.Hash = std::hash<std::string_view>{}(k.Folded);
    return k;
  }
};

template <class T>
class DvrCollection {
 public:
  using Cell = std::shared_ptr<Observable<T>>;
  using Entry = std::pair<std::string, Cell>;

  // Kept for older callers; the lookup does not use it.
  static const std::vector<std::string>& LegacyPrefixes() {
    static const std::vector<std::string> prefixes{"B_", "I_", "F_", "S_"};
    return prefixes;
  }

  DvrCollection() = default;
  DvrCollection(const DvrCollection&) = delete;
  DvrCollection& operator=(const DvrCollection&) = delete;

  int Count() const { return static_cast<int>(_dvrs.size()); }

  bool TryGet(std::string_view key, Cell& cell) const {
    const std::string folded = detail::FoldDvrKey(detail::NormalizeDvrKey(key));
    const std::size_t place = Find(folded, std::hash<std::string_view>{}(folded));
    if (place == kNone) return false;
    cell = _dvrs[place].second;
    return true;
  }

  bool TryGet(const DvrKey& key, Cell& cell) const {
    const std::size_t place = Find(key.Folded, key.Hash);
    if (place == kNone) return false;
    cell = _dvrs[place].second;
    return true;
  }

  Cell GetOrCreate(std::string_view key, T defaultValue) {
    const DvrKey k = DvrKey::Of(key);  // rare: allocating its spelling ahead costs nothing
    Cell cell;
    if (TryGet(k, cell)) return cell;
    AddOrSet(k, std::move(defaultValue));
    TryGet(k, cell);
    return cell;
  }

  // The same with the key made ahead: a hit neither allocates nor copies the default.
  Cell GetOrCreate(const DvrKey& key, const T& defaultValue) {
    Cell cell;
    if (TryGet(key, cell)) return cell;
    AddOrSet(key, defaultValue);
    TryGet(key, cell);
    return cell;
  }

  bool AddOrSet(std::string_view key, T value) {
    const std::string_view normalized = detail::NormalizeDvrKey(key);
    const std::string folded = detail::FoldDvrKey(normalized);
    const std::size_t hash = std::hash<std::string_view>{}(folded);
    if (const std::size_t place = Find(folded, hash); place != kNone)
      return records_[place].cell->SetValue(std::move(value));
    Add(normalized, folded, hash, std::make_shared<Observable<T>>(std::move(value)));
    return true;
  }

  bool AddOrSet(const DvrKey& key, T value) {
    if (const std::size_t place = Find(key.Folded, key.Hash); place != kNone)
      return records_[place].cell->SetValue(std::move(value));
    Add(key.Normalized, key.Folded, key.Hash, std::make_shared<Observable<T>>(std::move(value)));
    return true;
  }

  // The cell, not shared: valid until the collection next changes (copy it to
  // keep it longer); null when there is none. Spares the shared count's
  // atomic update, whose cold line costs more than the lookup.
  const Cell* Peek(const DvrKey& key) const {
    const std::size_t place = Find(key.Folded, key.Hash);
    return place == kNone ? nullptr : &records_[place].cell;
  }

  // Brings the memory a later lookup of `key` reads closer, one step per call
  // (0: its slot, 1: its record, 2: its cell); each step reads what the one
  // before brought. Changes nothing.
  void Warm(const DvrKey& key, int step) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[key.Hash & (slots_.size() - 1)];
    if (step == 0) {
      detail::PrefetchLine(&slot);
      return;
    }
    if (slot.place == 0 || slot.tag != Tag(key.Hash)) return;
    const Record& record = records_[slot.place - 1];
    if (step == 1)
      detail::PrefetchLine(&record);
    else
      detail::PrefetchLine(record.cell.get());
  }

  void Clear() {
    _dvrs.clear();
    records_.clear();
    slots_.clear();
  }

  auto begin() const { return _dvrs.begin(); }
  auto end() const { return _dvrs.end(); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Open addressing with linear probing; cells are never removed one by one.
  struct Slot {
    std::uint32_t place = 0;  // place in records_ + 1; 0: empty
    std::uint32_t tag = 0;    // high bits of the hash
  };
  struct Record {
    std::string folded;
    std::size_t hash = 0;
    Cell cell;
  };

  static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32) ^ static_cast<std::uint32_t>(hash); }

  std::size_t Find(std::string_view folded, std::size_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.place == 0) return kNone;
      if (slot.tag != tag) continue;
      const Record& r = records_[slot.place - 1];
      if (r.hash == hash && r.folded == folded) return slot.place - 1;
    }
  }

  static void Place(std::vector<Slot>& slots, std::size_t hash, std::uint32_t place) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i].place != 0) i = (i + 1) & mask;
    slots[i] = Slot{place, Tag(hash)};
  }

  template <class V>
  static void Reserve(V& v) {
    if (v.size() == v.capacity()) v.reserve(v.empty() ? 16 : v.size() * 2);
  }

  void Add(std::string_view normalized, std::string_view folded, std::size_t hash, Cell cell) {
    // Everything that may throw comes before the first change.
    std::vector<Slot> grown;
    if ((records_.size() + 1) * 2 > slots_.size()) {
      grown.resize(slots_.empty() ? 16 : slots_.size() * 2);
      for (std::size_t p = 0; p < records_.size(); ++p) Place(grown, records_[p].hash, static_cast<std::uint32_t>(p + 1));
    }
    Reserve(_dvrs);
    Reserve(records_);
    Entry entry(std::string(normalized), std::move(cell));
    Record record{std::string(folded), hash, entry.second};
    if (!grown.empty()) slots_.swap(grown);
    Place(slots_, hash, static_cast<std::uint32_t>(records_.size() + 1));
    _dvrs.push_back(std::move(entry));
    records_.push_back(std::move(record));
  }

  std::vector<Entry> _dvrs;
  std::vector<Record> records_;  // beside _dvrs, same places
  std::vector<Slot> slots_;      // size a power of two, at most half full
};

}  // namespace ZephyrGames::Tessera
