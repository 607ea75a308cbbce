#pragma once
// Component: the unit of behaviour attached to an Object.
//
// Lifecycle (see docs/engine.md for the full rules):
//   OnCreate   once, when the owner is first active in the hierarchy (deferred for
//              objects that start inactive); authored settings are already set.
//   OnEnable   each time the component becomes enabled while active in the hierarchy.
//   OnStart    once, after OnCreate, before the first OnUpdate (frame stage F2).
//   OnUpdate / OnLateUpdate   each frame, in creation order.
//   OnDisable  when disabled, deactivated, or before OnDestroy.
//   OnDestroy  once, when destruction takes effect, if OnCreate ran.
// Every callback is a containment point: an exception is logged and the frame goes on.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Fields.h"
#include "engine/Instance.h"
#include "engine/Ref.h"

namespace engine {

class Object;
class Transform;
class World;

class Component : public Instance {
 public:
  using BrioSelf = Component;
  static constexpr std::string_view kTypeName = "Component";

  Component() = default;
  ~Component() override;

  Object& Owner() const { return *owner_; }
  // The owner's transform, held here: one load fewer on the hottest read.
  Transform& GetTransform() const { return *transform_; }
  // Name of the owning object.
  const std::string& Name() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, owner active in the hierarchy, and OnEnable has run.
  bool IsActiveAndEnabled() const { return enableCalled_; }
  bool IsPendingDestroy() const { return pendingDestroy_; }
  bool IsCreated() const { return created_; }
  bool IsStarted() const { return started_; }
  std::uint64_t CreationSequence() const { return creationSeq_; }

  // Lets an idle component leave the per-frame update pass until it has work
  // again: no OnUpdate calls from now on (not even later in this pass) until
  // WakeUpdates, and it costs the pass nothing meanwhile. Waking puts it back
  // in its creation-order place; it updates again in this frame's pass when
  // that place is still ahead and it never left the list, else from the next
  // frame's pass. Enabling, disabling and OnLateUpdate are not affected.
  void SleepUpdates();
  void WakeUpdates();
  bool UpdatesAsleep() const { return updateAsleep_; }
  // The same for the late pass (OnLateUpdate), independently of the above.
  void SleepLateUpdates();
  void WakeLateUpdates();
  bool LateUpdatesAsleep() const { return lateAsleep_; }

  // Others hearing when this component becomes active and enabled or stops
  // being so (a sleeper whose wake-up depends on it): `fn(context, now)` runs
  // right after the flag changes, before OnEnable / OnDisable, in the order the
  // watches were added. The call may only note the change (no watch added or
  // removed, nothing thrown). Adding the same pair twice keeps one. The watch
  // ends by itself when this component is destroyed; a watcher that dies first
  // removes its watch.
  using ActivityCall = void (*)(void* context, bool now);
  void AddActivityWatch(ActivityCall fn, void* context);
  void RemoveActivityWatch(ActivityCall fn, void* context);

  // Lookups on the owner; see Object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent(bool includeInactive) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive) const;

  virtual std::string_view TypeName() const { return kTypeName; }
  std::string DebugName() const override;

  // A fresh component of the same concrete type (runtime state at its defaults),
  // or nullptr for abstract types. Provided by BRIO_COMPONENT.
  virtual std::unique_ptr<Component> NewOfSameType() const { return nullptr; }
  // Copies authored settings from `src` (same type). Provided by BRIO_FIELDS.
  virtual void CopySettingsFrom(const Component& src, const CloneMap& map);

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  // Components that do not override these are dropped from the per-frame
  // lists after their first call; never call Component::OnUpdate from an override.
  virtual void OnUpdate() { noUpdate_ = true; }
  virtual void OnLateUpdate() { noLate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

  // For a kind that must hear of every enable and disable, whatever its
  // subclasses override: call this in its constructor and override
  // ActiveAndEnabledChanged (final), which runs right after the flag changes.
  void WatchActiveAndEnabled() { watchesEnable_ = true; }
  virtual void ActiveAndEnabledChanged(bool /*now*/) {}

 private:
  friend class Object;
  friend class World;

  Object* owner_ = nullptr;
  Transform* transform_ = nullptr;  // the owner's; an object keeps its transform for life
  bool enabled_ = true;
  bool created_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool pendingDestroy_ = false;
  bool destroyed_ = false;
  bool destroyCalled_ = false;
  bool noUpdate_ = false;
  bool noLate_ = false;
  bool watchesEnable_ = false;
  bool updateAsleep_ = false;
  bool inUpdateList_ = false;  // in the world's update list, or queued to join it
  bool lateAsleep_ = false;
  bool inLateList_ = false;  // in the world's late list, or queued to join it
  bool activityWatched_ = false;  // has entries in the world's activity watches
  std::uint64_t creationSeq_ = 0;
};

namespace detail {
template <class T>
std::unique_ptr<Component> MakeComponentLike() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return std::make_unique<T>();
  }
}
}  // namespace detail

}  // namespace engine

// Declares a component type: its type name, its base (for BRIO_FIELDS) and
// how Instantiate makes a fresh one. Put it first in the class body.
#define BRIO_COMPONENT(Self, Base)                                                                          \
 public:                                                                                                    \
  using BrioSelf = Self;                                                                                    \
  using BrioBase = Base;                                                                                    \
  static constexpr std::string_view kTypeName = #Self;                                                      \
  std::string_view TypeName() const override { return kTypeName; }                                         \
  std::unique_ptr<::engine::Component> NewOfSameType() const override {                                     \
    return ::engine::detail::MakeComponentLike<Self>();                                                     \
  }                                                                                                         \
                                                                                                            \
 private:
