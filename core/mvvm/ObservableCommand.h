#pragma once
// ObservableCommand<> (no payload) and ObservableCommand<T> (one payload): events
// with the listener discipline of ObservableData, except that a listener is not
// called when it subscribes. A listener that throws is logged and ends that
// emission; Emit from inside a listener runs a complete nested pass first.

#include <cstddef>
#include <utility>

#include "core/mvvm/Listener.h"

namespace Core::MVVM {

template <class T = void>
class ObservableCommand {
 public:
  using ListenerType = Listener<T>;

  ObservableCommand() = default;
  ObservableCommand(const ObservableCommand&) = delete;
  ObservableCommand& operator=(const ObservableCommand&) = delete;

  void AddListener(const ListenerType& listener) { listeners_.Add(listener); }
  void RemoveListener(const ListenerType& listener) { listeners_.Remove(listener); }

  // The payload is copied: listeners that change its source do not change what
  // later listeners of this emission receive.
  void Emit(T payload) {
    if (listeners_.Empty()) return;
    const auto snapshot = listeners_.Take();
    listeners_.RunContained(*snapshot, payload);
  }

  std::size_t ListenerCount() const { return listeners_.Size(); }
  void Reset() { listeners_.Clear(); }

 private:
  ListenerList<T> listeners_;
};

template <>
class ObservableCommand<void> {
 public:
  using ListenerType = Listener<>;

  ObservableCommand() = default;
  ObservableCommand(const ObservableCommand&) = delete;
  ObservableCommand& operator=(const ObservableCommand&) = delete;

  void AddListener(const ListenerType& listener) { listeners_.Add(listener); }
  void RemoveListener(const ListenerType& listener) { listeners_.Remove(listener); }

  void Emit() {
    if (listeners_.Empty()) return;
    const auto snapshot = listeners_.Take();
    listeners_.RunContained(*snapshot);
  }

  std::size_t ListenerCount() const { return listeners_.Size(); }
  void Reset() { listeners_.Clear(); }

 private:
  ListenerList<> listeners_;
};

}  // namespace Core::MVVM
