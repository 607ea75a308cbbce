/*
 * Tracks the pile on the source's object and the worker that claims it. Changes that can alter a
 * worker's choice raise shared version counters: one for claims, one for piles gaining or losing
 * their goods. The pile's amount is watched from the first lookup until the source is destroyed.
 */
#include "world/workers/BatchWorkerSource.h"

#include "core/mvvm/Listener.h"
#include "engine/Object.h"
#include "world/workers/ModelStackWorker.h"

namespace World::Workers {

using Core::MVVM::MakeListener;

World::Stacking::ModelStackableBatch* BatchWorkerSource::FindBatch() {
  batch_ = Owner().GetComponent<World::Stacking::ModelStackableBatch>();
  World::Stacking::ModelStackableBatch* pile = batch_.TryGet();
  // Finding the same pile again must not add a second listener.
  if (pile != nullptr && watched_.TryGet() != pile) {
    if (auto* old = watched_.TryGet()) old->Amount.RemoveListener(MakeListener<&BatchWorkerSource::OnAmount>(this));
    watched_ = pile;
    pile->Amount.AddListener(MakeListener<&BatchWorkerSource::OnAmount>(this));  // calls it at once
  }
  return pile;
}

void BatchWorkerSource::OnAmount(const int& amount) {
  // Only crossing zero counts: 3 to 2 changes nothing, while 1 to 0 or 0 to 1 raises the version.
  if ((amount > 0) == hadGoods_) return;
  hadGoods_ = amount > 0;
  ++detail::g_pilesVersion;
}

void BatchWorkerSource::OnDestroy() {
  // Goes through watched_, which names the pile that actually holds the listener.
  if (auto* pile = watched_.TryGet()) pile->Amount.RemoveListener(MakeListener<&BatchWorkerSource::OnAmount>(this));
  watched_.Reset();
  BrioBehaviour::OnDestroy();
}

engine::Vector3 BatchWorkerSource::CollectPoint() {
  World::Stacking::ModelStackableBatch* pile = Batch();
  const engine::Transform* pop = pile != nullptr ? pile->popPoint.TryGet() : nullptr;
  return pop != nullptr ? pop->Position() : Tf().Position();
}

void BatchWorkerSource::Lock(ModelStackWorker* worker) {
  ++detail::g_claimsVersion;
  currentWorker_ = worker != nullptr ? engine::Ref<ModelStackWorker>(worker) : engine::Ref<ModelStackWorker>();
}

}  // namespace World::Workers
