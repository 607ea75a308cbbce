#pragma once
// ObservableData<T>: a value with change notification.
//   SetValue(v)   nothing when v equals the value (ObservableEquality<T>);
//                 otherwise the value is stored first, then Touch() runs.
//   Touch()       a pass over the listeners with the current value.
//   AddListener   null ignored; re-adding moves the listener to the end; the
//                 listener is then called at once with the value (that call is
//                 not protected: its exception reaches the caller).
// A pass uses the listener list and the value as they stood when it began; a
// listener that sets another value starts a nested pass at once; a listener
// that throws is logged on the console and ends that pass. Main thread only.

#include <cstddef>
#include <utility>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableEquality.h"

namespace Core::MVVM {

template <class T>
class ObservableData {
 public:
  using ListenerType = Listener<T>;

  ObservableData() = default;
  explicit ObservableData(T value) : value_(std::move(value)) {}
  ObservableData(const ObservableData&) = delete;
  ObservableData& operator=(const ObservableData&) = delete;

  const T& Value() const noexcept { return value_; }

  void SetValue(T value) {
    if (ObservableEquality<T>::Equal(value_, value)) return;
    value_ = std::move(value);
    Touch();
  }

  void Touch() {
    if (listeners_.Empty()) return;
    const auto snapshot = listeners_.Take();
    const T value = value_;  // a nested pass may replace value_ meanwhile
    listeners_.RunContained(*snapshot, value);
  }

  void AddListener(const ListenerType& listener) {
    if (!listener) return;
    listeners_.Add(listener);
    if (!listener.OwnerAlive()) return;
    const T value = value_;
    listener(value);
  }

  void RemoveListener(const ListenerType& listener) { listeners_.Remove(listener); }

  std::size_t ListenerCount() const { return listeners_.Size(); }

 private:
  T value_{};
  ListenerList<T> listeners_;
};

}  // namespace Core::MVVM
