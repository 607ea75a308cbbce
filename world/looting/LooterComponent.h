#pragma once
// LooterComponent: collects, each frame, the loose items strictly closer than
// lootDistance on the floor plane (one SignalLoot of 1 each; the item flies to
// the looter) and then every pile whose collider holds the looter's position
// (one SignalLoot of its whole amount). Signals go out on the command its
// `property` names on the nearest view model ("ChannelLoot" for the player).

#include "core/mvvm/ABindingCommand.h"
#include "core/services/locator/EntitySet.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/SignalLoot.h"

namespace World::Looting {

class ModelLootable;
class ModelLootableBatch;

class LooterComponent : public Core::MVVM::ABindingCommand<SignalLoot> {
  BRIO_COMPONENT(LooterComponent, Core::MVVM::ABindingCommand<SignalLoot>)

 public:
  float lootDistance = 2.f;
  bool vibrateOnLoot = false;
  BRIO_FIELDS(lootDistance, vibrateOnLoot)

  static Core::DependencyManagement::EntitySet<ModelLootable>& Lootables();
  static Core::DependencyManagement::EntitySet<ModelLootableBatch>& Batches();

  // Emits a SignalLoot on the looter's command (nothing while it has none).
  void Loot(const engine::Ref<LootableDefinition>& definition, int amount);
  // The frame's work, public so that benchmarks can drive it without a frame.
  void Tick();

 protected:
  void OnUpdate() override { Tick(); }
};

}  // namespace World::Looting
