#pragma once
// MarkerEntity<T>: a view model that is a member of EntitySet<T> exactly while
// it is enabled (T is the derived class itself):
//
//   class CustomerWaitPoint : public MarkerEntity<CustomerWaitPoint> {
//     BRIO_COMPONENT(CustomerWaitPoint, MarkerEntity<CustomerWaitPoint>)
//   };
//
// A derived class that overrides OnEnable or OnDisable calls this base's.

#include "core/mvvm/AViewModel.h"
#include "core/services/locator/BrioLocator.h"

namespace Core::DependencyManagement {

template <class T>
class MarkerEntity : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(MarkerEntity, Core::MVVM::AViewModel)

 public:
  static EntitySet<T>& Set() { return BrioLocator::Set<T>(); }

 protected:
  MarkerEntity() = default;

  void OnEnable() override { Set().Add(static_cast<T*>(this)); }
  // Also runs before destruction of an enabled component.
  void OnDisable() override { Set().Remove(static_cast<T*>(this)); }
};

}  // namespace Core::DependencyManagement
