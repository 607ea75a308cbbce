#pragma once
// BrioLocator: the process-wide registry by type. Each type T (a class or an
// interface) has one service slot, Single<T>(), and one entity set, Set<T>(),
// both made on the first touch of T and kept for the process; a world's end
// clears them (registrations and listeners) so that a new world starts empty.
// Register an interface with the pointer of that interface type.

#include <functional>

#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"

namespace Core::DependencyManagement {

namespace detail {
// Runs `clear` whenever an engine world ends.
void OnWorldEnd(std::function<void()> clear);
}  // namespace detail

class BrioLocator {
 public:
  template <class T>
  static SingleContainer<T>& Single() {
    return Storage<T>::Get().single;
  }

  template <class T>
  static EntitySet<T>& Set() {
    return Storage<T>::Get().set;
  }

  // The registered T; when there is none, null with ignoreEmpty, else
  // NotRegisteredError "Service <T> not registered".
  template <class T>
  static T* Resolve(bool ignoreEmpty = false) {
    return Single<T>().Resolve(ignoreEmpty);
  }

 private:
  template <class T>
  struct Storage {
    SingleContainer<T> single;
    EntitySet<T> set;

    static Storage& Get() {
      // Never destroyed: registrations may be touched while statics are torn down.
      static Storage* s = [] {
        auto* p = new Storage();
        detail::OnWorldEnd([p] {
          p->single.ResetForNewWorld();
          p->set.ResetForNewWorld();
        });
        return p;
      }();
      return *s;
    }
  };
};

}  // namespace Core::DependencyManagement
