#pragma once
// Animators as recording models: parameters, states with authored lengths, IK
// goals and animation events. Nothing is posed.
//
//  - Parameters and states are named in an AnimatorController asset and found
//    by name or by hash (Animator::StringToHash, a fixed 32-bit hash of the
//    name). An unknown name or hash, or a value of the wrong kind, logs a
//    warning and changes nothing.
//  - Each layer has a current state. Play and CrossFade switch at once (the
//    fade is only recorded); normalised time = elapsed / length, growing past 1
//    (looping states count whole turns in the integer part).
//  - In the motion stage, on scaled frame time x speed, every active and
//    enabled animator advances, dispatches the animation events it crossed,
//    then runs the IK pass of each layer that has one. A disabled animator
//    does neither.
//  - Triggers stay set until ResetTrigger (there are no transitions).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Journal.h"
#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.f;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimationEventSpec {
  float normalizedTime = 0.f;  // within one turn of the state, 0..1
  std::string function;
};

struct AnimatorStateSpec {
  std::string name;
  float length = 1.f;  // seconds; 0 or less ends at its first advance
  bool loop = false;
  std::vector<AnimationEventSpec> events;
};

struct AnimatorLayerSpec {
  std::string name = "Base Layer";
  std::vector<AnimatorStateSpec> states;
  std::string defaultState;  // empty: the first state
  bool ikPass = true;
};

class AnimatorController : public Asset {
  BRIO_ASSET(AnimatorController)
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayerSpec> layers;
};

struct AnimatorStateInfo {
  int shortNameHash = 0;
  float normalizedTime = 0.f;
  float length = 0.f;
  bool loop = false;
  bool IsName(std::string_view name) const;
};

enum class IKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

struct IKGoalState {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  float positionWeight = 0.f;
  float rotationWeight = 0.f;
};

// Components on the animator's object hear its IK pass, once per layer with one.
class IAnimatorIKHandler {
 public:
  virtual ~IAnimatorIKHandler() = default;
  virtual void OnAnimatorIK(int layer) = 0;
};

// Components on the animator's object hear its events by function name; return
// true when the name was theirs.
class IAnimationEventHandler {
 public:
  virtual ~IAnimationEventHandler() = default;
  virtual bool OnAnimationEvent(std::string_view function) = 0;
};

class Animator : public Component {
  BRIO_COMPONENT(Animator, Component)

 public:
  static int StringToHash(std::string_view name);

  Ref<AnimatorController> Controller() const { return controller_; }
  // Parameters and states start again from the controller's defaults.
  void SetController(Ref<AnimatorController> c);
  float Speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }

  // --- parameters ------------------------------------------------------------------
  void SetFloat(std::string_view name, float v);
  void SetFloat(int hash, float v);
  float GetFloat(std::string_view name);
  float GetFloat(int hash);
  void SetInteger(std::string_view name, int v);
  void SetInteger(int hash, int v);
  int GetInteger(std::string_view name);
  int GetInteger(int hash);
  void SetBool(std::string_view name, bool v);
  void SetBool(int hash, bool v);
  bool GetBool(std::string_view name);
  bool GetBool(int hash);
  void SetTrigger(std::string_view name);
  void SetTrigger(int hash);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int hash);
  bool IsTriggerSet(std::string_view name);
  bool HasParameter(std::string_view name);

  // --- states ----------------------------------------------------------------------
  int LayerCount();
  void Play(int stateHash, int layer = 0, float normalizedTime = 0.f);
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.f);
  // Switches at once; the fade (a fraction of the state's length) is recorded.
  void CrossFade(int stateHash, float normalizedFade, int layer = 0);
  AnimatorStateInfo CurrentState(int layer = 0);
  // Tests: put the current state of a layer at a normalised time.
  void SetNormalizedTime(float normalizedTime, int layer = 0);
  // Plays the state, then completes with true once its normalised time reaches
  // 1, or with false as soon as another state takes over or the animator dies.
  Task<bool> PlayAndWait(int stateHash, int layer = 0);

  // --- IK --------------------------------------------------------------------------
  void SetIKPosition(IKGoal goal, const Vector3& p);
  void SetIKRotation(IKGoal goal, const Quaternion& q);
  void SetIKPositionWeight(IKGoal goal, float w);
  void SetIKRotationWeight(IKGoal goal, float w);
  const IKGoalState& GetIKGoal(IKGoal goal) const { return ik_[static_cast<int>(goal)]; }
  void SetLookAtPosition(const Vector3& p) { lookAtPosition_ = p; }
  void SetLookAtWeight(float w) { lookAtWeight_ = w; }
  Vector3 LookAtPosition() const { return lookAtPosition_; }
  float LookAtWeight() const { return lookAtWeight_; }
  std::int64_t IKPassCount() const { return ikPasses_; }

  // --- what happened ------------------------------------------------------------------
  struct StateChange {
    int layer;
    int stateHash;
    bool crossFade;
    float fade;
    std::int64_t frame;
  };
  const std::vector<StateChange>& StateChanges() const { return stateChanges_; }
  struct ParameterWrite {
    int hash;
    AnimatorParameterType type;
    float value;  // bools and triggers as 0 / 1
  };
  const std::vector<ParameterWrite>& ParameterWrites() const { return writes_; }
  std::vector<std::string> DispatchedEvents() const { return events_; }

  // Used by the motion system.
  void Advance(float dt);

  BRIO_FIELDS(controller_, speed_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Param {
    int hash;
    std::string name;
    AnimatorParameterType type;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Layer {
    int state = -1;  // index in the controller layer's states
    float elapsed = 0;
    bool fresh = true;  // events at time 0 still due
  };
  void EnsureInit();
  Param* FindParam(int hash, AnimatorParameterType type, std::string_view nameForMessage);
  const AnimatorLayerSpec* LayerSpec(std::size_t layer) const;
  const AnimatorStateSpec* StateSpec(std::size_t layer) const;
  int FindState(std::size_t layer, int hash) const;
  bool ValidLayer(int layer);
  void Record(int hash, AnimatorParameterType type, float value) { AppendBounded(writes_, {hash, type, value}); }
  void FireEvents(const AnimatorStateSpec& state, float from, float to, bool includeFrom);

  Ref<AnimatorController> controller_;
  float speed_ = 1.f;

  bool initialised_ = false;
  std::vector<Param> params_;
  std::vector<Layer> layers_;
  IKGoalState ik_[4];
  Vector3 lookAtPosition_{0, 0, 0};
  float lookAtWeight_ = 0.f;
  std::int64_t ikPasses_ = 0;
  std::vector<StateChange> stateChanges_;
  std::vector<ParameterWrite> writes_;
  std::vector<std::string> events_;
};

}  // namespace engine
