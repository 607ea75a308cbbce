/*
 * Puts items into piles on three signals: a progression level, a scene prewarm and a key release.
 * The level path measures against its own running count of spawns, while the prewarm path measures
 * against the pile's current Amount, so items already there count towards its target.
 */
#include "world/stacking/StackableBatchComponents.h"

#include <algorithm>
#include <cmath>

#include "core/mvvm/Listener.h"
#include "engine/Random.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;

void ComponentStackableSpawner::OnCreate() {
  channelInitialAmount.NodeLevel().AddListener(MakeListener<&ComponentStackableSpawner::OnLevel>(this));
}

void ComponentStackableSpawner::OnDestroy() {
  if (channelInitialAmount.node)
    channelInitialAmount.NodeLevel().RemoveListener(MakeListener<&ComponentStackableSpawner::OnLevel>(this));
}

void ComponentStackableSpawner::OnLevel(const int&) {
  ModelStackableBatch& pile = *batch;
  const int amount = channelInitialAmount.Level();
  pile.Capacity.SetValue(amount);
  while (spawned_ < amount) {
    // Counted before the call, so an OnLevel raised from within Spawn would not add this item
    // again.
    ++spawned_;
    pile.Spawn(*pile.anchor);
  }
}

void ComponentStackableBatchPrewarm::OnEnable() {
  auto* manager = Core::Services::ServiceSceneManager::Container().Resolve(true);
  if (manager == nullptr) return;
  manager_ = engine::Ref<Core::Services::ServiceSceneManager>(manager);
  manager->Prewarm.AddListener(MakeListener<&ComponentStackableBatchPrewarm::OnPrewarm>(this));
}

void ComponentStackableBatchPrewarm::OnDisable() {
  // The manager may be destroyed before this component is disabled; there is then no listener list
  // left to leave.
  if (auto* manager = manager_.TryGet())
    manager->Prewarm.RemoveListener(MakeListener<&ComponentStackableBatchPrewarm::OnPrewarm>(this));
  manager_ = {};
}

void ComponentStackableBatchPrewarm::OnPrewarm() {
  auto pile = VM();
  if (!pile) return;
  const int capacity = pile->Capacity.Value();
  int target = 0;
  if (capacity > 0) {
    // With percent 0.5 and capacity 5, floor(2.5) gives low = 2 and the draw is 2, 3 or 4. The
    // clamp turns a negative percent into 0.
    const int low = std::clamp(static_cast<int>(std::floor(percent * static_cast<float>(capacity))), 0, capacity);
    // The upper bound is excluded; a percent of 1 or more asks for a full pile.
    target = low < capacity ? engine::Random::Range(low, capacity) : capacity;
  }
  while (pile->Amount.Value() < target) pile->Spawn(GetTransform());
}

void ComponentStackableBatchAppendOnKey::OnUpdate() {
  if (!engine::Input::KeyReleasedThisFrame(key)) return;
  if (auto pile = VM()) pile->Spawn(GetTransform());
}

}  // namespace World::Stacking
