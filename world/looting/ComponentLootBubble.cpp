/*
 * Counts collected loot up in a bubble on the looter: OnLoot starts a delayed task, the task calls
 * Add, and Tick moves VisualAmount toward Amount and publishes label and visibility. Amount and
 * VisualAmount are both reset when TimerValue runs out, so the next count starts from 0.
 */
#include "world/looting/ComponentLootBubble.h"

#include <cmath>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace World::Looting {

namespace {

engine::Task<> WaitAndAdd(engine::Ref<ComponentLootBubble> self, engine::Ref<LootableDefinition> kind, int amount,
                          engine::CancelToken token) {
  auto wait = engine::Delay(ComponentLootBubble::kAddDelay, engine::TimeKind::Scaled, token);
  co_await wait;
  // The reference is tried again after the wait, since the bubble may have been destroyed
  // meanwhile.
  if (ComponentLootBubble* bubble = self.TryGet()) bubble->Add(SignalLoot(kind, amount));
}

}  // namespace

void ComponentLootBubble::OnCreate() {
  ComponentBehaviour::OnCreate();
  looter_ = VM();
  if (ILooter* looter = looter_.TryGet())
    looter->ChannelLoot.AddListener(Core::MVVM::MakeListener<&ComponentLootBubble::OnLoot>(this));
  else
    engine::Console::LogWarning("A loot bubble has no looter above it", this);
}

void ComponentLootBubble::OnDestroy() {
  if (ILooter* looter = looter_.TryGet())
    looter->ChannelLoot.RemoveListener(Core::MVVM::MakeListener<&ComponentLootBubble::OnLoot>(this));
  ComponentBehaviour::OnDestroy();
}

void ComponentLootBubble::OnLoot(const SignalLoot& signal) {
  engine::Spawn(WaitAndAdd(engine::Ref<ComponentLootBubble>(this), signal.Definition, signal.Amount,
                           engine::World::Get().OwnerToken(this)));
}

void ComponentLootBubble::Add(const SignalLoot& signal) {
  Amount += static_cast<float>(signal.Amount);
  if (const LootableDefinition* kind = signal.Definition.TryGet()) IconLabel = kind->RichTextIcon();
}

float ComponentLootBubble::Timeout() {
  try {
    return timeout.Value();
  } catch (const std::exception& e) {
    if (!warnedTimeout_) engine::Console::LogWarning(std::string("Loot bubble timeout: ") + e.what(), this);
    warnedTimeout_ = true;
    return timeout.fallbackValue;
  }
}

void ComponentLootBubble::Tick(float deltaTime) {
  ILooter* looter = looter_.TryGet();
  if (Amount > VisualAmount) {
    // Restarted on each frame of counting, so the hold is measured from the frame in which the
    // shown value reaches the total.
    TimerValue = Timeout();
    // From 0 toward 100 at deltaTime 0.02 the lerp gives 2 and the extra step makes it 3; near the
    // end that step closes a gap the lerp alone would only keep shrinking.
    VisualAmount = engine::Scalars::MoveTowards(
        engine::Scalars::Lerp(VisualAmount, Amount, engine::Scalars::Clamp01(deltaTime)), Amount, 1.f);
    if (looter != nullptr) {
      looter->LootBubbleVisible.SetValue(true);
      const auto shown = static_cast<long long>(engine::Scalars::RoundHalfToEven(VisualAmount));
      looter->LootBubbleLabel.SetValue(std::to_string(shown) + IconLabel);
    }
  }
  TimerValue -= deltaTime;
  if (TimerValue <= 0.f) {
    VisualAmount = 0.f;
    Amount = 0.f;
    if (looter != nullptr) looter->LootBubbleVisible.SetValue(false);
  }
}

void ComponentLootBubble::OnUpdate() { Tick(engine::Time::DeltaTime()); }

}  // namespace World::Looting
