#pragma once
// The quest arrows: whatever IQuestArrowSystem the scene registers points the
// player (the ArrowAnchor) at the current quest's targets. The queue calls Add
// or Remove every frame, so both return at once when nothing changes.
//
//   ServiceQuestArrowLine  one pooled line per target, drawn in the per-frame
//        pass from near the anchor to near the target raised by 3, both ends at
//        height vOffset. A missing anchor is a fatal error there.
//   ServiceQuestArrowMesh  one pooled arrow per target, moved after each frame:
//        above a target in view it bobs and spins; for one out of view it
//        hovers near the anchor, pointing at it. No anchor: the frame is
//        skipped; no camera service: every target counts as in view.
// Targets are kept through Ref: a destroyed one is dropped (its instance back
// to the pool) by the next walk, one per frame, and that walk stops there.
// Both systems register as the single IQuestArrowSystem when created (the last
// one wins) and leave when destroyed.

#include <span>
#include <utility>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"

namespace Modules::Quests {

using ArrowTargets = std::span<const engine::Ref<engine::Transform>>;

class IQuestArrowSystem {
 public:
  virtual ~IQuestArrowSystem() = default;
  virtual void Add(ArrowTargets targets) = 0;
  virtual void Remove(ArrowTargets targets) = 0;
};

class ArrowAnchor : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ArrowAnchor, ::Core::MVVM::BrioBehaviour)

 public:
  static ::Core::DependencyManagement::SingleContainer<ArrowAnchor>& Container();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

// Shared by both systems: the registration and the target map.
template <class TInstance>
class QuestArrowSystemBase : public ::Core::MVVM::BrioBehaviour, public IQuestArrowSystem {
 public:
  struct Entry {
    engine::Ref<engine::Transform> target;
    engine::Ref<TInstance> instance;
  };

  void Add(ArrowTargets targets) override {
    for (const auto& t : targets) AddTarget(t);
  }
  void Remove(ArrowTargets targets) override {
    for (const auto& t : targets) RemoveTarget(t);
  }
  void AddTarget(const engine::Ref<engine::Transform>& target);
  void RemoveTarget(const engine::Ref<engine::Transform>& target);

  const std::vector<Entry>& Shown() const { return _data; }
  // The instance shown for a target, or none.
  TInstance* InstanceFor(const engine::Ref<engine::Transform>& target) const;

 protected:
  virtual TInstance* Prefab() const = 0;
  virtual void Prepare(TInstance& /*instance*/) {}
  // Drops the first target whose object is gone; true when one was.
  bool DropDestroyed();
  void Register();
  void Unregister();

  std::vector<Entry> _data;
};

class ServiceQuestArrowLine : public QuestArrowSystemBase<engine::LineRenderer> {
  BRIO_COMPONENT(ServiceQuestArrowLine, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kRaise = 3.f;
  static constexpr float kInset = 1.f;

  engine::Ref<engine::LineRenderer> arrowPrefab;
  float vOffset = 1.f;
  BRIO_FIELDS(arrowPrefab, vOffset)

  // Points 0 and 1 of the line from the anchor towards a target.
  static std::pair<engine::Vector3, engine::Vector3> LinePoints(const engine::Vector3& anchor,
                                                                const engine::Vector3& target, float height);
  void Tick();

 protected:
  engine::LineRenderer* Prefab() const override { return arrowPrefab.TryGet(); }
  void Prepare(engine::LineRenderer& line) override;
  void OnCreate() override { BrioBehaviour::OnCreate(); Register(); }
  void OnDestroy() override { Unregister(); BrioBehaviour::OnDestroy(); }
  void OnUpdate() override { Tick(); }
};

class ServiceQuestArrowMesh : public QuestArrowSystemBase<engine::Transform> {
  BRIO_COMPONENT(ServiceQuestArrowMesh, ::Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<engine::Transform> arrowPrefab;
  float lerpForce = 10.f;
  float turnSpeed = 1.f;
  float verticalTurningOffset = 3.f;
  float verticalPointerOffset = 1.f;
  float pointerDistance = 3.f;
  float pulseFrequency = 1.f;
  float pulseAmplitude = 1.f;
  BRIO_FIELDS(arrowPrefab, lerpForce, turnSpeed, verticalTurningOffset, verticalPointerOffset, pointerDistance,
              pulseFrequency, pulseAmplitude)

  // Where an arrow heads and how it wants to turn this frame.
  struct Goal {
    engine::Vector3 position;
    engine::Quaternion rotation;
  };
  Goal HiddenGoal(const engine::Vector3& anchor, const engine::Vector3& target, float time) const;
  Goal VisibleGoal(const engine::Vector3& target, float time) const;
  void Tick();

 protected:
  engine::Transform* Prefab() const override { return arrowPrefab.TryGet(); }
  void OnCreate() override { BrioBehaviour::OnCreate(); Register(); }
  void OnDestroy() override { Unregister(); BrioBehaviour::OnDestroy(); }
  void OnLateUpdate() override { Tick(); }
};

}  // namespace Modules::Quests
