#pragma once
// BrioBehaviour: base of the framework's components. Tf() is the own transform;
// the Resolve* lookups are cached per type for the component's whole life.
// Results are Refs: a cached component that was destroyed later reads as none
// (and throws DeadObjectError on use) rather than dangling.
//   ResolveComponent<T>(createNew)  own object; a hit is cached, a miss is not;
//                                   with createNew a missing T is added (and
//                                   found and cached by the next call).
//   ResolveParent<T>()              own object, then ancestors, inactive
//                                   included; the result, none included, is
//                                   cached.
//   ResolveChild<T>()               own object, then descendants depth-first,
//                                   inactive included; cached likewise.

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>  // kept for the includers that came to rely on it
#include <vector>

#include "engine/Addable.h"
#include "engine/Component.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/TypeName.h"

namespace Core::MVVM {

class BrioBehaviour : public engine::Component {
  BRIO_COMPONENT(BrioBehaviour, engine::Component)

 public:
  virtual engine::Transform& Tf() const { return GetTransform(); }

  template <class T>
  engine::Ref<T> ResolveComponent(bool createNew) {
    auto& cache = Caches().component;
    if (const auto* hit = LookupFind<T>(cache)) return *hit;
    if (T* found = Owner().GetComponent<T>()) {
      engine::Ref<T> ref(found);
      cache.push_back({LookupTag<T>(), ref});
      return ref;
    }
    if (!createNew) return {};
    // Some types exist only as authored (text labels, layout group bases).
    if constexpr (std::is_base_of_v<engine::Component, T> && engine::CanAddAtRunTime<T>()) {
      return engine::Ref<T>(&Owner().template AddComponent<T>());
    } else {
      engine::Console::LogWarning("Cannot add a component of type " + std::string(engine::TypeName<T>()), this);
      return {};
    }
  }

  // A component of the own object kept for good once found, for lookups made
  // every frame: a miss is asked again, as with ResolveComponent.
  template <class T>
  struct Kept {
    engine::Ref<T> ref;
    bool found = false;
  };
  template <class T>
  T* KeepComponent(Kept<T>& kept) {
    if (kept.found) return kept.ref.TryGet();
    engine::Ref<T> found = ResolveComponent<T>(false);
    if (found) {
      kept.ref = found;
      kept.found = true;
    }
    return found.TryGet();
  }

  template <class T>
  engine::Ref<T> ResolveParent() {
    auto& cache = Caches().parent;
    if (const auto* hit = LookupFind<T>(cache)) return *hit;
    engine::Ref<T> ref(Owner().GetComponentInParent<T>(true));
    cache.push_back({LookupTag<T>(), ref});
    return ref;
  }

  template <class T>
  engine::Ref<T> ResolveChild() {
    auto& cache = Caches().child;
    if (const auto* hit = LookupFind<T>(cache)) return *hit;
    engine::Ref<T> ref(Owner().GetComponentInChildren<T>(true));
    cache.push_back({LookupTag<T>(), ref});
    return ref;
  }

 private:
  // A behaviour looks up a few types at most: a short list, searched by the
  // type's own tag (a hash of its type name costs more than the whole scan).
  struct LookupSlot {
    const void* tag;
    std::any ref;  // engine::Ref<T> of the tag's T
  };
  using LookupCache = std::vector<LookupSlot>;
  struct LookupCaches {
    LookupCache component, parent, child;
  };
  template <class T>
  static const void* LookupTag() {
    static const char tag = 0;
    return &tag;
  }
  template <class T>
  static const engine::Ref<T>* LookupFind(const LookupCache& cache) {
    for (const LookupSlot& s : cache)
      if (s.tag == LookupTag<T>()) return std::any_cast<engine::Ref<T>>(&s.ref);
    return nullptr;
  }
  LookupCaches& Caches() {
    if (!caches_) caches_ = std::make_unique<LookupCaches>();
    return *caches_;
  }

  std::unique_ptr<LookupCaches> caches_;  // runtime state: never copied by Instantiate
};

}  // namespace Core::MVVM
