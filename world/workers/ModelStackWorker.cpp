/*
 * Drives one hired worker: creation wires its agent, stack and speed level, Init places it and
 * starts its state machine, and TickUpdate then steps it. Each tick publishes the relative walking
 * speed, turns the body towards the motion and hands the current state's target to the navigation
 * agent. Stack and agent are cached behind liveness handles and looked up again once they die.
 */
#include "world/workers/ModelStackWorker.h"

#include <cmath>
#include <memory>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Workers {

using Core::MVVM::MakeListener;
using engine::Vector3;

ModelStackWorker::ModelStackWorker() { BRIO_EXPOSE(Speed); }

World::Stacking::ModelStack* ModelStackWorker::FindStack() {
  stack_ = ResolveChild<World::Stacking::ModelStack>();
  return stack_.TryGet();
}

engine::NavAgent& ModelStackWorker::FindAgent() {
  agent_ = ResolveComponent<engine::NavAgent>(true);
  return *agent_;
}

bool ModelStackWorker::IsHolding() {
  World::Stacking::ModelStack* stack = Stack();
  return stack != nullptr && stack->IsHolding.Value();
}

Core::MVVM::ObservableData<int>* ModelStackWorker::SpeedLevel() const {
  Core::Progression::ProgressionNode* n = channelSpeed.node.TryGet();
  return n != nullptr ? &n->Progress : nullptr;
}

bool ModelStackWorker::LoadsKind(const World::Stacking::StackableDefinition* kind) const {
  for (const auto& v : loadVariants)
    if (v.TryGet() == kind) return true;
  return false;
}

void ModelStackWorker::OnCreate() {
  AViewModel::OnCreate();
  // Fills agent_ before the listener is added below; OnSpeedLevel does nothing while that handle
  // is empty.
  Agent();
  if (Stack() == nullptr)
    engine::Console::LogError("ModelStackWorker " + Owner().Path() + " has no stack; it stands still.", this);
  if (Core::MVVM::ObservableData<int>* level = SpeedLevel()) {
    // Remembers the node that gets the listener, so OnDestroy removes it from that one even if
    // channelSpeed is pointed at another node later.
    speedNode_ = channelSpeed.node;
    level->AddListener(MakeListener<&ModelStackWorker::OnSpeedLevel>(this));
  } else {
    engine::Console::LogError("ModelStackWorker " + Owner().Path() + " has no speed node; it keeps its agent's speed.",
                              this);
  }
}

void ModelStackWorker::OnDisable() {
  // State() is read only once the machine has been initialised, as a worker can be disabled before
  // Init. Only the collecting state holds a source, and clearing it gives up the claim.
  if (_fsm.IsInitialized())
    if (auto* collect = dynamic_cast<SWorkerCollect*>(&_fsm.State()); collect != nullptr && collect->Source() != nullptr)
      collect->SetSource(nullptr);
  AViewModel::OnDisable();
}

void ModelStackWorker::OnDestroy() {
  if (auto* n = speedNode_.TryGet()) n->Progress.RemoveListener(MakeListener<&ModelStackWorker::OnSpeedLevel>(this));
  speedNode_.Reset();
  AViewModel::OnDestroy();
}

void ModelStackWorker::OnSpeedLevel(const int&) {
  // Takes the speed from the table's current level rather than from the value passed in.
  if (agent_) agent_->SetSpeed(channelSpeed.Level());
}

void ModelStackWorker::Init(const engine::Transform& spawnPoint, engine::Transform* chillPoint,
                            engine::Transform* recyclePoint) {
  Agent().Warp(spawnPoint.Position());
  Tf().SetRotation(spawnPoint.Rotation());
  chillPoint_ = chillPoint != nullptr ? engine::Ref<engine::Transform>(chillPoint) : engine::Ref<engine::Transform>();
  recyclePoint_ =
      recyclePoint != nullptr ? engine::Ref<engine::Transform>(recyclePoint) : engine::Ref<engine::Transform>();
  // Started last, so the first state already finds the worker in place and both points set. A null
  // point is stored as none.
  _fsm.Init(this, NewState<SWorkerStep>());
}

void ModelStackWorker::TickUpdate() {
  engine::NavAgent& agent = Agent();
  World::Stacking::ModelStack* stack = Stack();
  // Waits until the agent stands on its navigation area, Init has run and a stack exists; before
  // that, neither Speed nor the destination is touched.
  if (!agent.IsOnArea() || !_fsm.IsInitialized() || stack == nullptr) return;
  // The capacity's table lies apart from the stack and is read last: ask for it now.
  if (const auto& levels = stack->channelCapacity.levels; !levels.empty()) __builtin_prefetch(levels.data());
  const Vector3 v = agent.Velocity();
  // Most workers stand waiting: no root or quotient for them (both would give 0).
  const bool still = v.x == 0.f && v.y == 0.f && v.z == 0.f;
  const float magnitude = still ? 0.f : std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float top = agent.Speed();
  // A velocity of (3, 0, 4) has magnitude 5, so a top speed of 10 gives 0.5. The top speed is
  // tested first to avoid dividing by zero.
  Speed.SetValue(!still && top > 0.f ? magnitude / top : 0.f);
  if (magnitude > kTurnVelocity) {
    engine::Transform& tf = Tf();
    const Vector3 forward = tf.Forward();
    // Blends a tenth of the way towards the velocity, with its height dropped so the worker does
    // not tilt. Facing (0, 0, 1) and moving at (2, 0, 0) gives (0.2, 0, 0.9). The velocity is not
    // normalised, so faster workers turn more sharply.
    tf.SetForward(forward + (Vector3(v.x, 0.f, v.z) - forward) * kTurnShare);
  }
  // The state is asked even while the agent is disabled; only passing on the destination is
  // skipped.
  const Vector3 target = _fsm.State().GetTarget();
  if (agent.IsActiveAndEnabled()) agent.SetDestination(target);
}

}  // namespace World::Workers
