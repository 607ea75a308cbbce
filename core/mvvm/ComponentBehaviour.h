#pragma once
// ComponentBehaviour<T>: a component that works for the nearest T (a view model
// class or an interface of one) on its own object or above it, inactive objects
// included. VM() keeps the T once found; while none is found (or the one found
// has been destroyed) every read searches again.

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Ref.h"

namespace Core::MVVM {

template <class T>
class ComponentBehaviour : public BrioBehaviour {
  BRIO_COMPONENT(ComponentBehaviour, BrioBehaviour)

 public:
  engine::Ref<T> VM() {
    if (!viewModel_) viewModel_ = engine::Ref<T>(Owner().template GetComponentInParent<T>(true));
    return viewModel_;
  }

 private:
  engine::Ref<T> viewModel_;
};

}  // namespace Core::MVVM
