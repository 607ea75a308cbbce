/*
 * Keeps one pooled instance for each quest target and places it every frame relative to the
 * ArrowAnchor. The shared base owns the list of target and instance pairs: AddTarget spawns,
 * RemoveTarget gives back to the pool, and DropDestroyed clears targets that have died.
 * ServiceQuestArrowLine stretches a level line from the anchor to the target, while
 * ServiceQuestArrowMesh eases an arrow towards a goal that depends on whether the camera sees the
 * target.
 */
#include "meta/quests/QuestArrows.h"

#include <algorithm>
#include <cmath>

#include "core/pooling/PrefabPool.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/TransformExtensions.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "world/camera/ServiceCamera.h"

namespace Modules::Quests {

using ::Core::DependencyManagement::BrioLocator;

::Core::DependencyManagement::SingleContainer<ArrowAnchor>& ArrowAnchor::Container() {
  return BrioLocator::Single<ArrowAnchor>();
}

void ArrowAnchor::OnCreate() {
  BrioBehaviour::OnCreate();
  // Both Tick methods find the anchor through this container.
  Container().Attach(this);
}

void ArrowAnchor::OnDestroy() {
  Container().Detach(this);
  BrioBehaviour::OnDestroy();
}

template <class TInstance>
void QuestArrowSystemBase<TInstance>::Register() {
  BrioLocator::Single<IQuestArrowSystem>().Attach(this);
}

template <class TInstance>
void QuestArrowSystemBase<TInstance>::Unregister() {
  BrioLocator::Single<IQuestArrowSystem>().Detach(this);
  // A system destroyed on its own gives its instances back; when the whole
  // scene goes, the instances and the pool's holder go with it.
  TInstance* prefab = Prefab();
  for (auto& e : _data) {
    TInstance* instance = e.instance.TryGet();
    if (prefab == nullptr || instance == nullptr || instance->IsPendingDestroy() || instance->Owner().IsPendingDestroy())
      continue;
    // The parent is checked too, because an instance may not be marked yet while the holder above
    // it is already going.
    const engine::Object* holder = instance->Owner().Parent();
    if (holder == nullptr || holder->IsPendingDestroy()) continue;
    ::Core::Pooling::PrefabPool<TInstance>::Instance(prefab).Remove(e.instance);
  }
  // Also drops the entries skipped above, whose instances were not given back.
  _data.clear();
}

template <class TInstance>
TInstance* QuestArrowSystemBase<TInstance>::InstanceFor(const engine::Ref<engine::Transform>& target) const {
  // Null can mean either that the target has no entry or that its instance has been destroyed.
  for (const auto& e : _data)
    if (e.target == target) return e.instance.TryGet();
  return nullptr;
}

template <class TInstance>
void QuestArrowSystemBase<TInstance>::AddTarget(const engine::Ref<engine::Transform>& target) {
  // Dead targets and those already listed are ignored, so repeated calls do not spawn a second
  // instance.
  if (target.TryGet() == nullptr) return;
  for (const auto& e : _data)
    if (e.target == target) return;
  TInstance* prefab = Prefab();
  if (prefab == nullptr) return;
  TInstance* instance = ::Core::Pooling::PrefabPool<TInstance>::Instance(prefab).Spawn();
  // Set on every spawn, so a scale left from earlier use of a pooled instance does not carry over.
  instance->Owner().Tf().SetLocalScale(engine::Vector3(1.f));
  Prepare(*instance);
  _data.push_back({target, engine::Ref<TInstance>(instance)});
}

template <class TInstance>
void QuestArrowSystemBase<TInstance>::RemoveTarget(const engine::Ref<engine::Transform>& target) {
  auto it = std::find_if(_data.begin(), _data.end(), [&](const Entry& e) { return e.target == target; });
  if (it == _data.end()) return;
  // Copied out first, because the erase invalidates the iterator. The entry goes even when there
  // is no prefab to return the instance through.
  const engine::Ref<TInstance> instance = it->instance;
  _data.erase(it);
  if (TInstance* prefab = Prefab()) ::Core::Pooling::PrefabPool<TInstance>::Instance(prefab).Remove(instance);
}

// Removes at most one dead target per call and reports it. It has to stop there, since
// RemoveTarget erases from the vector being looped over. Both Tick methods skip the rest of their
// frame on true, so two dead targets take two frames to clear.
template <class TInstance>
bool QuestArrowSystemBase<TInstance>::DropDestroyed() {
  for (const auto& e : _data)
    if (e.target.TryGet() == nullptr) {
      // Passed as a copy, because a reference into the entry would not survive the erase.
      RemoveTarget(engine::Ref<engine::Transform>(e.target));
      return true;
    }
  return false;
}

// The template bodies live in this source file, so other files can link only against the instance
// types listed here.
template class QuestArrowSystemBase<engine::LineRenderer>;
template class QuestArrowSystemBase<engine::Transform>;

namespace {

// p moved d towards q, or q itself when q lies within d of p.
engine::Vector3 Towards(const engine::Vector3& p, const engine::Vector3& q, float d) {
  const float distance = engine::Vectors::Distance(p, q);
  // Stops at q instead of overshooting, and for a d of 0 or more also avoids dividing by zero when
  // the points coincide. From x 0 towards x 10 with d 2 the result is x 2.
  if (distance <= d) return q;
  return p + (q - p) * (d / distance);
}

}  // namespace

void ServiceQuestArrowLine::Prepare(engine::LineRenderer& line) {
  // Tick writes world positions into points 0 and 1, so the line needs world space and exactly
  // these two points.
  line.SetUseWorldSpace(true);
  line.SetPositionCount(2);
}

// The ends are pulled in along the slanted line between the anchor and the raised target, and only
// then flattened to one height. The vertical difference therefore still affects how far they move
// in horizontally.
std::pair<engine::Vector3, engine::Vector3> ServiceQuestArrowLine::LinePoints(const engine::Vector3& anchor,
                                                                            const engine::Vector3& target,
                                                                            float height) {
  const engine::Vector3 raised = target + engine::Vector3(0.f, kRaise, 0.f);
  engine::Vector3 start = Towards(anchor, raised, kInset);
  engine::Vector3 end = Towards(raised, anchor, kInset);
  start.y = height;
  end.y = height;
  return {start, end};
}

void ServiceQuestArrowLine::Tick() {
  if (_data.empty()) return;
  const engine::Vector3 anchor = ArrowAnchor::Container().Resolve()->Tf().Position();
  // Must come before the loop, which uses the target's pointer without a check.
  if (DropDestroyed()) return;
  for (const auto& e : _data) {
    auto* line = e.instance.TryGet();
    if (line == nullptr) continue;
    const auto [start, end] = LinePoints(anchor, e.target.TryGet()->Position(), vOffset);
    line->SetPosition(0, start);
    line->SetPosition(1, end);
  }
}

// Places the arrow near the anchor, pointing at the target. Its distance swings around
// pointerDistance: with 3 and an amplitude of 0.5 it runs from 2.5 to 3.5, but Towards stops it at
// the target.
ServiceQuestArrowMesh::Goal ServiceQuestArrowMesh::HiddenGoal(const engine::Vector3& anchor,
                                                              const engine::Vector3& target, float time) const {
  const float pulse = std::sin(time * pulseFrequency);
  const float r = pulseAmplitude * pulse + pointerDistance;
  engine::Vector3 goal = Towards(anchor, target, r);
  goal.y = verticalPointerOffset;
  return {goal, engine::Rotations::LookRotation(target - anchor, engine::Vectors::Up)};
}

// Hovers over the target's x and z at a height that does not depend on the target's own. The arrow
// looks straight down, and turning the horizontal up vector by theta makes it spin about the
// vertical axis.
ServiceQuestArrowMesh::Goal ServiceQuestArrowMesh::VisibleGoal(const engine::Vector3& target, float time) const {
  const float pulse = std::sin(time * pulseFrequency);
  const float theta = time * turnSpeed;
  const engine::Vector3 goal(target.x, verticalTurningOffset + pulseAmplitude * pulse, target.z);
  return {goal, engine::Rotations::LookRotation(engine::Vectors::Down, engine::Vector3(std::sin(theta), 0.f, std::cos(theta)))};
}

void ServiceQuestArrowMesh::Tick() {
  if (_data.empty()) return;
  auto* anchor = ArrowAnchor::Container().Resolve(true);
  if (anchor == nullptr) return;
  if (DropDestroyed()) return;
  auto* camera = ::World::Camera::ServiceCamera::Container().Resolve(true);
  const engine::Vector3 a = anchor->Tf().Position();
  const float time = engine::Time::GameTime();
  // The share of the remaining way covered this frame: 0.02 seconds with a lerpForce of 5 gives a
  // tenth. The clamp makes a long frame land on the goal instead of passing it.
  const float s = engine::Scalars::Clamp01(engine::Time::DeltaTime() * lerpForce);
  for (const auto& e : _data) {
    auto* arrow = e.instance.TryGet();
    if (arrow == nullptr) continue;
    const engine::Vector3 t = e.target.TryGet()->Position();
    // Without a camera service every target counts as visible.
    const bool hidden = camera != nullptr && camera->CantSee(t);
    const Goal goal = hidden ? HiddenGoal(a, t, time) : VisibleGoal(t, time);
    arrow->SetPosition(engine::Vectors::Lerp(arrow->Position(), goal.position, s));
    ::Core::Utils::TransformExtensions::LerpRotation(*arrow, goal.rotation, s);
  }
}

}  // namespace Modules::Quests
