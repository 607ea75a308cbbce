/*
 * Loads a node's stored level, unlocks the node once its parent is far enough, and changes the
 * level while it is unlocked. Loading binds Progress to its preference key first, then either
 * unlocks a parentless node or listens to the parent. OnUnlocked and OnProgress are emitted
 * through Deferred, after the state they announce has been set.
 */
#include "core/progression/ProgressionNode.h"

#include <algorithm>
#include <limits>

#include "core/analytics/EventNodeUpgraded.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"

namespace Core::Progression {

namespace {

// A one-step queue: `emit` runs at the next tween tick, after the frame's late
// pass. The Ref turns a node that died meanwhile into a contained warning.
template <class F>
void Deferred(ProgressionNode* node, F emit) {
  engine::Ref<ProgressionNode> ref(node);
  Core::Tween::EZ::Spawn()->Call([ref, emit] { emit(*ref); });
}

}  // namespace

Core::Analytics::ServiceBrioAnalytics* ProgressionNode::BrioAnalytics() {
  return Core::DependencyManagement::BrioLocator::Resolve<Core::Analytics::ServiceBrioAnalytics>(true);
}

void ProgressionNode::OnAssetLoad() {
  Core::MVVM::ObservableUtils::ConnectPref(Progress, PrefKey(), -1);
  if (parent.IsNull()) {
    Unlock();
    return;
  }
  // The listener is also called on being added, so a parent already at parentStep unlocks this
  // node here.
  parent->Progress.AddListener(Core::MVVM::MakeListener<&ProgressionNode::OnParentProgress>(this));
  // Waits a tick because a parent that loads after this node would overwrite a level raised now.
  Deferred(this, [](ProgressionNode& n) { n.ValidateParent(); });
}

void ProgressionNode::OnParentProgress(const int& parentLevel) {
  if (parentLevel < parentStep) return;
  parent->Progress.RemoveListener(Core::MVVM::MakeListener<&ProgressionNode::OnParentProgress>(this));
  Unlock();
}

void ProgressionNode::Unlock() {
  if (IsUnlocked.Value()) return;
  IsUnlocked.SetValue(true);
  // Only raises: with initialStep 0 a fresh -1 becomes 0, while a stored 3 stays.
  if (Progress.Value() < initialStep) Progress.SetValue(initialStep);
  Deferred(this, [](ProgressionNode& n) { n.OnUnlocked.Emit(); });
}

void ProgressionNode::ValidateParent() {
  if (!parent) return;
  // With initialStep 0 and parentStep 2, a stored level of 3 under a parent at 1 lifts the parent
  // to 2, whose listener then unlocks this node.
  if (Progress.Value() >= initialStep && parent->Progress.Value() < parentStep) parent->Progress.SetValue(parentStep);
}

void ProgressionNode::Upgrade(bool rewarded) { AddProgress(1, rewarded); }

void ProgressionNode::AddProgress(int amount, bool rewarded) {
  if (!IsUnlocked.Value()) return;
  // Saturates instead of overflowing: a level never wraps to a negative number.
  const auto sum = static_cast<std::int64_t>(Progress.Value()) + amount;
  Progress.SetValue(static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())));
  Report(rewarded);
}

void ProgressionNode::SetProgress(int step, bool rewarded) {
  // Never lowers the level; a step already reached is not reported either.
  if (!IsUnlocked.Value() || Progress.Value() >= step) return;
  Progress.SetValue(step);
  Report(rewarded);
}

void ProgressionNode::Report(bool rewarded) {
  if (auto* analytics = BrioAnalytics())
    analytics->Send(Core::Analytics::EventNodeUpgraded(analyticsName, Progress.Value(), rewarded));
  Deferred(this, [](ProgressionNode& n) { n.OnProgress.Emit(); });
}

}  // namespace Core::Progression
