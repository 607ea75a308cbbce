#pragma once
// Bindings that drive the animator on their own object (added when missing):
// parameters by name, triggers, and inverse-kinematics goals and gaze, which
// are applied in the animator's IK passes. Unknown parameter names, or names
// of another kind, are warned about by the animator and change nothing.

#include <string>

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "engine/Animator.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Core::MVVM::ViewModels::Animation {

class BindAnimatorBindBool : public ABindingData<bool> {
  BRIO_COMPONENT(BindAnimatorBindBool, ABindingData<bool>)

 public:
  std::string parameter;
  BRIO_FIELDS(parameter)

 protected:
  void OnValue(const bool& value) override { ResolveComponent<engine::Animator>(true)->SetBool(parameter, value); }
};

class BindAnimatorBindFloat : public ABindingData<float> {
  BRIO_COMPONENT(BindAnimatorBindFloat, ABindingData<float>)

 public:
  std::string parameter;
  BRIO_FIELDS(parameter)

 protected:
  void OnValue(const float& value) override { ResolveComponent<engine::Animator>(true)->SetFloat(parameter, value); }
};

class BindAnimatorBindInteger : public ABindingData<int> {
  BRIO_COMPONENT(BindAnimatorBindInteger, ABindingData<int>)

 public:
  std::string parameter;
  BRIO_FIELDS(parameter)

 protected:
  void OnValue(const int& value) override { ResolveComponent<engine::Animator>(true)->SetInteger(parameter, value); }
};

class BindAnimatorBindTrigger : public ABindingCommand<> {
  BRIO_COMPONENT(BindAnimatorBindTrigger, ABindingCommand<>)

 public:
  std::string parameter;
  BRIO_FIELDS(parameter)

 protected:
  void OnCommand() override { ResolveComponent<engine::Animator>(true)->SetTrigger(parameter); }
};

// While the value is true the hand or foot reaches for `target`: in each IK
// pass the weight moves towards 1 (towards 0 while false) by at most 5 x the
// frame's scaled time, so a full change takes 0.2 s of game time, and the
// goal takes the target's world position and rotation at that weight.
// Without a live target nothing is set and the weight stays.
class BindAnimatorIKGoal : public ABindingData<bool>, public engine::IAnimatorIKHandler {
  BRIO_COMPONENT(BindAnimatorIKGoal, ABindingData<bool>)

 public:
  static constexpr float kWeightPerSecond = 5.f;

  engine::IKGoal goal = engine::IKGoal::LeftFoot;
  engine::Ref<engine::Transform> target;
  BRIO_FIELDS(goal, target)

  float TargetWeight() const { return _targetWeight; }
  float Weight() const { return _weight; }

  void OnAnimatorIK(int layer) override;

 protected:
  void OnValue(const bool& value) override { _targetWeight = value ? 1.f : 0.f; }

 private:
  float _targetWeight = 0.f;
  float _weight = 0.f;
};

// The head looks at the bound transform. After each frame the gaze point
// moves towards the target's world position by the frame's scaled time
// (clamped to [0, 1]) of the distance, so it follows with a lag from wherever
// it was; each IK pass looks there with `lookWeight`. Nothing happens while
// there is no live target.
class BindAnimatorIKLook : public ABindingData<engine::Ref<engine::Transform>>, public engine::IAnimatorIKHandler {
  BRIO_COMPONENT(BindAnimatorIKLook, ABindingData<engine::Ref<engine::Transform>>)

 public:
  float lookWeight = 0.8f;
  BRIO_FIELDS(lookWeight)

  engine::Ref<engine::Transform> LookTarget() const { return _lookTarget; }
  engine::Vector3 LookPos() const { return _lookPos; }

  void OnAnimatorIK(int layer) override;

 protected:
  void OnValue(const engine::Ref<engine::Transform>& value) override { _lookTarget = value; }
  void OnLateUpdate() override;

 private:
  engine::Ref<engine::Transform> _lookTarget;
  engine::Vector3 _lookPos{0, 0, 0};
};

}  // namespace Core::MVVM::ViewModels::Animation
