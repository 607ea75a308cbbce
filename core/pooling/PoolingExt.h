#pragma once
// Spawning and returning pooled instances of templates, and pooled particle
// effects played once.

#include "core/pooling/PrefabPool.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/Task.h"

namespace Core::Pooling {

class PoolingExt {
 public:
  template <class T>
  static T* SpawnPoolable(const T* prototype) {
    return PrefabPool<T>::Instance(prototype).Spawn();
  }
  // `prototype` must be the template the instance was spawned from.
  template <class T>
  static void RemovePoolable(const T* prototype, T* instance) {
    PrefabPool<T>::Instance(prototype).Remove(instance);
  }
  template <class T>
  static void RemovePoolable(const T* prototype, const engine::Ref<T>& instance) {
    PrefabPool<T>::Instance(prototype).Remove(instance);
  }

  // A copy from the effect's pool is placed, played, and given back after the
  // template's main duration (one emission cycle) of scaled game time.
  // Position only: a reused copy keeps the rotation and scale it last had.
  // Returns at once.
  static void PlayOneShot(const engine::ParticleSystem* prototype, const engine::Vector3& position);
  // World rotation and local scale too; completes once the copy is back in its pool.
  static engine::Task<> PlayOneShot(const engine::ParticleSystem* prototype, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, const engine::Vector3& scale);
};

}  // namespace Core::Pooling
