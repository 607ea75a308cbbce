#pragma once
// ComponentLootBubble: the bubble over the looter that counts what it
// collected. Each SignalLoot adds its raw amount 0.8 s of game time later.
// Each frame, while the shown value is below the total, it closes the
// frame-time fraction of the gap and then at least one more unit (never past
// the total), shows round-half-to-even of it plus the kind's sprite tag, and
// holds the bubble for `timeout` seconds; once that runs out the bubble hides
// and both values go back to 0. Money collected meanwhile adds to the total.
// A keyed timeout read without a remote configuration uses its fallback
// (warned once).

#include <string>

#include "core/mvvm/ComponentBehaviour.h"
#include "core/remote/RemoteConfigValueProvider.h"
#include "engine/Ref.h"
#include "world/looting/ILooter.h"
#include "world/looting/SignalLoot.h"

namespace World::Looting {

class ComponentLootBubble : public Core::MVVM::ComponentBehaviour<ILooter> {
  BRIO_COMPONENT(ComponentLootBubble, Core::MVVM::ComponentBehaviour<ILooter>)

 public:
  static constexpr float kAddDelay = 0.8f;

  Core::RemoteConfig::ValueProvider::RemoteConfigValueFloat timeout{"", 2.f};
  BRIO_FIELDS(timeout)

  float TimerValue = 0.f;
  float Amount = 0.f;
  std::string IconLabel;
  float VisualAmount = 0.f;

  // Called 0.8 s after a signal.
  void Add(const SignalLoot& signal);
  // The frame's work.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  void OnLoot(const SignalLoot& signal);
  float Timeout();

  engine::Ref<ILooter> looter_;
  bool warnedTimeout_ = false;
};

}  // namespace World::Looting
