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
#include <unordered_set>
#include <vector>

#include "core/mvvm/Listener.h"
#include "core/services/locator/LocatorErrors.h"

namespace Core::DependencyManagement {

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
    if (!data_.insert(item).second) return;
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

  std::unordered_set<T*> data_;
  Members list_;
  Core::MVVM::ListenerList<Members> listeners_;
  std::ptrdiff_t cursor_ = 0;
};

}  // namespace Core::DependencyManagement
