#pragma once
// Items kept in groups by a key function; hands out the oldest item of the
// first non-empty group among a list of keys.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Core::Utils {

template <class TKey, class TItem>
class GroupedList {
 public:
  using Group = std::deque<TItem>;

  explicit GroupedList(std::function<TKey(const TItem&)> filter) : _filter(std::move(filter)) {}

  const std::function<TKey(const TItem&)>& Filter() const { return _filter; }
  // The groups in the order their keys were first seen.
  const std::vector<std::pair<TKey, std::unique_ptr<Group>>>& Data() const { return _data; }

  // A missing group is created empty and stored first.
  Group& GetGroup(const TKey& key) {
    for (auto& [k, g] : _data)
      if (k == key) return *g;
    _data.emplace_back(key, std::make_unique<Group>());
    return *_data.back().second;
  }

  void Add(TItem item) { GetGroup(_filter(item)).push_back(std::move(item)); }

  int Amount(const TKey& key) { return static_cast<int>(GetGroup(key).size()); }

  int Count() const {
    std::size_t n = 0;
    for (auto& entry : _data) n += entry.second->size();
    return static_cast<int>(n);
  }

  // Every group itself, in key order.
  std::vector<Group*> Groups() const {
    std::vector<Group*> out;
    out.reserve(_data.size());
    for (auto& entry : _data) out.push_back(entry.second.get());
    return out;
  }

  // The oldest item of the first non-empty group, keys in the given order
  // (their groups are created when missing); false and the default when all are empty.
  template <class Keys>
  bool TryExtract(const Keys& keys, TItem& result) {
    for (const auto& key : keys) {
      Group& g = GetGroup(key);
      if (!g.empty()) {
        result = std::move(g.front());
        g.pop_front();
        return true;
      }
    }
    result = TItem{};
    return false;
  }

 private:
  std::function<TKey(const TItem&)> _filter;
  std::vector<std::pair<TKey, std::unique_ptr<Group>>> _data;
};

}  // namespace Core::Utils
