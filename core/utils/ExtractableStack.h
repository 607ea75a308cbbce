#pragma once
// A stack whose members may also leave from the middle: only the top one is
// served, yet any member can leave at any time.

#include <algorithm>
#include <cstddef>
#include <list>

namespace Core::Utils {

template <class T>
class ExtractableStack {
 public:
  // Appends at the top; the same item may be pushed more than once.
  void Push(T item) { _items.push_back(std::move(item)); }

  // The top item, removed; the default of T when empty.
  T Pop() {
    if (_items.empty()) return T{};
    T top = std::move(_items.back());
    _items.pop_back();
    return top;
  }

  T Peek() const { return _items.empty() ? T{} : _items.back(); }
  T Top() const { return Peek(); }

  // Removes the occurrence nearest the bottom; nothing when absent.
  void Remove(const T& item) {
    auto it = std::find(_items.begin(), _items.end(), item);
    if (it != _items.end()) _items.erase(it);
  }

  bool Empty() const { return _items.empty(); }
  std::size_t Count() const { return _items.size(); }

 private:
  std::list<T> _items;  // bottom first, top last
};

}  // namespace Core::Utils
