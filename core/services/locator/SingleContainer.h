#pragma once
// SingleContainer<T>: the one registered service of a type, as an observable.
//   Attach(s)   registers s; the last attach wins.
//   Detach(s)   empties the slot only when s is the registered instance, so a
//               newer registration survives the destruction of an older one.
//   Resolve     the registered instance; when empty, null with ignoreEmpty,
//               else NotRegisteredError "Service <T> not registered".
// A registered component that was destroyed without detaching resolves as
// empty instead of handing out a dangling pointer.

#include <string>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/LocatorErrors.h"
#include "engine/Instance.h"
#include "engine/TypeName.h"

namespace Core::DependencyManagement {

template <class T>
class SingleContainer {
 public:
  // Listeners learn of every registration change.
  Core::MVVM::ObservableData<T*> Observable{nullptr};

  SingleContainer() = default;
  SingleContainer(const SingleContainer&) = delete;
  SingleContainer& operator=(const SingleContainer&) = delete;

  void Attach(T* service) {
    attached_ = service;
    attachedId_ = engine::detail::InstanceIdOf(service);
    Observable.SetValue(service);
  }

  void Detach(T* service) {
    if (Observable.Value() != service) return;
    Observable.SetValue(nullptr);
  }

  T* Resolve(bool ignoreEmpty = false) const {
    T* s = Observable.Value();
    if (s != nullptr && (s != attached_ || !attachedId_ || engine::detail::IsAlive(attachedId_))) return s;
    if (ignoreEmpty) return nullptr;
    throw NotRegisteredError("Service " + std::string(engine::TypeName<T>()) + " not registered");
  }

 private:
  T* attached_ = nullptr;
  engine::InstanceId attachedId_;
};

}  // namespace Core::DependencyManagement
