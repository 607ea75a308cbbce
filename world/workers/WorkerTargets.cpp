/*
 * Ties worker targets to the pile or bin on their own object, answering where to unload, which
 * kind is taken and how much room is left. FindBatch hangs OnCount on the pile's amount and
 * capacity, so the watch starts with the first lookup, not on enabling. OnCount then reports
 * through g_pilesVersion when room appears or runs out.
 */
#include "world/workers/WorkerTargets.h"

#include "core/mvvm/Listener.h"
#include "engine/Object.h"

namespace World::Workers {

using Core::MVVM::MakeListener;
using World::Stacking::ModelStackableBatch;

ModelStackableBatch* BatchWorkerTarget::FindBatch() const {
  batch_ = Owner().GetComponent<ModelStackableBatch>();
  ModelStackableBatch* pile = batch_.TryGet();
  if (pile != nullptr && watched_.TryGet() != pile) {
    auto* self = const_cast<BatchWorkerTarget*>(this);  // the watch is no part of the target's state
    if (auto* old = watched_.TryGet()) {
      old->Amount.RemoveListener(MakeListener<&BatchWorkerTarget::OnCount>(self));
      old->Capacity.RemoveListener(MakeListener<&BatchWorkerTarget::OnCount>(self));
    }
    // Set before the listeners are added, because OnCount runs during AddListener and reads the
    // pile from here.
    watched_ = pile;
    pile->Amount.AddListener(MakeListener<&BatchWorkerTarget::OnCount>(self));  // calls it at once
    pile->Capacity.AddListener(MakeListener<&BatchWorkerTarget::OnCount>(self));
  }
  return pile;
}

// Going from 5 free slots to 4 leaves the counter alone; going from 1 to 0 raises it, so the next
// keyed pass works its answers out again.
void BatchWorkerTarget::OnCount(const int&) {
  const ModelStackableBatch* pile = watched_.TryGet();
  const bool room = pile != nullptr && pile->FreeSlots() > 0;
  if (room == hadRoom_) return;
  hadRoom_ = room;
  ++detail::g_pilesVersion;
}

void BatchWorkerTarget::OnDestroy() {
  // The pile may outlive this target, so both listeners come off before the base class is torn
  // down.
  if (auto* pile = watched_.TryGet()) {
    pile->Amount.RemoveListener(MakeListener<&BatchWorkerTarget::OnCount>(this));
    pile->Capacity.RemoveListener(MakeListener<&BatchWorkerTarget::OnCount>(this));
  }
  watched_.Reset();
  BrioBehaviour::OnDestroy();
}

engine::Vector3 BatchWorkerTarget::UnstackPoint() const {
  ModelStackableBatch* pile = Batch();
  const engine::Transform* push = pile != nullptr ? pile->pushPoint.TryGet() : nullptr;
  return push != nullptr ? push->Position() : GetTransform().Position();
}

World::Stacking::StackableDefinition* BatchWorkerTarget::RequiredStackable() const {
  ModelStackableBatch* pile = Batch();
  return pile != nullptr ? pile->definition.TryGet() : nullptr;
}

// Without a pile there is no room.
int BatchWorkerTarget::FreeSlots() const {
  ModelStackableBatch* pile = Batch();
  return pile != nullptr ? pile->FreeSlots() : 0;
}

engine::Vector3 RecyclerWorkerTarget::UnstackPoint() const {
  const auto* bin = Owner().GetComponent<World::Stacking::ModelStackableRecycler>();
  const engine::Transform* point = bin != nullptr ? bin->unstackPoint.TryGet() : nullptr;
  return point != nullptr ? point->Position() : GetTransform().Position();
}

}  // namespace World::Workers
