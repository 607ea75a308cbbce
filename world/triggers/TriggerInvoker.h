#pragma once
// TriggerInvoker: put on a walker that sets off trigger areas. Each frame,
// while enabled, it tests its position against every enabled area (newest
// registered first) and reports on the area's command:
//   Enter  the first frame it is inside,
//   Stay   every later frame it is still inside (moving or not),
//   Exit   the first frame it is outside again.
// An area that left the set while the invoker stood in it (disabled or
// destroyed) gives its Exit on a later frame, one such area per frame, in the
// order the areas were entered; that frame records no movement. A destroyed
// area's Exit goes to the command it was bound to, as long as that view model
// lives, and its report's Trigger reads as none.
//   LastPos()   the position recorded at the end of the last full pass.
//   DeltaPos()  the movement between the last two records.
//   VM()        the nearest view model above the invoker (cached), which zone
//               owners read to learn who entered.
// A disabled invoker reports nothing; its memberships wait until it runs again.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/triggers/SignalTrigger.h"

namespace World::Triggers {

class TriggerInvoker : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(TriggerInvoker, Core::MVVM::BrioBehaviour)

 public:
  // The same set as TriggerArea::Set().
  static Core::DependencyManagement::EntitySet<TriggerArea>& Hitboxes();

  engine::Vector3 LastPos() const { return lastPos_; }
  engine::Vector3 DeltaPos() const { return deltaPos_; }
  engine::Ref<Core::MVVM::AViewModel> VM() { return ResolveParent<Core::MVVM::AViewModel>(); }

  // The areas it stands in, in the order they were entered (a destroyed one
  // reads as none until its Exit is given).
  std::vector<engine::Ref<TriggerArea>> PendingBoxes() const;
  bool IsInside(const TriggerArea& area) const;

 protected:
  void OnUpdate() override;

 private:
  struct Membership {
    engine::Ref<TriggerArea> area;
    // Where the area reported when it was entered, for an Exit after the area is gone.
    engine::Ref<Core::MVVM::AViewModel> vm;
    Core::MVVM::ObservableCommand<SignalTrigger>* command = nullptr;
  };

  std::ptrdiff_t Find(const TriggerArea* area) const;
  bool ExitOneVanished();

  engine::Vector3 lastPos_{0, 0, 0};
  engine::Vector3 deltaPos_{0, 0, 0};
  std::vector<Membership> pending_;
  std::vector<TriggerArea*> scratch_;  // the areas of one pass, reused
};

}  // namespace World::Triggers
