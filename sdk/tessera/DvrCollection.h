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

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/tessera/Observable.h"

namespace ZephyrGames::Tessera {

namespace detail {
std::string_view NormalizeDvrKey(std::string_view key);
std::string FoldDvrKey(std::string_view normalized);
}  // namespace detail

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
    const auto it = index_.find(detail::FoldDvrKey(detail::NormalizeDvrKey(key)));
    if (it == index_.end()) return false;
    cell = _dvrs[it->second].second;
    return true;
  }

  Cell GetOrCreate(std::string_view key, T defaultValue) {
    Cell cell;
    if (TryGet(key, cell)) return cell;
    AddOrSet(key, std::move(defaultValue));
    TryGet(key, cell);
    return cell;
  }

  bool AddOrSet(std::string_view key, T value) {
    const std::string_view normalized = detail::NormalizeDvrKey(key);
    std::string folded = detail::FoldDvrKey(normalized);
    if (const auto it = index_.find(folded); it != index_.end())
      return _dvrs[it->second].second->SetValue(std::move(value));
    index_.emplace(std::move(folded), _dvrs.size());
    _dvrs.emplace_back(std::string(normalized), std::make_shared<Observable<T>>(std::move(value)));
    return true;
  }

  void Clear() {
    _dvrs.clear();
    index_.clear();
  }

  auto begin() const { return _dvrs.begin(); }
  auto end() const { return _dvrs.end(); }

 private:
  std::vector<Entry> _dvrs;
  std::unordered_map<std::string, std::size_t> index_;  // folded key -> place in _dvrs
};

}  // namespace ZephyrGames::Tessera
