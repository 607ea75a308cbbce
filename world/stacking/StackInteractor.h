#pragma once
// StackInteractor: an area through which carried stacks exchange goods with the
// view model above it. Every stack calls Interact on every enabled interactor
// on its exchange pass; a stack whose position lies inside the area's box
// (inclusive) makes it emit the bound ObservableCommand<ModelStack*> (a pile's
// ChannelStackPop, say), and the owner moves at most one item.

#include "core/mvvm/ABindingCommand.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Stacking {

class ModelStack;

class StackInteractor : public Core::MVVM::ABindingCommand<ModelStack*> {
  BRIO_COMPONENT(StackInteractor, Core::MVVM::ABindingCommand<ModelStack*>)

 public:
  // The same set as ModelStack::Interactors(): joined when enabled.
  static Core::DependencyManagement::EntitySet<StackInteractor>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<StackInteractor>();
  }

  // The collider on the same object (cached).
  engine::Collider* Hitbox();
  void Interact(ModelStack* stack);

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

}  // namespace World::Stacking
