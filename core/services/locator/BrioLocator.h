#pragma once
// BrioLocator: the registry by type of the current world. Each type T (a class
// or an interface) has one service slot, Single<T>(), and one entity set,
// Set<T>(), both made on the first touch of T; they end with the world
// (registrations and listeners), so that a new world starts empty.
// Register an interface with the pointer of that interface type.

#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/WorldLocal.h"

namespace Core::DependencyManagement {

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

    static Storage& Get() { return engine::WorldLocal<Storage>::Get(); }
  };
};

}  // namespace Core::DependencyManagement
