#pragma once
// EntitySet<T>: the live registered entities of one type, in insertion order.
//   Add / Remove / Clear   notify the listeners with a new array of all members,
//                          oldest first (Add of a member and Remove of a
//                          non-member notify nobody; Clear always notifies).
//   AddListener            re-adding moves a listener to the end; it is called
//                          at once with the members.
// Listener exceptions are not caught: they reach the caller of the change,
// after the membership change was made.
//
// Enumeration runs newest first through one cursor held by the set:
//   for (T* e : set) ...   (or GetEnumerator / MoveNext / Current)
// Removing the member being visited, or any older or newer one, is safe: the
// loop goes on with the next older remaining member and visits every other
// member once; Clear ends the loop. A member added during a loop is not visited
// by it. The cursor is shared, so a complete inner loop over the same set ends
// the outer one: never enumerate a set inside a loop over itself.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/mvvm/Listener.h"
#include "core/services/locator/LocatorErrors.h"

namespace Core::DependencyManagement {

namespace detail {

// Membership of an entity set: open addressing over pointers, so that pooled
// entities joining and leaving every frame allocate nothing once the table
// has grown to the set's peak (a node-based set allocates on every insert).
class PointerSet {
 public:
  bool contains(const void* p) const {
    if (size_ == 0) return false;
    for (std::size_t i = Home(p);; i = Next(i)) {
      if (slots_[i] == p) return true;
      if (slots_[i] == nullptr) return false;
    }
  }
  // False when already a member.
  bool insert(const void* p) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    std::size_t i = Home(p);
    for (; slots_[i] != nullptr; i = Next(i))
      if (slots_[i] == p) return false;
    slots_[i] = p;
    ++size_;
    return true;
  }
  std::size_t erase(const void* p) {
    if (size_ == 0) return 0;
    std::size_t i = Home(p);
    for (; slots_[i] != p; i = Next(i))
      if (slots_[i] == nullptr) return 0;
    slots_[i] = nullptr;
    --size_;
    // Shift the members of the run behind the hole back, so that every
    // lookup still meets its member before an empty slot.
    for (std::size_t j = Next(i); slots_[j] != nullptr; j = Next(j)) {
      const std::size_t home = Home(slots_[j]);
      const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (between) continue;
      slots_[i] = slots_[j];
      slots_[j] = nullptr;
      i = j;
    }
    return 1;
  }
  void clear() {
    for (auto& slot : slots_) slot = nullptr;
    size_ = 0;
  }

 private:
  std::size_t Home(const void* p) const {
    auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x) & (slots_.size() - 1);
  }
  std::size_t Next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void Grow() {
    std::vector<const void*> old(slots_.empty() ? 16 : slots_.size() * 2, nullptr);
    old.swap(slots_);
    size_ = 0;
    for (const void* p : old)
      if (p != nullptr) insert(p);
  }

  std::vector<const void*> slots_;  // a power of two long, at most half full
  std::size_t size_ = 0;
};

}  // namespace detail

template <class T>
class EntitySet {
 public:
  using Members = std::vector<T*>;
  using ListenerType = Core::MVVM::Listener<Members>;

  EntitySet() = default;
  EntitySet(const EntitySet&) = delete;
  EntitySet& operator=(const EntitySet&) = delete;

  int Count() const { return static_cast<int>(list_.size()); }
  bool IsReadOnly() const { return false; }
  bool Contains(T* item) const { return data_.contains(item); }
  // Members oldest first (a view; it changes with the set).
  const Members& Items() const { return list_; }

  void Add(T* item) {
    if (!data_.insert(item)) return;
    list_.push_back(item);
    Notify();
  }

  bool Remove(T* item) {
    if (data_.erase(item) == 0) return false;
    for (std::size_t i = list_.size(); i-- > 0;) {
      if (list_[i] != item) continue;
      list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
      // An older member left: the one being visited moved down a place.
      if (static_cast<std::ptrdiff_t>(i) < cursor_) --cursor_;
      break;
    }
    Notify();
    return true;
  }

  void Clear() {
    data_.clear();
    list_.clear();
    cursor_ = 0;  // a loop in progress ends at its next step
    Notify();
  }

  void CopyTo(T** /*array*/, int /*arrayIndex*/) { throw NotImplementedError(); }

  void AddListener(const ListenerType& listener) {
    if (!listener) return;
    listeners_.Add(listener);
    if (!listener.OwnerAlive()) return;
    const Members snapshot = list_;
    listener(snapshot);
  }
  void RemoveListener(const ListenerType& listener) { listeners_.Remove(listener); }
  std::size_t ListenerCount() const { return listeners_.Size(); }

  // --- enumeration over the shared cursor --------------------------------------
  EntitySet& GetEnumerator() {
    Reset();
    return *this;
  }
  bool MoveNext() { return cursor_-- > 0; }
  // Throws std::out_of_range before the first MoveNext or after the last.
  T* Current() const { return list_.at(static_cast<std::size_t>(cursor_)); }
  void Reset() { cursor_ = static_cast<std::ptrdiff_t>(list_.size()); }
  void Dispose() {}

  struct Sentinel {};
  class Iterator {
   public:
    T* operator*() const { return set_->Current(); }
    Iterator& operator++() {
      valid_ = set_->MoveNext();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return !it.valid_; }

   private:
    friend class EntitySet;
    Iterator(EntitySet* set, bool valid) : set_(set), valid_(valid) {}
    EntitySet* set_;
    bool valid_;
  };
  Iterator begin() {
    GetEnumerator();
    return Iterator(this, MoveNext());
  }
  Sentinel end() { return {}; }

 private:
  void Notify() {
    if (listeners_.Empty()) return;
    const auto snapshot = listeners_.Take();
    const Members members = list_;
    listeners_.RunUncaught(*snapshot, members);
  }

  detail::PointerSet data_;
  Members list_;
  Core::MVVM::ListenerList<Members> listeners_;
  std::ptrdiff_t cursor_ = 0;
};

}  // namespace Core::DependencyManagement
