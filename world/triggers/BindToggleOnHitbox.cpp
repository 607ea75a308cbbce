/*
 * Turns repeated inside or outside answers into writes on a view model boolean, made only when the
 * answer changes. Tick compares with the status kept per name, then asks GetObservable for the
 * boolean to set.
 */
#include "world/triggers/BindToggleOnHitbox.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Triggers {

Core::DependencyManagement::EntitySet<BindToggleOnHitbox>& BindToggleOnHitbox::Set() {
  return Core::DependencyManagement::BrioLocator::Set<BindToggleOnHitbox>();
}

void BindToggleOnHitbox::Tick(bool contains, const std::string& propertyName) {
  // An existing entry is left untouched. A new name starts false, so a first Tick with false
  // writes nothing and a first Tick with true does.
  auto [it, first] = status.try_emplace(propertyName, false);
  (void)first;
  if (it->second == contains) return;
  // Stored before SetValue, so a listener that calls Tick again with the same value returns at the
  // comparison.
  it->second = contains;
  if (auto* observable = GetObservable(propertyName)) observable->SetValue(contains);
}

Core::MVVM::ObservableData<bool>* BindToggleOnHitbox::GetObservable(const std::string& propertyName) {
  // The cached observables live in the view model: never use them once it is gone.
  engine::Ref<Core::MVVM::AViewModel> vm = VM();
  Core::MVVM::AViewModel* model = vm.TryGet();
  if (model == nullptr) {
    // Only a null Ref warns, and once; one whose view model has been destroyed stays quiet.
    if (vm.IsNull() && !warnedNoVm_) {
      warnedNoVm_ = true;
      engine::Console::LogWarning("BindToggleOnHitbox " + Owner().Path() + " has no view model above it.", this);
    }
    return nullptr;
  }
  if (auto it = observableCache.find(propertyName); it != observableCache.end()) return it->second;
  auto* found = model->GetData<bool>(propertyName);
  observableCache.emplace(propertyName, found);
  return found;
}

bool BindToggleOnHitbox::Status(const std::string& propertyName) const {
  auto it = status.find(propertyName);
  return it != status.end() && it->second;
}

void BindToggleOnHitbox::OnEnable() { Set().Add(this); }

void BindToggleOnHitbox::OnDisable() { Set().Remove(this); }

}  // namespace World::Triggers
