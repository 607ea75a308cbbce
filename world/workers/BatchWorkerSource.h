#pragma once
// BatchWorkerSource: marks a pile that hired workers may load from, through the
// pile's give area. At most one worker claims it at a time; a claim by a worker
// that no longer lives counts as none, so a source is never blocked for good.

#include <cstdint>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/workers/WorkerVersions.h"

namespace World::Workers {

class ModelStackWorker;

class BatchWorkerSource : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(BatchWorkerSource, Core::MVVM::BrioBehaviour)

 public:
  float priority = 0.f;
  BRIO_FIELDS(priority)

  // The enabled sources.
  static Core::DependencyManagement::EntitySet<BatchWorkerSource>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<BatchWorkerSource>();
  }
  // Changes whenever a source joins or leaves the set; never 0.
  static std::uint64_t SetVersion() { return setVersion_; }

  // The worker that claimed it; none when free.
  ModelStackWorker* CurrentWorker() const { return currentWorker_.TryGet(); }
  // The pile on the same object (cached); none without one.
  // Inline: every choice asks every source.
  World::Stacking::ModelStackableBatch* Batch() {
    if (auto* pile = batch_.TryGet()) return pile;
    return FindBatch();
  }
  // The pile's pop point; the source's own position without one.
  engine::Vector3 CollectPoint();

  void Lock(ModelStackWorker* worker);
  void Release() {
    ++detail::g_claimsVersion;
    currentWorker_.Reset();
  }

 protected:
  void OnEnable() override {
    ++setVersion_;
    Set().Add(this);
  }
  void OnDisable() override {
    ++setVersion_;
    Set().Remove(this);
  }
  void OnDestroy() override;

 private:
  World::Stacking::ModelStackableBatch* FindBatch();
  // The pile's amount changed: one that gets goods again must be listed again.
  void OnAmount(const int& amount);

  engine::Ref<ModelStackWorker> currentWorker_;
  engine::Ref<World::Stacking::ModelStackableBatch> batch_;
  engine::Ref<World::Stacking::ModelStackableBatch> watched_;  // the pile OnAmount listens to
  bool hadGoods_ = false;
  static inline std::uint64_t setVersion_ = 1;  // main thread only
};

}  // namespace World::Workers
