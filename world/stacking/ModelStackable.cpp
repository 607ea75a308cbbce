/*
 * Takes goods items out of a pool, moves them along short tweened arcs and hands them back.
 * StackableDefinition::Spawn gives an item its kind and a neutral pose through Build, after which
 * one of the Init overloads places it. Both ways back, at once or at the end of a removal flight,
 * lead through ModelStackable::Remove to the definition's Remove, where poolUse_ is advanced.
 * Flight callbacks capture that number with a Ref and check both before touching the item.
 */
#include "world/stacking/ModelStackable.h"

#include "core/pooling/PoolingExt.h"
#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Stacking {

using Core::Tween::EZ;
using Core::Tween::EZData;
using Core::Utils::Helper;
using engine::Vector3;

ModelStackable* StackableDefinition::Spawn() {
  ModelStackable* item = Core::Pooling::PoolingExt::SpawnPoolable(template_.Get());
  item->Build(this);
  return item;
}

void StackableDefinition::Remove(ModelStackable* instance) {
  if (instance == nullptr) {
    engine::Console::LogWarning("Trying to pool null object. Ignoring.");
    return;
  }
  // Only an item actually handed back counts as a new use.
  const bool wasOut = instance->Owner().ActiveSelf();
  Core::Pooling::PoolingExt::RemovePoolable(template_.Get(), instance);
  // Counts the change from active to inactive. A second Remove on an item already in the pool
  // finds it inactive and adds nothing, so a use of 4 becomes 5 once, not 6.
  if (wasOut && !instance->Owner().ActiveSelf()) ++instance->poolUse_;
}

float ModelStackable::Weight() const {
  const StackableDefinition* d = Definition.TryGet();
  return d != nullptr ? d->weight : 0.f;
}

Core::Haptic::ServiceBrioHaptic* ModelStackable::BrioHaptic() {
  return Core::Haptic::ServiceBrioHaptic::Container().Resolve(true);
}

void ModelStackable::Build(StackableDefinition* definition) {
  Definition = engine::Ref<StackableDefinition>(definition);
  auto& tf = Tf();
  // A removal flight ends at half scale and a push flight turns the item to its pile, so a reused
  // item would keep both without this reset.
  tf.SetLocalScale(Vector3(1.f));
  tf.SetRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
  Visible.SetValue(true);
}

void ModelStackable::Init(const engine::Transform& spawnPoint) {
  Tf().SetPositionAndRotation(spawnPoint.Position(), spawnPoint.Rotation());
}

void ModelStackable::Init(const Vector3& source, const Vector3& destination) {
  Tf().SetLocalPosition(source);
  engine::Ref<ModelStackable> self(this);
  const std::uint32_t use = poolUse_;
  EZ::Spawn()->Tween(kSpawnFlightSeconds, [self, use, source, destination](const EZData& d) {
    ModelStackable* item = self.TryGet();
    if (item == nullptr || !item->SameUse(use)) return;
    auto& tf = item->Tf();
    tf.SetLocalPosition(Helper::LerpParabolic(source, destination, d.Linear, kSpawnArcHeight));
    tf.SetLocalScale(Vector3(1.f) * d.BackOut());
  });
}

void ModelStackable::TweenRemove(const Vector3& target, bool vibrate) {
  const Vector3 from = Tf().LocalPosition();
  engine::Ref<ModelStackable> self(this);
  const std::uint32_t use = poolUse_;
  EZ::Spawn()
      ->Tween([self, use, from, target](const EZData& d) {
        ModelStackable* item = self.TryGet();
        if (item == nullptr || !item->SameUse(use)) return;
        auto& tf = item->Tf();
        // The eased value runs from 0 to 1, so the scale ends at 1 - 0.5 = 0.5.
        tf.SetLocalScale(Vector3(1.f) * (1.f - 0.5f * d.BackIn()));
        tf.SetLocalPosition(Helper::LerpParabolic(from, target, d.QuadIn(), kRemoveArcHeight));
      })
      .Call([self, use, vibrate] {
        ModelStackable* item = self.TryGet();
        // Someone else pooled it meanwhile: it is no longer this flight's to return.
        if (item == nullptr || !item->SameUse(use)) return;
        if (vibrate)
          if (auto* haptic = BrioHaptic()) haptic->Light();
        item->Remove();
      });
}

void ModelStackable::Remove() {
  // The pool calls need the kind's template, so an item without a kind stays where it is.
  StackableDefinition* d = Definition.TryGet();
  if (d == nullptr) {
    engine::Console::LogWarning("A goods item without a kind cannot go back to a pool", this);
    return;
  }
  d->Remove(this);
}

}  // namespace World::Stacking
