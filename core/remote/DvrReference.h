#pragma once
// DvrReference<T>: an authored reference to a remote variable: a key and a
// local fallback. It only looks the store up (never creates a cell):
//   IsLocal()        the key is blank; the store is never touched
//   Observable()     the store's cell, cached once found (a miss looks again
//                    on the next access); none while local
//   Value()          the fallback while local or while the store lacks the
//                    variable; otherwise the cell's current value
//   AddListener(cb)  local: cb once, at once, with the fallback. Found: cb
//                    subscribes to the cell and is called at once. Missing:
//                    nothing, not now and not when the cell appears later.
//   RemoveListener   unsubscribes from the cell when there is one.
// The store is read through the collection of T: bool Booleans, int Ints,
// double Doubles, string Strings; for any other T the reference is always its
// fallback. A copy (as Instantiate makes) carries the key and the fallback, not
// the found cell. Main thread only.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/remote/Blank.h"
#include "sdk/tessera/Callback.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/Observable.h"

namespace Core::Remote {

template <class T>
class DvrReference {
 public:
  using Cell = std::shared_ptr<ZephyrGames::Tessera::Observable<T>>;
  using CallbackType = ZephyrGames::Tessera::Callback<T>;

  std::string dvrKey;
  T fallbackValue{};

  DvrReference() = default;
  DvrReference(std::string key, T fallback) : dvrKey(std::move(key)), fallbackValue(std::move(fallback)) {}
  DvrReference(const DvrReference& o) : dvrKey(o.dvrKey), fallbackValue(o.fallbackValue) {}
  DvrReference& operator=(const DvrReference& o) {
    if (this != &o) {
      dvrKey = o.dvrKey;
      fallbackValue = o.fallbackValue;
      _observable.reset();
    }
    return *this;
  }

  bool IsLocal() const { return IsBlank(dvrKey); }

  Cell Observable() const {
    if (!_observable && !IsLocal()) _observable = Lookup(dvrKey);
    return _observable;
  }

  T Value() const {
    if (IsLocal()) return fallbackValue;
    const Cell cell = Observable();
    return cell ? cell->Value() : fallbackValue;
  }
  operator T() const { return Value(); }  // NOLINT: content reads a reference as its value

  void AddListener(const CallbackType& callback) const {
    if (!callback) return;
    if (IsLocal()) {
      callback(fallbackValue);
      return;
    }
    if (const Cell cell = Observable()) cell->Subscribe(callback, true);
  }

  void RemoveListener(const CallbackType& callback) const {
    if (IsLocal()) return;
    if (const Cell cell = Observable()) cell->Unsubscribe(callback);
  }

 private:
  static Cell Lookup(const std::string& key) {
    Cell cell;
    auto& db = ZephyrGames::Tessera::Config::DvrDatabase();
    if constexpr (std::is_same_v<T, bool>) {
      db.Booleans.TryGet(key, cell);
    } else if constexpr (std::is_same_v<T, int>) {
      db.Ints.TryGet(key, cell);
    } else if constexpr (std::is_same_v<T, double>) {
      db.Doubles.TryGet(key, cell);
    } else if constexpr (std::is_same_v<T, std::string>) {
      db.Strings.TryGet(key, cell);
    }
    return cell;
  }

  mutable Cell _observable;
};

using DvrReferenceBool = DvrReference<bool>;
using DvrReferenceInt = DvrReference<int>;
using DvrReferenceDouble = DvrReference<double>;
using DvrReferenceString = DvrReference<std::string>;

}  // namespace Core::Remote
