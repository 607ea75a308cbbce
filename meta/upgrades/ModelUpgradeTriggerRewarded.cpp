/*
 * Fills a meter while the invoker stands still and then trades a rewarded video for one level of
 * the node. Enter opens the offer if the level allows it, Stay fills the meter and asks for the
 * video, and Exit drops an unfinished fill. The reward arrives later through a callback that works
 * on captured values, so it depends neither on the zone nor on the invoker still being there.
 */
#include "meta/upgrades/ModelUpgradeTriggerRewarded.h"

#include <memory>

#include "core/mvvm/Listener.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/utils/Format.h"
#include "engine/Time.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "world/triggers/TriggerInvoker.h"

namespace Modules::Progression::UpgradeTrigger {

using ::Core::Progression::ProgressionNode;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

ModelUpgradeTriggerRewarded::ModelUpgradeTriggerRewarded() {
  BRIO_EXPOSE(Accumulation, UpgradeVisible, CanUpgrade, ChannelTrigger);
  ExposeGetter<::Core::MVVM::ObservableData<int>>("NodeLevel", NodeLevelGetter(node));
  // Looks the service up at each call and exposes its own Ready observable rather than a copy;
  // without a service the getter yields null.
  ExposeGetter<::Core::MVVM::ObservableData<bool>>("CanPay", []() -> ::Core::MVVM::ObservableData<bool>* {
    auto* videos = ::Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
    return videos != nullptr ? &videos->Ready : nullptr;
  });
}

std::string ModelUpgradeTriggerRewarded::Placement() const {
  return ::Core::Utils::Format("Upgrade_{0}_{1}", node ? node->analyticsName : std::string(), Level());
}

// With maxLevel 1 only level 0 qualifies; a locked node, below zero, does not.
void ModelUpgradeTriggerRewarded::OnLevel(const int& level) { CanUpgrade.SetValue(level >= 0 && level < maxLevel); }

void ModelUpgradeTriggerRewarded::OnCreate() {
  AViewModel::OnCreate();
  // Kept apart from node so that OnDestroy removes the listener from the node that received it.
  listened_ = node;
  if (auto* n = listened_.TryGet())
    n->Progress.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerRewarded::OnLevel>(this));
}

void ModelUpgradeTriggerRewarded::OnStart() {
  AViewModel::OnStart();
  ChannelTrigger.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerRewarded::OnSignal>(this));
}

void ModelUpgradeTriggerRewarded::OnDestroy() {
  if (auto* n = listened_.TryGet())
    n->Progress.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerRewarded::OnLevel>(this));
  ChannelTrigger.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerRewarded::OnSignal>(this));
  AViewModel::OnDestroy();
}

void ModelUpgradeTriggerRewarded::OnSignal(const SignalTrigger& signal) {
  switch (signal.State) {
    case TriggerState::Enter:
      if (CanUpgrade.Value() && Level() < maxLevel) {
        UpgradeVisible.SetValue(true);
        Accumulation.SetValue(0.f);
        hapticTimer_ = 0.f;
      }
      break;
    case TriggerState::Stay: Stay(signal); break;
    case TriggerState::Exit:
      Accumulation.SetValue(0.f);
      UpgradeVisible.SetValue(false);
      break;
  }
}

void ModelUpgradeTriggerRewarded::Stay(const SignalTrigger& signal) {
  auto* invoker = signal.Invoker.TryGet();
  if (invoker == nullptr) return;
  // The level is checked again here because it can rise while the invoker is standing in the zone.
  if (!StayedStill(*invoker, activatorPos_) || Level() >= maxLevel || !UpgradeVisible.Value()) return;
  const float dt = engine::Time::DeltaTime();
  hapticTimer_ += dt;
  if (hapticTimer_ > vibrationStep) {
    hapticTimer_ = 0.f;
    ::Core::Haptic::ServiceBrioHaptic::Container().Resolve()->Light();
  }
  // Each frame adds its share of the duration: 0.03 s out of 3 s adds 0.01. Moving pauses the fill
  // without losing it; leaving resets it.
  Accumulation.SetValue(Accumulation.Value() + dt / duration);
  if (Accumulation.Value() < 1.f) return;
  // Reset and hidden before the video is requested, so that later Stay frames cannot ask for a
  // second one; a new Enter is needed.
  Accumulation.SetValue(0.f);
  UpgradeVisible.SetValue(false);

  auto* videos = ::Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
  if (videos == nullptr) return;
  // Built before the show, so the name carries the level the player had when the video was
  // requested.
  const std::string placement = Placement();
  // Shared through a pointer because std::function may be copied, and every copy has to see that
  // the reward was already given.
  auto granted = std::make_shared<bool>(false);
  videos->Show(
      [target = node, limit = maxLevel, granted](const std::string& /*impressionId*/) {
        // The limit is compared with the node's present level, since another purchase may have
        // raised it while the video was playing.
        auto* n = target.TryGet();
        if (*granted || n == nullptr || n->Progress.Value() >= limit) return;
        *granted = true;
        n->Upgrade(true);
      },
      placement);
}

}  // namespace Modules::Progression::UpgradeTrigger
