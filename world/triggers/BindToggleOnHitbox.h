#pragma once
// BindToggleOnHitbox: put on a walker whose view model carries booleans that
// toggle areas switch (the player's working poses). It is a member of Set()
// while enabled.
//   Tick(contains, name)   the status of `name` starts false; when `contains`
//                          differs from it, the status becomes `contains` and
//                          the view model's boolean of that name is set to it.
//                          Nothing is written while the value stays the same.
//   GetObservable(name)    that boolean, looked up once per name and cached (a
//                          miss too: the view model's lookup warns once); none
//                          once the view model is gone.

#include <string>
#include <unordered_map>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Ref.h"

namespace World::Triggers {

class BindToggleOnHitbox : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(BindToggleOnHitbox, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<BindToggleOnHitbox>& Set();

  void Tick(bool contains, const std::string& propertyName);
  Core::MVVM::ObservableData<bool>* GetObservable(const std::string& propertyName);
  engine::Ref<Core::MVVM::AViewModel> VM() { return ResolveParent<Core::MVVM::AViewModel>(); }

  // The last value written for a name (false when never seen).
  bool Status(const std::string& propertyName) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unordered_map<std::string, Core::MVVM::ObservableData<bool>*> observableCache;
  std::unordered_map<std::string, bool> status;
  bool warnedNoVm_ = false;
};

}  // namespace World::Triggers
