#pragma once
// ProgressionNode: an authored asset holding one persisted level, stored under
// "node_" + guid (-1 until first unlocked). A node with a parent stays locked
// until the parent's level reaches parentStep; unlocking raises the level to
// initialStep when it is lower.
//
//   Upgrade / AddProgress / SetProgress   ignored while locked (SetProgress only
//        raises). A change sets Progress (its listeners hear it at once and the
//        level is stored), sends EventNodeUpgraded when the analytics service is
//        registered, then OnProgress follows at the next tween tick (after the
//        late pass), once per change.
//   OnUnlocked   at the tween tick after the unlock; IsUnlocked is not stored, so
//        an unlocked node emits it again after every load: never grant anything
//        on it.
//
// On load (OnAssetLoad) the stored level is read; one tween tick later, when
// every node has read its own, a child that was unlocked before (its level is
// at least initialStep) raises a parent stored below parentStep to parentStep
// (a repair of stored data: no event, no OnProgress). Create parents before
// their children. Main thread only.

#include <cstdint>
#include <string>

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"

namespace Core::Progression {

class ProgressionNode : public Core::Utils::GuidAsset {
  BRIO_ASSET(ProgressionNode)

 public:
  static constexpr const char* kKeyPrefix = "node_";

  engine::Ref<ProgressionNode> parent;
  int parentStep = 1;
  int initialStep = 0;
  std::string analyticsName;

  Core::MVVM::ObservableData<bool> IsUnlocked{false};
  Core::MVVM::ObservableCommand<> OnUnlocked;
  Core::MVVM::ObservableData<int> Progress{-1};
  Core::MVVM::ObservableCommand<> OnProgress;

  // None while no analytics service is registered.
  static Core::Analytics::ServiceBrioAnalytics* BrioAnalytics();

  void Upgrade(bool rewarded = false);
  void AddProgress(int amount, bool rewarded = false);
  void SetProgress(int step, bool rewarded = false);

  std::string PrefKey() const { return kKeyPrefix + guid; }

 protected:
  void OnAssetLoad() override;

 private:
  void OnParentProgress(const int& parentLevel);
  void Unlock();
  void ValidateParent();
  void Report(bool rewarded);
};

}  // namespace Core::Progression
