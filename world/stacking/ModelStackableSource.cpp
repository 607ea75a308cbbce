/*
 * Fills a pile with items over time, driven by two progression nodes. The building node decides
 * whether the source is bought and triggers the initial fill, while the channel node's level sets
 * the pile's capacity and the pace. OnCreate checks the references and subscribes to both nodes;
 * OnUpdate then feeds frame time to Tick, which refreshes IsWork and spawns when the timer is due.
 */
#include "world/stacking/ModelStackableSource.h"

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;

ModelStackableSource::ModelStackableSource() {
  BRIO_EXPOSE(IsWork, SourceUpgradeFeedback);
  // Exposed through a getter because the command belongs to the channel's node, which is looked up
  // at the time of asking.
  ExposeGetter<Core::MVVM::ObservableCommand<>>("SourceUpgraded", [this] { return SourceUpgraded(); });
}

Core::MVVM::ObservableCommand<>* ModelStackableSource::SourceUpgraded() {
  Core::Progression::ProgressionNode* n = channel.node.TryGet();
  return n != nullptr ? &n->OnProgress : nullptr;
}

bool ModelStackableSource::Bought() const {
  const Core::Progression::ProgressionNode* n = buildingNode_.TryGet();
  return n != nullptr && n->Progress.Value() > 0;
}

void ModelStackableSource::OnCreate() {
  ProgressionBuilding::OnCreate();
  if (!node || !channel.node || !batch || !batch->definition || !spawnPoint) {
    // Without these every frame would throw; say it once and stay idle.
    engine::Console::LogError("ModelStackableSource " + Owner().Path() +
                                  " needs a node, a channel node, a pile of a kind and a spawn point.",
                              this);
    broken_ = true;
    return;
  }
  // The nodes are remembered so that OnDestroy unsubscribes from the same ones even if the public
  // fields change. After a failed check they stay empty, and there is nothing to remove.
  buildingNode_ = node;
  channelNode_ = channel.node;
  node->Progress.AddListener(MakeListener<&ModelStackableSource::OnBuildingLevel>(this));
  channel.node->Progress.AddListener(MakeListener<&ModelStackableSource::OnChannelLevel>(this));
}

void ModelStackableSource::OnDestroy() {
  if (auto* n = buildingNode_.TryGet())
    n->Progress.RemoveListener(MakeListener<&ModelStackableSource::OnBuildingLevel>(this));
  if (auto* n = channelNode_.TryGet())
    n->Progress.RemoveListener(MakeListener<&ModelStackableSource::OnChannelLevel>(this));
  buildingNode_.Reset();
  channelNode_.Reset();
  ProgressionBuilding::OnDestroy();
}

void ModelStackableSource::OnChannelLevel(const int&) {
  if (ModelStackableBatch* pile = batch.TryGet()) pile->Capacity.SetValue(channel.Level().maxAmount);
}

void ModelStackableSource::OnBuildingLevel(const int& level) {
  if (level <= 0) return;
  ModelStackableBatch* pile = batch.TryGet();
  if (pile == nullptr || !pile->anchor) return;
  while (pile->Amount.Value() < initialCount) pile->Spawn(*pile->anchor);
  // Zeroed so that later level changes do not refill the pile. With initialCount 5 and 2 items
  // present, the loop adds 3. The early returns above leave the count untouched for a later call.
  initialCount = 0;
}

void ModelStackableSource::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelStackableSource::Tick(float deltaTime) {
  if (broken_ || muted_ || !Bought()) return;
  ModelStackableBatch* pile = batch.TryGet();
  const engine::Transform* point = spawnPoint.TryGet();
  if (pile == nullptr || point == nullptr) return;
  const StackableSourceLevel level = channel.Level();
  IsWork.SetValue(pile->Amount.Value() < level.maxAmount);
  if (!IsWork.Value()) return;
  timer_ += deltaTime;
  if (timer_ >= level.cooldown) {
    // Time beyond the cooldown is dropped: with cooldown 1, a timer of 0.95 and a step of 0.1
    // spawn one item and restart from 0, not 0.05.
    timer_ = 0.f;
    pile->Spawn(*point);
  }
}

}  // namespace World::Stacking
