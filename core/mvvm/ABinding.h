#pragma once
// ABinding: base of the binding components. A binding finds the nearest view
// model on its object or above it (VM(), a cached upward lookup), looks up one
// observable or command there by its authored `property` name, subscribes on
// creation and unsubscribes on destruction (not on enable and disable, so a
// binding under a deactivated object keeps hearing changes).

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "engine/Ref.h"

namespace Core::MVVM {

class ABinding : public BrioBehaviour {
  BRIO_COMPONENT(ABinding, BrioBehaviour)

 public:
  // Whether the bound observable or command was found.
  virtual bool IsValid() = 0;

  engine::Ref<AViewModel> VM() { return ResolveParent<AViewModel>(); }
};

}  // namespace Core::MVVM
