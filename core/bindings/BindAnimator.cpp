/*
 * Feeds the animator's IK passes from state the bindings keep between calls: a weight eased
 * towards its goal, and a gaze point that trails its target. Hearing a value only changes that
 * state; the animator sees it at the next pass.
 */
#include "core/bindings/BindAnimator.h"

#include <algorithm>

#include "engine/EngineMath.h"
#include "engine/Time.h"

namespace Core::MVVM::ViewModels::Animation {

void BindAnimatorIKGoal::OnAnimatorIK(int /*layer*/) {
  engine::Transform* t = target.TryGet();
  if (t == nullptr) return;
  // At a 0.02 s frame the step is 0.1, so five passes take the weight from 0 to 0.5.
  _weight = engine::Scalars::MoveTowards(_weight, _targetWeight, kWeightPerSecond * engine::Time::DeltaTime());
  auto animator = ResolveComponent<engine::Animator>(true);
  animator->SetIKPosition(goal, t->Position());
  animator->SetIKRotation(goal, t->Rotation());
  animator->SetIKPositionWeight(goal, _weight);
  animator->SetIKRotationWeight(goal, _weight);
}

void BindAnimatorIKLook::OnLateUpdate() {
  engine::Transform* t = _lookTarget.TryGet();
  if (t == nullptr) return;
  const float f = std::clamp(engine::Time::DeltaTime(), 0.f, 1.f);
  // The factor's upper limit of 1 makes a very long frame land on the target instead of
  // overshooting it.
  _lookPos += (t->Position() - _lookPos) * f;
}

void BindAnimatorIKLook::OnAnimatorIK(int /*layer*/) {
  if (!_lookTarget) return;
  auto animator = ResolveComponent<engine::Animator>(true);
  animator->SetLookAtPosition(_lookPos);
  animator->SetLookAtWeight(lookWeight);
}

}  // namespace Core::MVVM::ViewModels::Animation
