/*
 * Hires workers up to the progress of the building's node and steps them each tick. The upgrade
 * feedback calls Hire, which takes workers from the template's pool, initialises them and appends
 * them to _current. Tick then runs them in hiring order, keeping one worker's exception from
 * reaching the rest.
 */
#include "world/workers/ModelWorkerSpawner.h"

#include <exception>

#include "core/mvvm/Listener.h"
#include "core/pooling/PrefabPool.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Workers {

using Core::MVVM::MakeListener;

ModelWorkerSpawner::ModelWorkerSpawner() { BRIO_EXPOSE(AmountUpgradedFeedback); }

void ModelWorkerSpawner::OnCreate() {
  ProgressionBuilding::OnCreate();
  AmountUpgradedFeedback.AddListener(MakeListener<&ModelWorkerSpawner::Hire>(this));
  // Only logged here; Hire repeats the test and returns without spawning.
  if (!template_ || !node)
    engine::Console::LogError("ModelWorkerSpawner " + Owner().Path() + " needs a worker template and a node; it hires nobody.",
                              this);
  if (!recyclePoint)
    engine::Console::LogError("ModelWorkerSpawner " + Owner().Path() + " has no recycle point; idle loads stay put.",
                              this);
}

void ModelWorkerSpawner::OnDestroy() {
  AmountUpgradedFeedback.RemoveListener(MakeListener<&ModelWorkerSpawner::Hire>(this));
  ProgressionBuilding::OnDestroy();
}

void ModelWorkerSpawner::Hire() {
  const ModelStackWorker* prototype = template_.TryGet();
  const Core::Progression::ProgressionNode* n = node.TryGet();
  if (prototype == nullptr || n == nullptr) return;
  auto& pool = Core::Pooling::PrefabPool<ModelStackWorker>::Instance(prototype);
  // Tops up the difference: progress 3 with one worker on the list spawns two. A lower progress
  // dismisses nobody.
  while (static_cast<int>(_current.size()) < n->Progress.Value()) {
    ModelStackWorker* worker = pool.Spawn();
    // Initialised before it joins the list, so Tick does not meet a worker whose machine has not
    // started.
    worker->Init(Tf(), chillPoint.TryGet(), recyclePoint.TryGet());
    _current.emplace_back(worker);
  }
}

void ModelWorkerSpawner::Tick() {
  // Lives until Tick returns, so all the steps below run within the same pass.
  detail::WantedPass pass(detail::SharedWanted(), Id());
  // Indexed: a worker's step may hire (a feedback emitted from a listener).
  for (std::size_t i = 0; i < _current.size(); ++i) {
    ModelStackWorker* worker = _current[i].TryGet();
    if (worker == nullptr) continue;
    // One worker's fault must not stop the ones hired after it.
    try {
      worker->TickUpdate();
    } catch (const std::exception& e) {
      engine::Console::LogException(e, worker);
    }
  }
}

}  // namespace World::Workers
