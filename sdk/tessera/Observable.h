#pragma once
// Observable<T>: one remote variable's cell.
//   SetValue(v)     equal to the value (see CellEquals): nothing, false. Else the
//                   value is stored, then ValueChanged runs with it; true.
//   Subscribe(cb, notifyOnSubscribe)
//                   null ignored; cb joins ValueChanged (twice added runs twice)
//                   and, with notifyOnSubscribe, is called at once.
//   Unsubscribe(cb) removes the most recent registration of cb.
// ValueChanged is event-style, unlike the game's observables: duplicates are
// kept, and a handler that throws stops the raise and reaches whoever set the
// value. A raise runs the handler list as it stood when it began.
// Main thread only.

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/tessera/Callback.h"

namespace ZephyrGames::Tessera {

// The general object equality: numbers and booleans by value (NaN equals NaN),
// strings by text, shared records (lists, JSON tokens) by identity.
template <class T>
bool CellEquals(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return a == b || (std::isnan(a) && std::isnan(b));
  } else {
    return a == b;
  }
}

template <class T>
class Observable;

template <class T>
class Event {
 public:
  using Handler = Callback<T>;

  void Add(const Handler& h) {
    if (!h) return;
    auto next = std::make_shared<std::vector<Handler>>(items_ ? *items_ : std::vector<Handler>{});
    next->push_back(h);
    items_ = std::move(next);
  }

  // The most recent registration; one that was never added is ignored.
  void Remove(const Handler& h) {
    if (!h || !items_) return;
    auto it = std::find(items_->rbegin(), items_->rend(), h);
    if (it == items_->rend()) return;
    auto next = std::make_shared<std::vector<Handler>>(*items_);
    next->erase(next->begin() + (std::distance(it, items_->rend()) - 1));
    items_ = next->empty() ? nullptr : std::move(next);
  }

  std::size_t Count() const { return items_ ? items_->size() : 0; }
  void Clear() { items_.reset(); }

 private:
  friend class Observable<T>;

  void Raise(const T& value) {
    if (!items_) return;
    const auto snapshot = items_;
    for (const auto& h : *snapshot) {
      if (!h.OwnerAlive()) continue;
      h(value);
    }
  }

  std::shared_ptr<const std::vector<Handler>> items_;
};

template <class T>
class Observable {
 public:
  Event<T> ValueChanged;

  Observable() = default;
  explicit Observable(T value) { SetValue(std::move(value)); }
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& Value() const noexcept { return _value; }
  operator T() const { return _value; }  // NOLINT: reads as the value, like the cell itself

  bool SetValue(T value) {
    if (CellEquals(_value, value)) return false;
    _value = std::move(value);
    if (ValueChanged.Count() == 0) return true;
    const T raised = _value;  // a handler may set another value meanwhile
    ValueChanged.Raise(raised);
    return true;
  }

  void Subscribe(const Callback<T>& callback, bool notifyOnSubscribe) {
    if (!callback) return;
    ValueChanged.Add(callback);
    if (notifyOnSubscribe && callback.OwnerAlive()) {
      const T current = _value;
      callback(current);
    }
  }

  void Unsubscribe(const Callback<T>& callback) { ValueChanged.Remove(callback); }

 private:
  T _value{};
};

}  // namespace ZephyrGames::Tessera
