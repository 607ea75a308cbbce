/*
 * Supplies the per-frame helpers of a walking customer: a cached facing rotation, a cached agent,
 * null-tolerant access to its tower, and the step that turns its transform towards the agent's
 * velocity. The caches belong to the caller. FollowAgent reports whether the agent is on its area,
 * and WalkOnAgent sends it onwards only then.
 */
#include "customers/common/CustomerBody.h"

#include <cstring>

#include <glm/geometric.hpp>

#include "engine/EngineMath.h"

namespace Customers::Common {

const engine::Quaternion& LookRotationCache::For(const engine::Vector3& look, const engine::Vector3& up) {
  // Comparing bytes lets a NaN direction match itself instead of being rebuilt on each call; 0 and
  // -0 count as different.
  if (!_made || std::memcmp(&look, &_look, sizeof look) != 0 || std::memcmp(&up, &_up, sizeof up) != 0) {
    _made = true;
    _look = look;
    _up = up;
    _rotation = engine::Rotations::LookRotation(look, up);
  }
  return _rotation;
}

engine::NavAgent& CachedAgent(Core::MVVM::BrioBehaviour& customer, engine::Ref<engine::NavAgent>& cache) {
  if (engine::NavAgent* agent = cache.TryGet()) return *agent;
  cache = customer.ResolveComponent<engine::NavAgent>(true);
  return *cache;
}

bool IsHolding(const engine::Ref<ModelCustomerStack>& stack) {
  const auto* s = stack.TryGet();
  return s != nullptr && s->IsHolding.Value();
}

void PutInTower(const engine::Ref<ModelCustomerStack>& stack, World::Stacking::ModelStackable* item) {
  if (auto* s = stack.TryGet()) {
    s->Append(item);
  } else if (item != nullptr) {
    item->Remove();
  }
}

namespace {
constexpr float kTurnSpeedThreshold = 0.5f;
constexpr float kTurnShare = 0.1f;
constexpr float kFacingDot = 1.f - 1e-7f;
}  // namespace

bool FollowAgent(engine::NavAgent& agent, engine::Transform& tf, Core::MVVM::ObservableData<float>& speed) {
  if (!agent.IsOnArea()) return false;
  const engine::Vector3 velocity = agent.Velocity();
  const float length = glm::length(velocity);
  // An agent whose speed is 0 reports a share of 0 instead of dividing by it.
  speed.SetValue(agent.Speed() > 0.f ? length / agent.Speed() : 0.f);
  if (length > kTurnSpeedThreshold) {
    const engine::Vector3 forward = tf.Forward();
    const engine::Vector3 flat(velocity.x, 0.f, velocity.z);
    // The velocity is not normalised, so faster walking turns harder: forward (0,0,1) with
    // velocity (2,0,0) gives (0.2,0,0.9), about 12.5 degrees.
    const engine::Vector3 next = forward + (flat - forward) * kTurnShare;
    // Walking straight, the direction stops changing: nothing to write then.
    const float size = glm::length(next);
    // Velocity (0,0,-9) against forward (0,0,1) cancels to zero length, which has no direction to
    // face.
    if (size > 0.f && glm::dot(next / size, forward) < kFacingDot) tf.SetForward(next);
  }
  return true;
}

}  // namespace Customers::Common
