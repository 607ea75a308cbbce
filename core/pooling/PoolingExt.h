#pragma once
// Spawning and returning pooled instances of templates.

#include "core/pooling/PrefabPool.h"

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
};

}  // namespace Core::Pooling
