/*
 * Runs the life of pooled currency items. SpawnInactive takes one from the template's pool and
 * resets it, Spawn drops it into the world, Remove and Animate fly it to a target, and
 * ReturnToPool ends its use. Set() holds the items open to pickup, so an item leaves it before
 * flying off.
 */
#include "world/looting/LootableDefinition.h"

#include <algorithm>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "world/looting/LootEntry.h"
#include "world/looting/ModelLootable.h"

namespace World::Looting {

Core::DependencyManagement::EntitySet<ModelLootable>& LootableDefinition::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelLootable>();
}

Core::Haptic::ServiceBrioHaptic* LootableDefinition::BrioHaptic() {
  return Core::Haptic::ServiceBrioHaptic::Container().Resolve(true);
}

ModelLootable* LootableDefinition::SpawnInactive() {
  ModelLootable* item = Core::Pooling::PoolingExt::SpawnPoolable(template_.Get());
  item->Init(this);
  return item;
}

void LootableDefinition::Spawn(const engine::Vector3& posFrom, const engine::Vector3& posTo) {
  ModelLootable* item = SpawnInactive();
  item->FlyDrop(posFrom, posTo);
}

void LootableDefinition::Remove(ModelLootable* item, const engine::Ref<engine::Transform>& target, bool vibrate) {
  if (item == nullptr || item->IsPendingDestroy() || item->Owner().IsPendingDestroy()) return;
  // Taken out before the flight starts, or the looter's next tick could collect the same item
  // again.
  Set().Remove(item);
  Animate(item, item->Tf(), target, vibrate);
}

void LootableDefinition::Animate(ModelLootable* item, const engine::Transform& from,
                                 const engine::Ref<engine::Transform>& to, bool vibrate) {
  if (item == nullptr) return;
  item->FlyAway(from, to, vibrate);
}

void LootableDefinition::Animate(int amount, const engine::Transform& src, const engine::Ref<engine::Transform>& dest,
                                 bool vibrate) {
  // An amount of 120 gives 50 items; zero or a negative amount gives a count that never enters the
  // loop.
  const int count = std::min(amount, kMaxAnimated);
  for (int i = 0; i < count; ++i) {
    ModelLootable* item = SpawnInactive();
    // Must come between SpawnInactive, whose Init sets unit scale, and Animate, whose flight reads
    // the current scale as its starting one.
    item->Tf().SetLocalScale(engine::Vector3(kAnimateStartScale));
    Animate(item, src, dest, vibrate);
  }
}

void LootableDefinition::ReturnToPool(ModelLootable* item) {
  if (item == nullptr) return;
  // Stopped first, so no remaining flight step moves the item once it is in the pool.
  item->StopFlight();
  Set().Remove(item);
  // Remembered so that poolUse_ goes up only when this call switched the item off; returning an
  // inactive item again does not count as another use.
  const bool wasOut = item->Owner().ActiveSelf();
  Core::Pooling::PoolingExt::RemovePoolable(template_.Get(), item);
  if (wasOut && !item->Owner().ActiveSelf()) ++item->poolUse_;
}

void LootEntry::Animate(const engine::Transform& from, const engine::Ref<engine::Transform>& to) const {
  LootableDefinition* kind = type.TryGet();
  if (kind == nullptr) {
    engine::Console::LogWarning("A loot entry without a currency has nothing to show");
    return;
  }
  kind->Animate(amount, from, to, false);
}

}  // namespace World::Looting
