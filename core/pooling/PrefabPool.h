#pragma once
// One pool of deactivated instances per template. Every instance lives under
// the pool's holder object, "PrefabPool<" + template name + ">", at the root of
// the current scene, and must stay there: a reparented instance cannot come back.
// Instances are handed out as raw pointers for the call; keep Ref<T> across frames.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"

namespace Core::Pooling {

template <class T>
class PrefabPool {
 public:
  // The pool of that template, made on first use. Keyed by the template's
  // identity: two templates never share instances, however alike they are.
  static PrefabPool& Instance(const T* prototype) {
    if (prototype == nullptr) throw engine::InvalidOperationError("PrefabPool: the template is none");
    auto& pools = Pools();
    const std::uint64_t key = static_cast<const engine::Instance*>(prototype)->Id().Packed();
    auto it = pools.find(key);
    if (it == pools.end()) {
      it = pools.emplace(key, std::unique_ptr<PrefabPool>(new PrefabPool(prototype))).first;
    }
    return *it->second;
  }

  // A free instance, activated, or a new copy of the template under the holder.
  // A reused instance keeps the pose and state it had when it was returned.
  T* Spawn() {
    CheckHolder();
    while (!_pool.empty()) {
      engine::Ref<T> ref = _pool.back();
      _pool.pop_back();
      // Someone else may have destroyed a free instance.
      if (T* instance = ref.TryGet()) {
        if (instance->IsPendingDestroy() || instance->Owner().IsPendingDestroy()) continue;
        instance->Owner().SetActive(true);
        return instance;
      }
    }
    const T* prototype = _prototype.TryGet();
    if (prototype == nullptr) throw engine::DeadObjectError("PrefabPool: the template has been destroyed");
    return engine::InstantiateComponent(prototype, _holder.Get());
  }

  void Remove(T* instance) {
    engine::Ref<T> ref = instance != nullptr ? engine::Ref<T>(instance) : engine::Ref<T>();
    Remove(ref);
  }
  void Remove(const engine::Ref<T>& ref) {
    T* instance = ref.TryGet();
    if (instance == nullptr || instance->IsPendingDestroy() || instance->Owner().IsPendingDestroy()) {
      engine::Console::LogWarning("Trying to pool null object. Ignoring.");
      return;
    }
    engine::Object* parent = instance->Owner().Parent();
    if (!_holder || parent != _holder.TryGet()) throw engine::InvalidOperationError("Couldn't remove reparented objects");
    // A second return would let two later spawns hand one object to two owners.
    if (std::find(_pool.begin(), _pool.end(), ref) != _pool.end()) {
      engine::Console::LogWarning("Trying to pool an object that is already in its pool. Ignoring.");
      return;
    }
    CheckHolder();
    instance->Owner().SetActive(false);
    _pool.push_back(ref);
  }

  std::size_t FreeCount() const { return _pool.size(); }
  engine::Object* Holder() const { return _holder.TryGet(); }
  const T* Prototype() const { return _prototype.TryGet(); }

 private:
  explicit PrefabPool(const T* prototype) : _prototype(const_cast<T*>(prototype)) {}

  // Pools hold refs into one world: they end with it.
  struct Registry {
    std::unordered_map<std::uint64_t, std::unique_ptr<PrefabPool>> pools;
  };
  static std::unordered_map<std::uint64_t, std::unique_ptr<PrefabPool>>& Pools() {
    return engine::WorldLocal<Registry>::Get().pools;
  }

  // A holder that died with its scene took the free instances with it.
  void CheckHolder() {
    if (_holder) return;
    const T* prototype = _prototype.TryGet();
    const std::string name = prototype != nullptr ? prototype->Owner().Name() : std::string();
    _holder = engine::CreateObject("PrefabPool<" + name + ">");
    _pool.clear();
  }

  engine::Ref<T> _prototype;
  std::vector<engine::Ref<T>> _pool;  // free instances; the last returned is reused first
  engine::Ref<engine::Object> _holder;
};

}  // namespace Core::Pooling
