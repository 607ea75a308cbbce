/*
 * Plays a pooled copy of a particle effect once and gives it back to its pool. Both overloads go
 * through Start, which spawns, places and plays the copy before it returns, and leaves the timed
 * return to the task from Run. One overload spawns that task, the other hands it to the caller.
 */
#include "core/pooling/PoolingExt.h"

#include <optional>

#include "engine/Transform.h"

namespace Core::Pooling {

namespace {

// Parameters by value: the frame outlives the caller's arguments.
engine::Task<> Run(PrefabPool<engine::ParticleSystem>* pool, engine::ParticleSystem* instance, float duration) {
  // Held as a Ref across the wait, since the raw pointer would dangle if the copy were destroyed
  // meanwhile.
  engine::Ref<engine::ParticleSystem> ref(instance);
  auto wait = engine::Delay(duration, engine::TimeKind::Scaled);
  co_await wait;
  // A copy that died with its scene meanwhile is reported by Remove and skipped.
  pool->Remove(ref);
}

engine::Task<> Start(const engine::ParticleSystem* prototype, const engine::Vector3& position,
                     std::optional<engine::Quaternion> rotation, std::optional<engine::Vector3> scale) {
  auto& pool = PrefabPool<engine::ParticleSystem>::Instance(prototype);
  engine::ParticleSystem* instance = pool.Spawn();
  engine::Transform& tf = instance->Owner().Tf();
  tf.SetPosition(position);
  if (rotation) tf.SetRotation(*rotation);
  if (scale) tf.SetLocalScale(*scale);
  instance->Play();
  // Start is no coroutine, so its reference parameters are used up before the wait.
  return Run(&pool, instance, prototype->Duration());
}

}  // namespace

void PoolingExt::PlayOneShot(const engine::ParticleSystem* prototype, const engine::Vector3& position) {
  engine::Spawn(Start(prototype, position, std::nullopt, std::nullopt));
}

engine::Task<> PoolingExt::PlayOneShot(const engine::ParticleSystem* prototype, const engine::Vector3& position,
                                       const engine::Quaternion& rotation, const engine::Vector3& scale) {
  return Start(prototype, position, rotation, scale);
}

}  // namespace Core::Pooling
